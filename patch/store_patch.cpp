// Packing the field values into the patch image by the template's record layout, with the
// constant and checksum bytes.
#include "patch/codec.h"
#include "patch/patch.h"

namespace patch_module {

namespace {

// Writes the field's `n` characters into every `step`-th byte at `ro`; with step 2 the byte
// after each character is 0.
void storealpha(int fldnum, int step)
{
    const record_field_struct* re = record_entry(fldnum);
    if (re == nullptr)
        return;
    const screen_field_struct* field = entry_field(re->rd1);
    if (field == nullptr)
        return;
    int n = text_length(field);
    if (!image_holds(re->ro, n * step))
        return;
    uint8_t* image = template_ptr->patch_ptr + re->ro;
    for (int x = 0; x < n; ++x) {
        image[x * step] = static_cast<uint8_t>(field->falp[x]);
        if (step == 2)
            image[x * step + 1] = 0;
    }
}

void storenumber(int fldnum, int bytes, bool reverse)
{
    const record_field_struct* re = record_entry(fldnum);
    if (re == nullptr || entry_field(re->rd1) == nullptr || !image_holds(re->ro, bytes))
        return;
    uint8_t* image = template_ptr->patch_ptr + re->ro;
    int16_t data = adjusted(fldnum);
    if (bytes == 1) {
        // A bit field leaves the other bits of its byte to the parameters that share it.
        image[0] = sysex::is_bit_field(re->rd4) ? sysex::bits_into_byte(image[0], data, re->rd4)
                                                : static_cast<uint8_t>(data);
        return;
    }
    uint8_t hi;
    uint8_t lo;
    split14(data, hi, lo);
    image[reverse ? 1 : 0] = hi;
    image[reverse ? 0 : 1] = lo;
}

}  // namespace

void storealpha1(int fldnum) { storealpha(fldnum, 1); }
void storealpha2(int fldnum) { storealpha(fldnum, 2); }
void storebyte(int fldnum) { storenumber(fldnum, 1, false); }
void storeint(int fldnum) { storenumber(fldnum, 2, false); }
void storeintreverse(int fldnum) { storenumber(fldnum, 2, true); }

int16_t adjusted(int fldnum)
{
    const record_field_struct* re = record_entry(fldnum);
    if (re == nullptr)
        return 0;
    const screen_field_struct* field = entry_field(re->rd1);
    if (field == nullptr)
        return 0;
    return adjust_value(field->fnum, re->rd2, re->rd3);
}

void storecons(int fldnum)
{
    const record_field_struct* re = record_entry(fldnum);
    if (re == nullptr || !image_holds(re->ro, 1))
        return;
    template_ptr->patch_ptr[re->ro] = static_cast<uint8_t>(re->rd1);
}

void storechecksum(int fldnum)
{
    const record_field_struct* re = record_entry(fldnum);
    if (re == nullptr || !image_holds(re->ro, 1))
        return;
    // An empty range (first above last) sums to 0; any other range must lie in the image, or
    // the entry writes nothing rather than a checksum of bytes that are not there.
    if (re->rd2 <= re->rd3 && !image_holds(re->rd2, re->rd3 - re->rd2 + 1))
        return;
    uint8_t* image = template_ptr->patch_ptr;
    image[re->ro] = checksum_byte(image, re->rd2, re->rd3, re->rd1, re->rd4);
}

void storepatch()
{
    const template_struct* tp = template_ptr;
    if (tp == nullptr || tp->rsa == nullptr)
        return;
    // One pass in list order: a later entry's byte stands over an earlier one's, and a
    // checksum sums the image as the entries before it have left it.
    for (int fldnum = 1; fldnum <= tp->rcnt; ++fldnum) {
        const record_field_struct& re = tp->rsa[fldnum];
        if (code_is(re.rt, "A1")) {
            storealpha1(fldnum);
        } else if (code_is(re.rt, "A2")) {
            storealpha2(fldnum);
        } else if (code_is(re.rt, "HX") || code_is(re.rt, "HR")) {
            if (re.rl == 1)
                storebyte(fldnum);
            else if (re.rl == 2 && re.rt[1] == 'X')
                storeint(fldnum);
            else if (re.rl == 2)
                storeintreverse(fldnum);
        } else if (code_is(re.rt, "CO")) {
            storecons(fldnum);
        } else if (code_is(re.rt, "CS")) {
            storechecksum(fldnum);
        }
    }
}

}  // namespace patch_module

void kP_copy_screen_to_patch(template_struct* tp)
{
    patch_module::template_ptr = tp;
    patch_module::storepatch();
}
