// What the two-letter codes of a template's layout and dump request entries say, as the
// instrument reads them: the matcher, the bank and the filing of received patches must agree
// on them, so they read them in one place.
#pragma once

#include <cstdint>

#include "patch/sysex_arith.h"
#include "template/template_struct.h"

namespace instrument {

// True when a two-letter code buffer holds exactly `code`; the buffer need not be terminated.
inline bool code_is(const char (&buffer)[3], const char* code)
{
    return buffer[0] == code[0] && buffer[1] == code[1] && buffer[2] == '\0';
}

// A layout entry that stores a field's number: "HX" or "HR" of one or two bytes.
inline bool is_number_entry(const record_field_struct& e)
{
    return (code_is(e.rt, "HX") || code_is(e.rt, "HR")) && (e.rl == 1 || e.rl == 2);
}

// A request entry the editor asks the user for: every entry that is neither "CO" nor "CS".
inline bool is_prompted(const dump_req_struct& d)
{
    return !code_is(d.dt, "CO") && !code_is(d.dt, "CS");
}

// A request entry that puts a prompted value in the message: "HX" or "HR" of one or two bytes.
inline bool writes_value(const dump_req_struct& d)
{
    return (code_is(d.dt, "HX") || code_is(d.dt, "HR")) && (d.dl == 1 || d.dl == 2);
}

// True when `count` bytes from `offset` lie inside an `n`-byte message.
inline bool inside(int offset, int count, int n)
{
    return offset >= 0 && count >= 0 && offset + count <= n;
}

// One or two 7-bit bytes as the codec reads them: a single byte signed, a pair as 14 bits,
// most significant first unless the code's second letter is R. The caller has checked that
// they lie inside the message.
inline int16_t read_number(const uint8_t* msg, int offset, int width, char order)
{
    if (width == 1)
        return static_cast<int8_t>(msg[offset]);
    bool reverse = order == 'R';
    return sysex::join14(msg[offset + (reverse ? 1 : 0)], msg[offset + (reverse ? 0 : 1)]);
}

// The image value of a layout's number entry as the codec reads it, a bit field's bits alone.
// The caller has checked that its bytes lie inside the message.
inline int16_t read_entry_number(const uint8_t* msg, const record_field_struct& e)
{
    if (e.rl == 1 && sysex::is_bit_field(e.rd4))
        return sysex::bits_from_byte(msg[e.ro], e.rd4);
    return read_number(msg, e.ro, e.rl, e.rt[1]);
}

}  // namespace instrument
