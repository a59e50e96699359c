// Packing field values into a patch image by a layout, with the constant and checksum bytes.
#include "patch/codec.h"
#include "patch/entry_bytes.h"
#include "patch/patch.h"

namespace patch_module {

namespace {

// Writes the field's characters as the text of kind `k` at `ro`: a byte, a byte and a 0, or a
// nibble pair each.
void storealpha(store_pass& p, int fldnum, entry_kind k)
{
    const record_field_struct* re = record_entry(p.layout, fldnum);
    if (re == nullptr)
        return;
    const screen_field_struct* field = entry_field(p.layout, field_number(*re));
    if (field == nullptr || p.image == nullptr)
        return;
    int n = text_length(field);
    if (!inside(re->ro, covered_width(k, n), p.n))
        return;
    put_text(p.image, re->ro, k, n, p.values[field_number(*re)].falp);
}

// Writes entry `fldnum` as a number, constant or checksum entry of kind `k`. A number whose
// field is not one of the layout's writes nothing; a bit field leaves the other bits of its
// byte to the parameters that share it. An empty checksum range (first above last) sums to
// 0; a range that reaches outside the image writes nothing rather than a sum of bytes that
// are not there.
void storebytes(store_pass& p, int fldnum, entry_kind k)
{
    const record_field_struct* re = record_entry(p.layout, fldnum);
    if (re == nullptr || p.image == nullptr)
        return;
    if (!is_number(k)) {
        put_entry(p.image, p.n, re->ro, *re, k, 0);
        return;
    }
    if (entry_field(p.layout, field_number(*re)) != nullptr)
        put_layout_number(p.image, p.n, *re, k, adjusted(p, fldnum));
}

using store_step = void (*)(store_pass&, int);

const entry_steps<store_step> store_steps = {nullptr,           storealpha1,        storealpha2,
                                             storebyte,         storeint,           storeintreverse,
                                             storecons,         storechecksum,      storenibbles,
                                             storealphanibbles, storenibblechecksum};

}  // namespace

void storealpha1(store_pass& p, int fldnum) { storealpha(p, fldnum, entry_kind::text); }
void storealpha2(store_pass& p, int fldnum) { storealpha(p, fldnum, entry_kind::text_pairs); }
void storealphanibbles(store_pass& p, int fldnum)
{
    storealpha(p, fldnum, entry_kind::text_nibbles);
}
void storenibbles(store_pass& p, int fldnum) { storebytes(p, fldnum, entry_kind::nibbles); }
void storenibblechecksum(store_pass& p, int fldnum)
{
    storebytes(p, fldnum, entry_kind::checksum_nibbles);
}
void storebyte(store_pass& p, int fldnum) { storebytes(p, fldnum, entry_kind::byte); }
void storeint(store_pass& p, int fldnum) { storebytes(p, fldnum, entry_kind::pair); }
void storeintreverse(store_pass& p, int fldnum) { storebytes(p, fldnum, entry_kind::pair_reverse); }
void storecons(store_pass& p, int fldnum) { storebytes(p, fldnum, entry_kind::constant); }
void storechecksum(store_pass& p, int fldnum) { storebytes(p, fldnum, entry_kind::checksum); }

int16_t adjusted(const store_pass& p, int fldnum)
{
    const record_field_struct* re = record_entry(p.layout, fldnum);
    if (re == nullptr)
        return 0;
    if (entry_field(p.layout, field_number(*re)) == nullptr)
        return 0;
    return adjust_value(p.values[field_number(*re)].fnum, adjustment_code(*re),
                        adjustment_operand(*re));
}

void storepatch(store_pass& p)
{
    // One pass in list order: a later entry's byte stands over an earlier one's, and a
    // checksum sums the image as the entries before it have left it.
    for (int fldnum = 1; p.layout.entries != nullptr && fldnum <= p.layout.count; ++fldnum)
        if (store_step step = step_for(store_steps, kind_of(p.layout.entries[fldnum])))
            step(p, fldnum);
}

}  // namespace patch_module

void kP_copy_screen_to_patch(template_struct* tp)
{
    patch_module::template_ptr = tp;
    if (tp == nullptr)
        return;
    // The record's image is written where it is, as far as patch_lng reaches.
    const std::vector<field_value> values = patch_module::field_values_of(*tp);
    const patch_layout layout = record_layout(*tp);
    patch_module::store_pass pass{layout, tp->patch_ptr, patch_module::image_limit(*tp),
                                  values.data()};
    patch_module::storepatch(pass);
}
