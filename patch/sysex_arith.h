// The arithmetic of parameter values and checksums in System Exclusive bytes: the editor's
// codec and dump request use it, and so does anything built to the same layouts (the virtual
// instrument), so that both sides agree byte for byte.
#pragma once

#include <cstdint>

namespace sysex {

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
// right, 7 the operand less the value (a switch or position an instrument keeps inverted, 3 -
// position; it is its own inverse), anything else none. adjust_value goes from the field value
// to the image value, unadjust_value back.
int16_t adjust_value(int16_t value, int16_t code, int16_t operand);
int16_t unadjust_value(int16_t value, int16_t code, int16_t operand);

// A bit field of a one-byte number entry, named by the entry's fourth number: 0 means the
// entry holds the whole byte. Otherwise its low 8 bits are the bits of the byte the entry holds
// and bits 8..11 the bit of the image value where those bits begin, so that a value an
// instrument keeps in parts (the K4's wave number: one bit in one byte, seven in another) is
// written as one entry a part. Instruments pack several parameters into one byte; each entry
// then leaves the bits of the others as they are.
bool is_bit_field(int16_t bits);
// The image value bits that `byte` holds for the field.
int16_t bits_from_byte(uint8_t byte, int16_t bits);
// `byte` with the field's bits replaced by those of the image value `value`.
uint8_t bits_into_byte(uint8_t byte, int16_t value, int16_t bits);

// A 14-bit value as two 7-bit bytes: `hi` holds bits 13..7, `lo` bits 6..0.
int16_t join14(uint8_t hi, uint8_t lo);
void split14(int16_t value, uint8_t& hi, uint8_t& lo);

// A data byte sent as two nibbles, low nibble first: the pair's bytes hold bits 0-3 and 4-7.
// Only the low 4 bits of each byte of a pair count.
uint8_t join_nibbles(const uint8_t* pair);
void split_nibbles(uint8_t data, uint8_t* pair);

// The checksum byte over buf[first..last] (bytes taken as signed): kind 1 adds `constant`,
// kind 2 takes `constant` minus the sum's remainder, other kinds keep the sum; the byte is the
// low 8 bits of the remainder by 128. The caller has checked the range.
uint8_t checksum_byte(const uint8_t* buf, int first, int last, int16_t kind, int16_t constant);

// checksum_byte over buf[first..last] of an `n`-byte message, or -1 when a non-empty range
// reaches outside it. An empty range (first above last) sums to 0.
int checksum_within(const uint8_t* buf, int n, int first, int last, int16_t kind, int16_t constant);

// The same over the data bytes that the nibble pairs of buf[first..last] carry (low nibble
// first; a pair from each of first, first + 2, ... whose second byte is within the range). The
// data bytes are 8-bit values and count 0..255, not as signed bytes: an instrument that sends
// its data as nibbles sums the data before it is split.
int nibble_checksum_within(const uint8_t* buf, int n, int first, int last, int16_t kind,
                           int16_t constant);

}  // namespace sysex
