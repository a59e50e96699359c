/*
 * Does stateless integer arithmetic for System Exclusive values: sums are worked out in 32 bits,
 * then cut back to 16. unadjust swaps adjust's operations code by code, so a value returns intact
 * only if nothing was lost to truncation or wrapping.
 */
#include "instrument/sysex_math.h"

namespace instrument {

namespace {

int16_t wrap(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }

int16_t divide(int16_t value, int16_t divisor)
{
    if (divisor == 0)
        return value;
    // The 32-bit quotient matters for -32768 / -1: 32768 doesn't fit in 16 bits and wraps to
    // -32768.
    return wrap(int32_t{value} / divisor);
}

int16_t shift_left(int16_t value, int16_t count)
{
    if (count <= 0)
        return value;
    if (count >= 16)
        return 0;
    return wrap(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(value)) << count));
}

int16_t shift_right(int16_t value, int16_t count)
{
    if (count <= 0)
        return value;
    // A count of 16 or more shifts by 15, leaving only the sign: 0 or -1.
    return static_cast<int16_t>(value >> (count >= 16 ? 15 : count));
}

}  // namespace

int16_t adjust(int16_t value, int16_t code, int16_t operand)
{
    switch (code) {
    case 1: return wrap(int32_t{value} + operand);
    case 2: return wrap(int32_t{value} - operand);
    case 3: return wrap(int32_t{value} * operand);
    case 4: return divide(value, operand);
    case 5: return shift_left(value, operand);
    case 6: return shift_right(value, operand);
    default: return value;
    }
}

int16_t unadjust(int16_t value, int16_t code, int16_t operand)
{
    switch (code) {
    case 1: return wrap(int32_t{value} - operand);
    case 2: return wrap(int32_t{value} + operand);
    case 3: return divide(value, operand);
    case 4: return wrap(int32_t{value} * operand);
    case 5: return shift_right(value, operand);
    case 6: return shift_left(value, operand);
    default: return value;
    }
}

int checksum(const uint8_t* buf, int n, int first, int last, int16_t kind, int16_t constant)
{
    int32_t work = 0;
    if (first <= last) {
        if (first < 0 || last >= n)
            return -1;
        for (int off = first; off <= last; ++off)
            work += static_cast<int8_t>(buf[off]);
    }
    // With kind 2, constant 128 and sum 300, 300 % 128 is 44 and the byte is 84. A negative
    // remainder stays negative until the cast, so -16 gives 240.
    if (kind == 1)
        work += constant;
    else if (kind == 2)
        work = constant - work % 128;
    return static_cast<uint8_t>(work % 128);
}

int16_t join14(uint8_t hi, uint8_t lo)
{
    int32_t data = static_cast<int8_t>(hi) * 128 + static_cast<int8_t>(lo);
    if (data > 8191)
        data -= 16384;
    return wrap(data);
}

void split14(int16_t value, uint8_t& hi, uint8_t& lo)
{
    int16_t data = value;
    // -1 becomes 16383, split as 127 and 127, which join14 turns back into -1. Only -8192 to 8191
    // survive the round trip.
    if (data < 0)
        data = wrap(int32_t{data} + 16384);
    hi = static_cast<uint8_t>(data >> 7);
    lo = static_cast<uint8_t>(data & 0x7F);
}

}  // namespace instrument
