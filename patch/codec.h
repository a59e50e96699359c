// Inside the patch module: the image codec's steps, shared by the patch files, the bank
// librarian, the tests and the built-in instrument. Each pass works on a layout, an image and
// field values handed to it (patch/patch_value.h); only the kP_ entry points (patch/patch.h)
// make a record the module's template_ptr and take the editor's current patch from it.
#pragma once

#include <cstdint>
#include <vector>

#include "patch/entry_kind.h"
#include "patch/patch_value.h"
#include "patch/sysex_arith.h"
#include "template/template_struct.h"

namespace patch_module {

// The template handed to the last entry point of the module.
extern template_struct* template_ptr;

// The arithmetic, used here by its short names.
using sysex::adjust_value;
using sysex::checksum_byte;
using sysex::divide16;
using sysex::join14;
using sysex::shift_left16;
using sysex::shift_right16;
using sysex::split14;
using sysex::unadjust_value;
using sysex::wrap16;

// One pass from the image to the values: `n` bytes at `image` (null for none), the values by
// field number, as many as the layout has fields.
struct load_pass {
    const patch_layout& layout;
    const uint8_t* image;
    int n;
    field_value* values;
};

// One pass from the values to the image.
struct store_pass {
    const patch_layout& layout;
    uint8_t* image;
    int n;
    const field_value* values;
};

// How many image bytes of the editor's record entries may touch: patch_lng, never more than
// was allocated.
int image_limit(const template_struct& tp);
// Entry `fldnum` of the layout, or null when the number is not one of its entries.
const record_field_struct* record_entry(const patch_layout& layout, int fldnum);
// The field an entry names, or null when the number is outside 1..fcnt.
const screen_field_struct* entry_field(const patch_layout& layout, int16_t fldnum);
// The characters a text entry moves: the field's length, kept within 0..20 so that falp and
// its terminator always hold them.
int text_length(const screen_field_struct* field);

// Image to values. `fldnum` is an entry number of the layout.
void loadpatch(load_pass& p);
void loadalpha1(load_pass& p, int fldnum);
void loadalpha2(load_pass& p, int fldnum);
void loadbyte(load_pass& p, int fldnum);
void loadint(load_pass& p, int fldnum);
void loadintreverse(load_pass& p, int fldnum);
void loadnibbles(load_pass& p, int fldnum);
void loadalphanibbles(load_pass& p, int fldnum);
int16_t unadjusted(const patch_layout& layout, int fldnum, int16_t value);

// Values to image.
void storepatch(store_pass& p);
void storealpha1(store_pass& p, int fldnum);
void storealpha2(store_pass& p, int fldnum);
void storebyte(store_pass& p, int fldnum);
void storeint(store_pass& p, int fldnum);
void storeintreverse(store_pass& p, int fldnum);
void storecons(store_pass& p, int fldnum);
void storechecksum(store_pass& p, int fldnum);
void storenibbles(store_pass& p, int fldnum);
void storealphanibbles(store_pass& p, int fldnum);
void storenibblechecksum(store_pass& p, int fldnum);
int16_t adjusted(const store_pass& p, int fldnum);

// The editor's field values, copied out of the record's fields (one for each, position 0
// included) and back into them.
std::vector<field_value> field_values_of(const template_struct& tp);
void put_field_values(template_struct& tp, const std::vector<field_value>& values);

}  // namespace patch_module
