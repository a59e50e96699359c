/*
 * Converts numbers and texts to and from message bytes, the entry kind choosing the packing. The
 * layout functions work on part of a data byte when the entry names a bit field, and otherwise
 * hand over to the plain number functions. The number writers check bounds themselves, while the
 * readers and both text functions rely on the caller.
 */
#include "patch/entry_bytes.h"

using sysex::join_nibbles;
using sysex::split_nibbles;

void put_number(uint8_t* msg, int n, int offset, entry_kind k, int16_t value)
{
    int width = number_width(k);
    // Kinds that carry no number have width 0, which inside() would accept; without this test they
    // would be written as a pair.
    if (width == 0 || !inside(offset, width, n))
        return;
    if (width == 1) {
        msg[offset] = static_cast<uint8_t>(value);
        return;
    }
    if (k == entry_kind::nibbles) {
        split_nibbles(static_cast<uint8_t>(value), msg + offset);
        return;
    }
    uint8_t hi;
    uint8_t lo;
    sysex::split14(value, hi, lo);
    // 300 splits into hi 2 and lo 44: a pair stores 2, 44 and a reversed pair 44, 2.
    bool reverse = low_bits_first(k);
    msg[offset + (reverse ? 1 : 0)] = hi;
    msg[offset + (reverse ? 0 : 1)] = lo;
}

int16_t get_number(const uint8_t* msg, int offset, entry_kind k)
{
    int width = number_width(k);
    if (width == 0)
        return 0;
    // The cast keeps the sign: 0xC8 reads as -56, not 200.
    if (width == 1)
        return static_cast<int8_t>(msg[offset]);
    if (k == entry_kind::nibbles)
        return static_cast<int8_t>(join_nibbles(msg + offset));
    bool reverse = low_bits_first(k);
    return sysex::join14(msg[offset + (reverse ? 1 : 0)], msg[offset + (reverse ? 0 : 1)]);
}

bool holds_bit_field(const record_field_struct& e, entry_kind k)
{
    return is_data_byte(k) && sysex::is_bit_field(bit_field(e));
}

namespace {

// The data byte a one-byte or nibble-pair entry keeps its bits in.
uint8_t data_byte(const uint8_t* msg, int offset, entry_kind k)
{
    return k == entry_kind::nibbles ? join_nibbles(msg + offset) : msg[offset];
}

}  // namespace

int16_t get_layout_number(const uint8_t* msg, const record_field_struct& e, entry_kind k)
{
    if (holds_bit_field(e, k))
        return sysex::bits_from_byte(data_byte(msg, e.ro, k), bit_field(e));
    return get_number(msg, e.ro, k);
}

void put_layout_number(uint8_t* msg, int n, const record_field_struct& e, entry_kind k,
                       int16_t value)
{
    if (!holds_bit_field(e, k)) {
        put_number(msg, n, e.ro, k, value);
        return;
    }
    // This must precede data_byte, which reads the current byte so that the bits outside the field
    // survive the write.
    if (!inside(e.ro, number_width(k), n))
        return;
    const uint8_t data = sysex::bits_into_byte(data_byte(msg, e.ro, k), value, bit_field(e));
    if (k == entry_kind::nibbles)
        split_nibbles(data, msg + e.ro);
    else
        msg[e.ro] = data;
}

// Writes exactly `characters` characters and no terminator, so ending the string is left to the
// caller.
void get_text(const uint8_t* msg, int offset, entry_kind k, int characters, char* text)
{
    for (int x = 0; x < characters; ++x) {
        if (k == entry_kind::text_nibbles)
            text[x] = static_cast<char>(join_nibbles(msg + offset + 2 * x));
        else
            text[x] = static_cast<char>(msg[offset + (k == entry_kind::text ? x : 2 * x)]);
    }
}

void put_text(uint8_t* msg, int offset, entry_kind k, int characters, const char* text)
{
    for (int x = 0; x < characters; ++x) {
        const uint8_t c = static_cast<uint8_t>(text[x]);
        if (k == entry_kind::text) {
            msg[offset + x] = c;
        } else if (k == entry_kind::text_nibbles) {
            // Character 2 lands at offset + 4 and offset + 5.
            split_nibbles(c, msg + offset + 2 * x);
        } else {
            msg[offset + 2 * x] = c;
            msg[offset + 2 * x + 1] = 0;
        }
    }
}
