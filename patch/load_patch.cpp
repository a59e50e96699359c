// Unpacking the patch image into the field values by the template's record layout.
#include "patch/codec.h"
#include "patch/patch.h"

#include <algorithm>
#include <vector>

namespace patch_module {

namespace {

// The image bits that bit-field entries have given each field so far in this load, by field
// number: a value the instrument keeps in parts is put together before its adjustment is
// undone. Empty outside a load, so an entry loaded by itself stands alone.
std::vector<int16_t> gathered;

// Copies `n` characters from every `step`-th byte at `ro` into the field's text.
void loadalpha(int fldnum, int step)
{
    const record_field_struct* re = record_entry(fldnum);
    if (re == nullptr)
        return;
    screen_field_struct* field = entry_field(re->rd1);
    if (field == nullptr)
        return;
    int n = text_length(field);
    // The entry covers n * step bytes both ways, so load and store refuse the same entries.
    if (!image_holds(re->ro, n * step))
        return;
    const uint8_t* image = template_ptr->patch_ptr + re->ro;
    for (int x = 0; x < n; ++x)
        field->falp[x] = static_cast<char>(image[x * step]);
    field->falp[n] = '\0';
}

// The numeric entries: `bytes` is 1 or 2, `reverse` puts the low 7 bits first.
void loadnumber(int fldnum, int bytes, bool reverse)
{
    const record_field_struct* re = record_entry(fldnum);
    if (re == nullptr)
        return;
    screen_field_struct* field = entry_field(re->rd1);
    if (field == nullptr || !image_holds(re->ro, bytes))
        return;
    const uint8_t* image = template_ptr->patch_ptr + re->ro;
    int16_t value;
    if (bytes == 1 && sysex::is_bit_field(re->rd4)) {
        value = sysex::bits_from_byte(image[0], re->rd4);
        const size_t at = static_cast<size_t>(re->rd1);
        if (at < gathered.size()) {
            value = static_cast<int16_t>(value | gathered[at]);
            gathered[at] = value;
        }
    } else if (bytes == 1) {
        value = static_cast<int8_t>(image[0]);
    } else if (reverse) {
        value = join14(image[1], image[0]);
    } else {
        value = join14(image[0], image[1]);
    }
    field->fnum = unadjusted(fldnum, value);
}

}  // namespace

void loadalpha1(int fldnum) { loadalpha(fldnum, 1); }
void loadalpha2(int fldnum) { loadalpha(fldnum, 2); }
void loadbyte(int fldnum) { loadnumber(fldnum, 1, false); }
void loadint(int fldnum) { loadnumber(fldnum, 2, false); }
void loadintreverse(int fldnum) { loadnumber(fldnum, 2, true); }

int16_t unadjusted(int fldnum, int16_t value)
{
    const record_field_struct* re = record_entry(fldnum);
    if (re == nullptr)
        return value;
    return unadjust_value(value, re->rd2, re->rd3);
}

void loadpatch()
{
    const template_struct* tp = template_ptr;
    if (tp == nullptr || tp->rsa == nullptr)
        return;
    gathered.assign(static_cast<size_t>(std::max<int>(tp->fcnt, 0)) + 1, 0);
    // One pass in list order: where two entries feed one field, the later one wins, except
    // that the bit fields of one field add their bits up.
    for (int fldnum = 1; fldnum <= tp->rcnt; ++fldnum) {
        const record_field_struct& re = tp->rsa[fldnum];
        if (code_is(re.rt, "A1")) {
            loadalpha1(fldnum);
        } else if (code_is(re.rt, "A2")) {
            loadalpha2(fldnum);
        } else if (code_is(re.rt, "HX") || code_is(re.rt, "HR")) {
            if (re.rl == 1)
                loadbyte(fldnum);
            else if (re.rl == 2 && re.rt[1] == 'X')
                loadint(fldnum);
            else if (re.rl == 2)
                loadintreverse(fldnum);
        }
    }
    gathered.clear();
}

}  // namespace patch_module

void kP_copy_patch_to_screen(template_struct* tp)
{
    patch_module::template_ptr = tp;
    patch_module::loadpatch();
}
