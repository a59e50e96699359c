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

const record_field_struct* record_entry(const patch_layout& layout, int fldnum)
{
    if (layout.entries == nullptr || fldnum < 1 || fldnum > layout.count)
        return nullptr;
    return &layout.entries[fldnum];
}

const screen_field_struct* entry_field(const patch_layout& layout, int16_t fldnum)
{
    if (layout.fields == nullptr || fldnum < 1 || fldnum > layout.fcnt)
        return nullptr;
    return &layout.fields[fldnum];
}

int text_length(const screen_field_struct* field)
{
    return std::clamp<int>(field->fl, 0, max_field_length);
}

}  // namespace patch_module
