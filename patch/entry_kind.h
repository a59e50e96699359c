// What a layout entry or a dump request entry is, told from its two-letter code and its length,
// and what the numbers it reuses (rd1..rd4, dd1..dd4, dnum) mean for that kind. The codec, the
// dump request and the built-in instrument all read entries here, so they cannot disagree
// about one. Codes are compared exactly and case-sensitively.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "template/template_struct.h"

// The steps tables of the codec and the dump request list one step for each kind, in this order.
enum class entry_kind {
    none,          // writes and reads nothing: an unknown code, or "HX"/"HR" of another length
    text,          // "A1": a field's text, one character a byte
    text_pairs,    // "A2": a field's text, one character a pair of bytes, 0 in the second
    byte,          // "HX" or "HR" of one byte
    pair,          // "HX" of two bytes: bits 13..7 first, then bits 6..0
    pair_reverse,  // "HR" of two bytes: bits 6..0 first, then bits 13..7
    constant,      // "CO": one fixed byte
    checksum,      // "CS": one byte summing a range of the message
    // Instruments that send every data byte as two nibbles, low nibble first (the Matrix-1000):
    // layout entries only, since a dump request is made of plain bytes.
    nibbles,           // "NR": a number in one data byte, as two image bytes
    text_nibbles,      // "AN": a field's text, one character a data byte, so two image bytes
    checksum_nibbles,  // "CN": one byte summing the data bytes of a range of nibble pairs
};
constexpr std::size_t entry_kind_count = 11;

// What a pass over the entries does with each kind, in the order of entry_kind; a null step does
// nothing with entries of that kind.
template <typename Step>
using entry_steps = std::array<Step, entry_kind_count>;

template <typename Step>
Step step_for(const entry_steps<Step>& steps, entry_kind k)
{
    return steps[static_cast<std::size_t>(k)];
}

// True when a two-letter code buffer holds exactly `code`; the buffer need not be terminated.
inline bool code_is(const char (&buffer)[3], const char* code)
{
    return buffer[0] == code[0] && buffer[1] == code[1] && buffer[2] == '\0';
}

// True for the codes of a layout entry that names a field, of whatever length: what a checker
// looks up in .FIELDS before it asks whether the length suits the code.
inline bool is_field_code(const char (&code)[3])
{
    return code_is(code, "A1") || code_is(code, "A2") || code_is(code, "AN") ||
           code_is(code, "HX") || code_is(code, "HR") || code_is(code, "NR");
}

namespace entry_detail {

inline entry_kind number_kind(const char (&code)[3], int16_t length)
{
    if (length == 1)
        return entry_kind::byte;
    if (length != 2)
        return entry_kind::none;
    return code[1] == 'X' ? entry_kind::pair : entry_kind::pair_reverse;
}

// The codes only a layout has: its texts, and the nibble pairs of one data byte.
inline entry_kind layout_kind(const char (&code)[3], int16_t length)
{
    if (code_is(code, "A1"))
        return entry_kind::text;
    if (code_is(code, "A2"))
        return entry_kind::text_pairs;
    if (code_is(code, "AN"))
        return entry_kind::text_nibbles;
    if (code_is(code, "NR"))
        return length == 1 ? entry_kind::nibbles : entry_kind::none;
    if (code_is(code, "CN"))
        return entry_kind::checksum_nibbles;
    return entry_kind::none;
}

inline entry_kind kind_of_code(const char (&code)[3], int16_t length, bool layout)
{
    if (code_is(code, "HX") || code_is(code, "HR"))
        return number_kind(code, length);
    if (code_is(code, "CO"))
        return entry_kind::constant;
    if (code_is(code, "CS"))
        return entry_kind::checksum;
    return layout ? layout_kind(code, length) : entry_kind::none;
}

}  // namespace entry_detail

inline entry_kind kind_of(const record_field_struct& e)
{
    return entry_detail::kind_of_code(e.rt, e.rl, true);
}

