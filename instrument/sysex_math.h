// The arithmetic an instrument built to a template's layout does on its System Exclusive bytes:
// the adjustment codes in both directions and the checksum byte, in 16-bit parameter values and
// a 32-bit checksum sum, exactly as the editor writes them, so that what the editor sends the
// instrument recognises byte for byte.
#pragma once

#include <cstdint>

namespace instrument {

// From a parameter value to the value written in the message: code 1 adds, 2 subtracts,
// 3 multiplies, 4 divides, 5 shifts left, 6 shifts right; any other code keeps the value.
// A division by 0 keeps the value, and shift counts are held to what 16 bits can shift.
int16_t adjust(int16_t value, int16_t code, int16_t operand);
// The other way, from the value in the message back to the parameter value.
int16_t unadjust(int16_t value, int16_t code, int16_t operand);

// The checksum byte over buf[first..last] of an `n`-byte message, bytes taken as signed: kind 1
// adds `constant`, kind 2 takes `constant` minus the sum's remainder by 128, other kinds keep
// the sum; the byte is the low 8 bits of the remainder by 128. An empty range (first above
// last) sums to 0. Returns -1 when the range reaches outside the message.
int checksum(const uint8_t* buf, int n, int first, int last, int16_t kind, int16_t constant);

// Two 7-bit bytes of a 14-bit value, most significant first, as a 16-bit value (pairs above
// 8191 are the negative half), and back.
int16_t join14(uint8_t hi, uint8_t lo);
void split14(int16_t value, uint8_t& hi, uint8_t& lo);

}  // namespace instrument
