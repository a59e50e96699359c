// Unpacking a patch image into field values by a layout.
#include "patch/codec.h"
#include "patch/entry_bytes.h"
#include "patch/patch.h"

#include <algorithm>
#include <vector>

namespace patch_module {

namespace {

// The image bits that bit-field entries have given each field so far in this load, by field
// number: a value the instrument keeps in parts is put together before its adjustment is
// undone. Empty outside a load, so an entry loaded by itself stands alone.
std::vector<int16_t> gathered;

// Copies the field's characters from the text of kind `k` at `ro`: a byte, every other byte
// or a nibble pair each.
void loadalpha(load_pass& p, int fldnum, entry_kind k)
{
    const record_field_struct* re = record_entry(p.layout, fldnum);
    if (re == nullptr)
        return;
    const screen_field_struct* field = entry_field(p.layout, field_number(*re));
    if (field == nullptr || p.image == nullptr)
        return;
    int n = text_length(field);
    // The entry covers the same bytes both ways, so load and store refuse the same entries.
    if (!inside(re->ro, covered_width(k, n), p.n))
        return;
    field_value& value = p.values[field_number(*re)];
    get_text(p.image, re->ro, k, n, value.falp);
    value.falp[n] = '\0';
}

void loadnumber(load_pass& p, int fldnum, entry_kind k)
{
    const record_field_struct* re = record_entry(p.layout, fldnum);
    if (re == nullptr)
        return;
    const screen_field_struct* field = entry_field(p.layout, field_number(*re));
    if (field == nullptr || p.image == nullptr || !inside(re->ro, number_width(k), p.n))
        return;
    int16_t value = get_layout_number(p.image, *re, k);
    const size_t at = static_cast<size_t>(field_number(*re));
    if (holds_bit_field(*re, k) && at < gathered.size()) {
        value = static_cast<int16_t>(value | gathered[at]);
        gathered[at] = value;
    }
    p.values[at].fnum = unadjusted(p.layout, fldnum, value);
}

using load_step = void (*)(load_pass&, int);

// Constants and checksums are written on store only; nothing reads them back.
const entry_steps<load_step> load_steps = {nullptr,     loadalpha1,       loadalpha2, loadbyte,
                                           loadint,     loadintreverse,   nullptr,    nullptr,
                                           loadnibbles, loadalphanibbles, nullptr};

}  // namespace

void loadalpha1(load_pass& p, int fldnum) { loadalpha(p, fldnum, entry_kind::text); }
void loadalpha2(load_pass& p, int fldnum) { loadalpha(p, fldnum, entry_kind::text_pairs); }
void loadalphanibbles(load_pass& p, int fldnum) { loadalpha(p, fldnum, entry_kind::text_nibbles); }
void loadnibbles(load_pass& p, int fldnum) { loadnumber(p, fldnum, entry_kind::nibbles); }
void loadbyte(load_pass& p, int fldnum) { loadnumber(p, fldnum, entry_kind::byte); }
void loadint(load_pass& p, int fldnum) { loadnumber(p, fldnum, entry_kind::pair); }
void loadintreverse(load_pass& p, int fldnum) { loadnumber(p, fldnum, entry_kind::pair_reverse); }

int16_t unadjusted(const patch_layout& layout, int fldnum, int16_t value)
{
    const record_field_struct* re = record_entry(layout, fldnum);
    if (re == nullptr)
        return value;
    return unadjust_value(value, adjustment_code(*re), adjustment_operand(*re));
}

void loadpatch(load_pass& p)
{
    if (p.layout.entries == nullptr)
        return;
    gathered.assign(static_cast<size_t>(std::max<int>(p.layout.fcnt, 0)) + 1, 0);
    // One pass in list order: where two entries feed one field, the later one wins, except
    // that the bit fields of one field add their bits up.
    for (int fldnum = 1; fldnum <= p.layout.count; ++fldnum)
        if (load_step step = step_for(load_steps, kind_of(p.layout.entries[fldnum])))
            step(p, fldnum);
    gathered.clear();
}

}  // namespace patch_module

void kP_copy_patch_to_screen(template_struct* tp)
{
    patch_module::template_ptr = tp;
    if (tp == nullptr)
        return;
    // The record's image is read where it is; the values go back into the fields.
    std::vector<field_value> values = patch_module::field_values_of(*tp);
    const patch_layout layout = record_layout(*tp);
    patch_module::load_pass pass{layout, tp->patch_ptr, patch_module::image_limit(*tp),
                                 values.data()};
    patch_module::loadpatch(pass);
    patch_module::put_field_values(*tp, values);
}
