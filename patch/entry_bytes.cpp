#include "patch/entry_bytes.h"

void put_number(uint8_t* msg, int n, int offset, entry_kind k, int16_t value)
{
    int width = number_width(k);
    if (width == 0 || !inside(offset, width, n))
        return;
    if (width == 1) {
        msg[offset] = static_cast<uint8_t>(value);
        return;
    }
    uint8_t hi;
    uint8_t lo;
    sysex::split14(value, hi, lo);
    bool reverse = low_bits_first(k);
    msg[offset + (reverse ? 1 : 0)] = hi;
    msg[offset + (reverse ? 0 : 1)] = lo;
}

int16_t get_number(const uint8_t* msg, int offset, entry_kind k)
{
    int width = number_width(k);
    if (width == 0)
        return 0;
    if (width == 1)
        return static_cast<int8_t>(msg[offset]);
    bool reverse = low_bits_first(k);
    return sysex::join14(msg[offset + (reverse ? 1 : 0)], msg[offset + (reverse ? 0 : 1)]);
}

bool holds_bit_field(const record_field_struct& e, entry_kind k)
{
    return k == entry_kind::byte && sysex::is_bit_field(bit_field(e));
}

int16_t get_layout_number(const uint8_t* msg, const record_field_struct& e, entry_kind k)
{
    if (holds_bit_field(e, k))
        return sysex::bits_from_byte(msg[e.ro], bit_field(e));
    return get_number(msg, e.ro, k);
}

void put_layout_number(uint8_t* msg, int n, const record_field_struct& e, entry_kind k,
                       int16_t value)
{
    if (!holds_bit_field(e, k)) {
        put_number(msg, n, e.ro, k, value);
        return;
    }
    if (inside(e.ro, 1, n))
        msg[e.ro] = sysex::bits_into_byte(msg[e.ro], value, bit_field(e));
}
