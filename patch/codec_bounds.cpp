// The module's template pointer and the checks that keep every entry of a template inside the
// image and the field table, however the template was written.
#include "patch/codec.h"

#include <algorithm>

#include "patch/entry_bytes.h"

namespace patch_module {

template_struct* template_ptr = nullptr;

int image_limit(const template_struct& tp)
{
    if (tp.patch_ptr == nullptr)
        return 0;
    // A received dump may be shorter than the allocation; bytes past it are no part of the
    // patch, and bytes past the allocation do not exist.
    return std::max(0, std::min<int>(tp.patch_lng, tp.patch_capacity));
}

bool image_holds(const template_struct& tp, int offset, int count)
{
    return inside(offset, count, image_limit(tp));
}

const record_field_struct* record_entry(const template_struct& tp, int fldnum)
{
    if (tp.rsa == nullptr || fldnum < 1 || fldnum > tp.rcnt)
        return nullptr;
    return &tp.rsa[fldnum];
}

screen_field_struct* entry_field(const template_struct& tp, int16_t fldnum)
{
    if (tp.fsa == nullptr || fldnum < 1 || fldnum > tp.fcnt)
        return nullptr;
    return &tp.fsa[fldnum];
}

int text_length(const screen_field_struct* field)
{
    return std::clamp<int>(field->fl, 0, max_field_length);
}

}  // namespace patch_module