// A dump request names no field, so it has no text entries: "A1" and "A2" there are prompted
// entries that write nothing, like any other unknown code; so are the nibble codes.
inline entry_kind kind_of(const dump_req_struct& d)
{
    return entry_detail::kind_of_code(d.dt, d.dl, false);
}

// The kinds that carry a number, and how many bytes it takes.
inline bool is_number(entry_kind k)
{
    return k == entry_kind::byte || k == entry_kind::pair || k == entry_kind::pair_reverse ||
           k == entry_kind::nibbles;
}
inline int number_width(entry_kind k) { return k == entry_kind::byte ? 1 : is_number(k) ? 2 : 0; }
inline bool low_bits_first(entry_kind k)
{
    return k == entry_kind::pair_reverse || k == entry_kind::nibbles;
}
// A number kept in one data byte, whole or in a bit field: one image byte, or a nibble pair.
inline bool is_data_byte(entry_kind k) { return k == entry_kind::byte || k == entry_kind::nibbles; }
inline bool is_text(entry_kind k)
{
    return k == entry_kind::text || k == entry_kind::text_pairs || k == entry_kind::text_nibbles;
}
inline bool is_checksum(entry_kind k)
{
    return k == entry_kind::checksum || k == entry_kind::checksum_nibbles;
}
// The image bytes an entry of kind `k` covers; `characters` is a text field's length.
inline int covered_width(entry_kind k, int characters)
{
    if (k == entry_kind::constant || is_checksum(k))
        return 1;
    if (is_number(k))
        return number_width(k);
    if (k == entry_kind::text)
        return characters;
    return is_text(k) ? 2 * characters : 0;
}

// A dump request entry whose value the user is asked for: every entry but the constants and
// the checksums, whether or not it writes a byte.
inline bool is_prompted(const dump_req_struct& d)
{
    entry_kind k = kind_of(d);
    return k != entry_kind::constant && !is_checksum(k);
}

// Layout entries. A text or number entry names its field and, for a number, the adjustment
// between the field's value and the image's and, for one byte, the bits it holds; a constant
// carries its byte; a checksum its kind, its range (inclusive) and its constant.
inline int16_t field_number(const record_field_struct& e) { return e.rd1; }
inline int16_t adjustment_code(const record_field_struct& e) { return e.rd2; }
inline int16_t adjustment_operand(const record_field_struct& e) { return e.rd3; }
// A number of one data byte may hold only some bits of it (sysex::is_bit_field); 0 is all.
inline int16_t bit_field(const record_field_struct& e) { return e.rd4; }
inline int16_t constant_byte(const record_field_struct& e) { return e.rd1; }
inline int16_t checksum_type(const record_field_struct& e) { return e.rd1; }
inline int16_t checksum_first(const record_field_struct& e) { return e.rd2; }
inline int16_t checksum_last(const record_field_struct& e) { return e.rd3; }
inline int16_t checksum_constant(const record_field_struct& e) { return e.rd4; }

// Dump request entries. A prompted entry keeps the user's answer in dnum and its adjustment in
// the two numbers after the prompt; a constant keeps its byte in dnum; a checksum's numbers
// stand as in the layout.
inline int16_t prompted_value(const dump_req_struct& d) { return d.dnum; }
inline int16_t adjustment_code(const dump_req_struct& d) { return d.dd1; }
inline int16_t adjustment_operand(const dump_req_struct& d) { return d.dd2; }
// The field of the patch that carries the answer in the reply, 0 for none: an instrument that
// names its patch at another offset than the request's (the Matrix-1000 asks at byte 5 and
// answers at byte 4) is answered and filed by that field's value.
inline int16_t answer_field(const dump_req_struct& d) { return d.dd3; }
inline int16_t constant_byte(const dump_req_struct& d) { return d.dnum; }
inline int16_t checksum_type(const dump_req_struct& d) { return d.dd1; }
inline int16_t checksum_first(const dump_req_struct& d) { return d.dd2; }
inline int16_t checksum_last(const dump_req_struct& d) { return d.dd3; }
inline int16_t checksum_constant(const dump_req_struct& d) { return d.dd4; }
