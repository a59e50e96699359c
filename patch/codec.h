// Inside the patch module: the image codec's steps, shared by the patch files, the dump
// request and the tests. Other modules use patch/patch.h.
#pragma once

#include <cstdint>

#include "patch/sysex_arith.h"
#include "template/template_struct.h"

namespace patch_module {

// The template handed to the last entry point of the module; every step below works on it.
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

// True when a two-letter code buffer holds exactly `code`; the buffer need not be terminated.
inline bool code_is(const char (&rt)[3], const char* code)
{
    return rt[0] == code[0] && rt[1] == code[1] && rt[2] == '\0';
}

// How many image bytes entries may touch: patch_lng, never more than was allocated.
int image_limit();
// True when `count` bytes from `offset` lie inside the image.
bool image_holds(int offset, int count);
// Entry `fldnum` of the layout, or null when the number is not one of the template's.
const record_field_struct* record_entry(int fldnum);
// The field an entry names, or null when the number is outside 1..fcnt.
screen_field_struct* entry_field(int16_t fldnum);
// The characters a text entry moves: the field's length, kept within 0..20 so that falp and
// its terminator always hold them.
int text_length(const screen_field_struct* field);

// Image to fields. `fldnum` is an entry number of rsa.
void loadpatch();
void loadalpha1(int fldnum);
void loadalpha2(int fldnum);
void loadbyte(int fldnum);
void loadint(int fldnum);
void loadintreverse(int fldnum);
int16_t unadjusted(int fldnum, int16_t value);

// Fields to image.
void storepatch();
void storealpha1(int fldnum);
void storealpha2(int fldnum);
void storebyte(int fldnum);
void storeint(int fldnum);
void storeintreverse(int fldnum);
void storecons(int fldnum);
void storechecksum(int fldnum);
int16_t adjusted(int fldnum);

}  // namespace patch_module
