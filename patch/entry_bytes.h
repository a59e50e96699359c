// The bytes an entry writes at its offset of a message (a patch image or a dump request), and
// reads back: the codec, the dump request and the built-in instrument put numbers and checksums
// into messages the same way, byte for byte. Nothing here writes outside the `n` bytes given.
#pragma once

#include <cstdint>

#include "patch/entry_kind.h"
#include "patch/sysex_arith.h"

// True when `count` bytes from `offset` lie inside an `n`-byte message.
inline bool inside(int offset, int count, int n)
{
    return offset >= 0 && count >= 0 && offset + count <= n;
}

// Writes `value` as the number entry kind `k` packs it (the low 8 bits in one byte or in a
// nibble pair, or 14 bits in two 7-bit bytes) at `offset`; writes nothing when its bytes do not
// lie inside the message.
void put_number(uint8_t* msg, int n, int offset, entry_kind k, int16_t value);

// The number of kind `k` at `offset`, as the codec unpacks it: one byte or a nibble pair as a
// signed byte, two 7-bit bytes as a 14-bit two's-complement number. The caller has checked
// that its bytes lie inside the message.
int16_t get_number(const uint8_t* msg, int offset, entry_kind k);

// A layout's number entry `e` taken as kind `k`, as the codec reads and writes it: an entry of
// one data byte (a byte, or a nibble pair) that names a bit field holds only those bits of the
// data byte and leaves the others to the parameters that share it. The reading caller has checked
// that its bytes lie inside the message; the writing one writes nothing where they do not.
bool holds_bit_field(const record_field_struct& e, entry_kind k);
int16_t get_layout_number(const uint8_t* msg, const record_field_struct& e, entry_kind k);
void put_layout_number(uint8_t* msg, int n, const record_field_struct& e, entry_kind k,
                       int16_t value);

// The `characters` characters of a text of kind `k` (a text entry's) at `offset`, and back.
// The caller has checked that the entry's bytes lie inside the message.
void get_text(const uint8_t* msg, int offset, entry_kind k, int characters, char* text);
void put_text(uint8_t* msg, int offset, entry_kind k, int characters, const char* text);

// The checksum byte a "CS" or "CN" entry gives for the message as it stands, or -1 when its
// range is not empty and reaches outside the message.
template <typename Entry>
int checksum_of(const Entry& e, const uint8_t* msg, int n)
{
    if (kind_of(e) == entry_kind::checksum_nibbles)
        return sysex::nibble_checksum_within(msg, n, checksum_first(e), checksum_last(e),
                                             checksum_type(e), checksum_constant(e));
    return sysex::checksum_within(msg, n, checksum_first(e), checksum_last(e), checksum_type(e),
                                  checksum_constant(e));
}

// Writes the checksum byte of entry `e` at `offset`; writes nothing when the offset or the
// summed range lie outside the message.
template <typename Entry>
void put_checksum(uint8_t* msg, int n, int offset, const Entry& e)
{
    if (!inside(offset, 1, n))
        return;
    int sum = checksum_of(e, msg, n);
    if (sum >= 0)
        msg[offset] = static_cast<uint8_t>(sum);
}

// Writes the bytes of an entry taken as kind `k` at `offset`: `value` for a number, the entry's
// own byte for a constant, the sum of its range for a checksum. Other kinds, and bytes that
// would fall outside the message, write nothing.
template <typename Entry>
void put_entry(uint8_t* msg, int n, int offset, const Entry& e, entry_kind k, int16_t value)
{
    if (is_checksum(k))
        put_checksum(msg, n, offset, e);
    else if (k == entry_kind::constant)
        put_number(msg, n, offset, entry_kind::byte, constant_byte(e));
    else
        put_number(msg, n, offset, k, value);
}
