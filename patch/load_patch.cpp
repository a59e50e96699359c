// Unpacking the patch image into the field values by the template's record layout.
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

// Copies `n` characters from every `step`-th byte at `ro` into the field's text.
void loadalpha(template_struct& tp, int fldnum, int step)
{
    const record_field_struct* re = record_entry(tp, fldnum);
    if (re == nullptr)
        return;
    screen_field_struct* field = entry_field(tp, field_number(*re));
    if (field == nullptr)
        return;
    int n = text_length(field);
    // The entry covers n * step bytes both ways, so load and store refuse the same entries.
    if (!image_holds(tp, re->ro, n * step))
        return;
    const uint8_t* image = tp.patch_ptr + re->ro;
    for (int x = 0; x < n; ++x)
        field->falp[x] = static_cast<char>(image[x * step]);
    field->falp[n] = '\0';
}

void loadnumber(template_struct& tp, int fldnum, entry_kind k)
{
    const record_field_struct* re = record_entry(tp, fldnum);
    if (re == nullptr)
        return;
    screen_field_struct* field = entry_field(tp, field_number(*re));
    if (field == nullptr || !image_holds(tp, re->ro, number_width(k)))
        return;
    int16_t value = get_layout_number(tp.patch_ptr, *re, k);
    const size_t at = static_cast<size_t>(field_number(*re));
    if (holds_bit_field(*re, k) && at < gathered.size()) {
        value = static_cast<int16_t>(value | gathered[at]);
        gathered[at] = value;
    }
    field->fnum = unadjusted(tp, fldnum, value);
}

using load_step = void (*)(template_struct&, int);

// Constants and checksums are written on store only; nothing reads them back.
const entry_steps<load_step> load_steps = {nullptr, loadalpha1,     loadalpha2, loadbyte,
                                           loadint, loadintreverse, nullptr,    nullptr};

}  // namespace

void loadalpha1(template_struct& tp, int fldnum) { loadalpha(tp, fldnum, 1); }
void loadalpha2(template_struct& tp, int fldnum) { loadalpha(tp, fldnum, 2); }
void loadbyte(template_struct& tp, int fldnum) { loadnumber(tp, fldnum, entry_kind::byte); }
void loadint(template_struct& tp, int fldnum) { loadnumber(tp, fldnum, entry_kind::pair); }
void loadintreverse(template_struct& tp, int fldnum)
{
    loadnumber(tp, fldnum, entry_kind::pair_reverse);
}

int16_t unadjusted(const template_struct& tp, int fldnum, int16_t value)
{
    const record_field_struct* re = record_entry(tp, fldnum);
    if (re == nullptr)
        return value;
    return unadjust_value(value, adjustment_code(*re), adjustment_operand(*re));
}

void loadpatch(template_struct& tp)
{
    if (tp.rsa == nullptr)
        return;
    gathered.assign(static_cast<size_t>(std::max<int>(tp.fcnt, 0)) + 1, 0);
    // One pass in list order: where two entries feed one field, the later one wins, except
    // that the bit fields of one field add their bits up.
    for (int fldnum = 1; fldnum <= tp.rcnt; ++fldnum)
        if (load_step step = step_for(load_steps, kind_of(tp.rsa[fldnum])))
            step(tp, fldnum);
    gathered.clear();
}

}  // namespace patch_module

void kP_copy_patch_to_screen(template_struct* tp)
{
    patch_module::template_ptr = tp;
    if (tp != nullptr)
        patch_module::loadpatch(*tp);
}
