// Packing the field values into the patch image by the template's record layout, with the
// constant and checksum bytes.
#include "patch/codec.h"
#include "patch/entry_bytes.h"
#include "patch/patch.h"

namespace patch_module {

namespace {

// Writes the field's `n` characters into every `step`-th byte at `ro`; with step 2 the byte
// after each character is 0.
void storealpha(template_struct& tp, int fldnum, int step)
{
    const record_field_struct* re = record_entry(tp, fldnum);
    if (re == nullptr)
        return;
    const screen_field_struct* field = entry_field(tp, field_number(*re));
    if (field == nullptr)
        return;
    int n = text_length(field);
    if (!image_holds(tp, re->ro, n * step))
        return;
    uint8_t* image = tp.patch_ptr + re->ro;
    for (int x = 0; x < n; ++x) {
        image[x * step] = static_cast<uint8_t>(field->falp[x]);
        if (step == 2)
            image[x * step + 1] = 0;
    }
}

// Writes entry `fldnum` as a number, constant or checksum entry of kind `k`. A number whose
// field is not one of the template's writes nothing; a bit field leaves the other bits of its
// byte to the parameters that share it. An empty checksum range (first above last) sums to
// 0; a range that reaches outside the image writes nothing rather than a sum of bytes that
// are not there.
void storebytes(template_struct& tp, int fldnum, entry_kind k)
{
    const record_field_struct* re = record_entry(tp, fldnum);
    if (re == nullptr)
        return;
    if (!is_number(k)) {
        put_entry(tp.patch_ptr, image_limit(tp), re->ro, *re, k, 0);
        return;
    }
    if (entry_field(tp, field_number(*re)) != nullptr)
        put_layout_number(tp.patch_ptr, image_limit(tp), *re, k, adjusted(tp, fldnum));
}

using store_step = void (*)(template_struct&, int);

const entry_steps<store_step> store_steps = {nullptr,  storealpha1,     storealpha2, storebyte,
                                             storeint, storeintreverse, storecons,   storechecksum};

}  // namespace

void storealpha1(template_struct& tp, int fldnum) { storealpha(tp, fldnum, 1); }
void storealpha2(template_struct& tp, int fldnum) { storealpha(tp, fldnum, 2); }
void storebyte(template_struct& tp, int fldnum) { storebytes(tp, fldnum, entry_kind::byte); }
void storeint(template_struct& tp, int fldnum) { storebytes(tp, fldnum, entry_kind::pair); }
void storeintreverse(template_struct& tp, int fldnum)
{
    storebytes(tp, fldnum, entry_kind::pair_reverse);
}
void storecons(template_struct& tp, int fldnum) { storebytes(tp, fldnum, entry_kind::constant); }
void storechecksum(template_struct& tp, int fldnum)
{
    storebytes(tp, fldnum, entry_kind::checksum);
}

int16_t adjusted(const template_struct& tp, int fldnum)
{
    const record_field_struct* re = record_entry(tp, fldnum);
    if (re == nullptr)
        return 0;
    const screen_field_struct* field = entry_field(tp, field_number(*re));
    if (field == nullptr)
        return 0;
    return adjust_value(field->fnum, adjustment_code(*re), adjustment_operand(*re));
}

void storepatch(template_struct& tp)
{
    // One pass in list order: a later entry's byte stands over an earlier one's, and a
    // checksum sums the image as the entries before it have left it.
    for (int fldnum = 1; tp.rsa != nullptr && fldnum <= tp.rcnt; ++fldnum)
        if (store_step step = step_for(store_steps, kind_of(tp.rsa[fldnum])))
            step(tp, fldnum);
}

}  // namespace patch_module

void kP_copy_screen_to_patch(template_struct* tp)
{
    patch_module::template_ptr = tp;
    if (tp != nullptr)
        patch_module::storepatch(*tp);
}
