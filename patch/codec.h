// Inside the patch module: the image codec's steps, shared by the patch files, the tests and
// the built-in instrument. Each step works on the record it is handed; only the kP_ entry
// points (patch/patch.h) make a record the module's template_ptr, so a part of the program
// with records of its own (the instrument) calls the steps directly and leaves the editor's
// record where it is.
#pragma once

#include <cstdint>

#include "patch/entry_kind.h"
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

// How many image bytes entries may touch: patch_lng, never more than was allocated.
int image_limit(const template_struct& tp);
// True when `count` bytes from `offset` lie inside the image.
bool image_holds(const template_struct& tp, int offset, int count);
// Entry `fldnum` of the layout, or null when the number is not one of the template's.
const record_field_struct* record_entry(const template_struct& tp, int fldnum);
// The field an entry names, or null when the number is outside 1..fcnt.
screen_field_struct* entry_field(const template_struct& tp, int16_t fldnum);
// The characters a text entry moves: the field's length, kept within 0..20 so that falp and
// its terminator always hold them.
int text_length(const screen_field_struct* field);

// Image to fields. `fldnum` is an entry number of rsa.
void loadpatch(template_struct& tp);
void loadalpha1(template_struct& tp, int fldnum);
void loadalpha2(template_struct& tp, int fldnum);
void loadbyte(template_struct& tp, int fldnum);
void loadint(template_struct& tp, int fldnum);
void loadintreverse(template_struct& tp, int fldnum);
int16_t unadjusted(const template_struct& tp, int fldnum, int16_t value);

// Fields to image.
void storepatch(template_struct& tp);
void storealpha1(template_struct& tp, int fldnum);
void storealpha2(template_struct& tp, int fldnum);
void storebyte(template_struct& tp, int fldnum);
void storeint(template_struct& tp, int fldnum);
void storeintreverse(template_struct& tp, int fldnum);
void storecons(template_struct& tp, int fldnum);
void storechecksum(template_struct& tp, int fldnum);
int16_t adjusted(const template_struct& tp, int fldnum);

}  // namespace patch_module
