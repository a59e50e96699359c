// The 16-bit arithmetic of parameter values, the 7-bit byte pairs and the checksum.
#include "patch/sysex_arith.h"

namespace sysex {

// Converts parameter values between their adjusted, bit-field and 7-bit byte forms, and sums
// message bytes into a checksum. The adjustment pair works in 32 bits and narrows through wrap16,
// so an oversized result wraps modulo 65536 instead of overflowing. The packing functions come in
// opposite pairs, and the checksum functions share one final step after summing in their own way.
// No function keeps state between calls.
int16_t wrap16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value)));
}

int16_t divide16(int16_t value, int16_t divisor)
{
    // A template may divide by 0; the value then passes unchanged instead of trapping.
    if (divisor == 0)
        return value;
    // In 32 bits -32768 / -1 is 32768, which wraps back to -32768 like every other result.
    return wrap16(static_cast<int32_t>(value) / divisor);
}

int16_t shift_left16(int16_t value, int16_t count)
{
    if (count <= 0)
        return value;
    if (count >= 16)
        return 0;
    // Going through uint16_t keeps a negative value's bit pattern and a non-negative operand; even
    // 65535 << 15 fits in 32 bits.
    return wrap16(static_cast<int32_t>(static_cast<uint16_t>(value) << count));
}

int16_t shift_right16(int16_t value, int16_t count)
{
    if (count <= 0)
        return value;
    if (count >= 16)
        count = 15;  // every bit but the sign is gone: 0 or -1
    // The shift rounds down where divide16 truncates: -5 >> 1 is -3, but -5 / 2 is -2.
    return static_cast<int16_t>(value >> count);
}

int16_t adjust_value(int16_t value, int16_t code, int16_t operand)
{
    switch (code) {
    case 1: return wrap16(int32_t{value} + operand);
    case 2: return wrap16(int32_t{value} - operand);
    case 3: return wrap16(int32_t{value} * operand);
    case 4: return divide16(value, operand);
    case 5: return shift_left16(value, operand);
    case 6: return shift_right16(value, operand);
    case 7: return wrap16(int32_t{operand} - value);
    default: return value;
    }
}

// Codes 1, 2 and 7 undo exactly, even after a wrap. The others can lose bits: code 4 with operand
// 2 turns 7 into 3, and 3 comes back as 6.
int16_t unadjust_value(int16_t value, int16_t code, int16_t operand)
{
    switch (code) {
    case 1: return wrap16(int32_t{value} - operand);
    case 2: return wrap16(int32_t{value} + operand);
    case 3: return divide16(value, operand);
    case 4: return wrap16(int32_t{value} * operand);
    case 5: return shift_right16(value, operand);
    case 6: return shift_left16(value, operand);
    case 7: return wrap16(int32_t{operand} - value);
    default: return value;
    }
}

bool is_bit_field(int16_t bits) { return (bits & 0xFF) != 0; }

namespace {

int lowest_bit(unsigned mask)
{
    int bit = 0;
    while (bit < 8 && (mask & (1u << bit)) == 0)
        ++bit;
    return bit;
}

}  // namespace

int16_t bits_from_byte(uint8_t byte, int16_t bits)
{
    const unsigned mask = static_cast<unsigned>(bits) & 0xFF;
    const int start = (bits >> 8) & 0x0F;
    // With bits 0x0230 the mask is 0x30 and the start is 2: byte 0x25 gives 0x20, moved down to 2,
    // then up to 8.
    const unsigned part = (byte & mask) >> lowest_bit(mask);
    return wrap16(static_cast<int32_t>(part << start));
}

uint8_t bits_into_byte(uint8_t byte, int16_t value, int16_t bits)
{
    const unsigned mask = static_cast<unsigned>(bits) & 0xFF;
    const int start = (bits >> 8) & 0x0F;
    const unsigned part = (static_cast<uint16_t>(value) >> start) << lowest_bit(mask);
    // Masking the part as well keeps value bits too high for the field out of the neighbouring
    // bits.
    return static_cast<uint8_t>((byte & ~mask) | (part & mask));
}

int16_t join14(uint8_t hi, uint8_t lo)
{
    // The bytes count as signed, as the instrument's 7-bit bytes always are positive; a pair
    // above 8191 is the negative half of a 14-bit two's-complement number.
    int32_t data = static_cast<int8_t>(hi) * 128 + static_cast<int8_t>(lo);
    // 0x7F and 0x7F make 16383, which becomes -1; 0x40 and 0 make 8192, which becomes -8192.
    if (data > 8191)
        data -= 16384;
    return wrap16(data);
}

// Only -8192..8191 survives a round trip through join14; 8192 would come back as -8192.
void split14(int16_t value, uint8_t& hi, uint8_t& lo)
{
    int16_t data = value;
    if (data < 0)
        data = static_cast<int16_t>(data + 16384);
    hi = static_cast<uint8_t>(data >> 7);
    lo = static_cast<uint8_t>(data & 0x7F);
}

uint8_t join_nibbles(const uint8_t* pair)
{
    return static_cast<uint8_t>((pair[0] & 0x0F) | ((pair[1] & 0x0F) << 4));
}

void split_nibbles(uint8_t data, uint8_t* pair)
{
    pair[0] = static_cast<uint8_t>(data & 0x0F);
    pair[1] = static_cast<uint8_t>(data >> 4);
}

namespace {

uint8_t checksum_of_sum(int32_t work, int16_t kind, int16_t constant)
{
    if (kind == 1)
        work += constant;
    else if (kind == 2)
        work = constant - work % 128;
    // Kind 2 needs this second remainder: with constant 128, a sum of 300 leaves 44 and gives 84,
    // but a sum of 256 leaves 0 and gives 128, which must become 0.
    return static_cast<uint8_t>(work % 128);
}

}  // namespace

uint8_t checksum_byte(const uint8_t* buf, int first, int last, int16_t kind, int16_t constant)
{
    int32_t work = 0;
    for (int off = first; off <= last; ++off)
        work += static_cast<int8_t>(buf[off]);
    return checksum_of_sum(work, kind, constant);
}

int nibble_checksum_within(const uint8_t* buf, int n, int first, int last, int16_t kind,
                           int16_t constant)
{
    if (first <= last && (first < 0 || last >= n))
        return -1;
    int32_t work = 0;
    for (int off = first; off + 1 <= last; off += 2)
        work += join_nibbles(buf + off);
    return checksum_of_sum(work, kind, constant);
}

int checksum_within(const uint8_t* buf, int n, int first, int last, int16_t kind, int16_t constant)
{
    // An empty range skips the bounds test because the loop then reads nothing. The int result
    // keeps -1 distinct from every checksum byte.
    if (first <= last && (first < 0 || last >= n))
        return -1;
    return checksum_byte(buf, first, last, kind, constant);
}

}  // namespace sysex
