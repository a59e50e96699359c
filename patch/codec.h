// Inside the patch module: the image codec's steps, shared by the patch files, the dump
// request and the tests. Other modules use patch/patch.h.
#pragma once

#include <cstdint>

#include "template/template_struct.h"

namespace patch_module {

// The template handed to the last entry point of the module; every step below works on it.
extern template_struct* template_ptr;

// 16-bit parameter arithmetic. Sums, differences and products wrap; division truncates toward
// zero. The cases a template can ask for but that have no arithmetic answer are settled so
// that they never trap:
//  - a division by 0 leaves the value unchanged;
//  - -32768 / -1 wraps to -32768;
//  - a shift count below 0 shifts by nothing; a count of 16 or more shifts every bit out, so a
//    left shift gives 0 and a right shift gives 0 or -1 by the sign.
int16_t wrap16(int32_t value);
int16_t divide16(int16_t value, int16_t divisor);
int16_t shift_left16(int16_t value, int16_t count);
int16_t shift_right16(int16_t value, int16_t count);

// The adjustment codes: `code` 1 add, 2 subtract, 3 multiply, 4 divide, 5 shift left, 6 shift
// right, anything else none. adjust_value goes from the field value to the image value,
// unadjust_value back.
int16_t adjust_value(int16_t value, int16_t code, int16_t operand);
int16_t unadjust_value(int16_t value, int16_t code, int16_t operand);

// A 14-bit value as two 7-bit bytes: `hi` holds bits 13..7, `lo` bits 6..0.
int16_t join14(uint8_t hi, uint8_t lo);
void split14(int16_t value, uint8_t& hi, uint8_t& lo);

// The checksum byte over buf[first..last] (bytes taken as signed): kind 1 adds `constant`,
// kind 2 takes `constant` minus the sum's remainder, other kinds keep the sum; the byte is the
// low 8 bits of the remainder by 128. The caller has checked the range.
uint8_t checksum_byte(const uint8_t* buf, int first, int last, int16_t kind, int16_t constant);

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
