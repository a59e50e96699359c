// A patch as a value, apart from the template record: its image bytes and its field values.
// The editor's one current patch lives in the template record (patch_ptr, patch_lng and each
// field's fnum and falp are its face); the librarian, the command line and the built-in
// instrument decode and encode other patches of the same template (the slots of a bank)
// through these functions without touching it.
#pragma once

#include <cstdint>
#include <vector>

#include "template/template_struct.h"

// One field's value, as a screen field holds it: a number, or a text of at most 20 characters.
struct field_value {
    int16_t fnum;
    char falp[value_size];
};

// The image and the values by field number; position 0 of `values` holds no field.
struct patch_value {
    std::vector<uint8_t> image;
    std::vector<field_value> values;
};

// The entries that lay a patch out and the fields they name: a template's own record, or a
// bank slot's layout over the same fields. Positions 1..count and 1..fcnt hold them.
struct patch_layout {
    const record_field_struct* entries;
    int16_t count;
    const screen_field_struct* fields;
    int16_t fcnt;
};

// The template's own record layout.
patch_layout record_layout(const template_struct& tp);
// The same fields laid out by other entries.
patch_layout layout_with(const template_struct& tp, const record_field_struct* entries,
                         int16_t count);

// Values for every field of the layout, all 0 and empty.
std::vector<field_value> blank_values(const patch_layout& layout);

// The `n` image bytes at `image` into the values the layout's entries name; values of fields
// no entry names stay as they are. `values` grows to the layout's fields when it is shorter.
void decode_patch(const patch_layout& layout, const uint8_t* image, int n,
                  std::vector<field_value>& values);
// The values into the `n` image bytes, with the layout's constants and checksums; bytes no
// entry names stay as they are.
void encode_patch(const patch_layout& layout, const std::vector<field_value>& values,
                  uint8_t* image, int n);

// The same on a patch value, by the template's own record.
void decode_patch(const template_struct& tp, patch_value& patch);
void encode_patch(const template_struct& tp, patch_value& patch);

// The editor's current patch as a value (the image up to patch_lng), and a value made the
// current patch: its image copied into the record's image (as much as it holds; patch_lng
// becomes that length) and its values into the fields.
patch_value current_patch(const template_struct& tp);
void set_current_patch(template_struct& tp, const patch_value& patch);
