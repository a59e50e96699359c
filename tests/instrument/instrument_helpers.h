// Small helpers for the instrument tests: the templates the instrument reads, and a cable that
// puts a message into the instrument byte by byte at the wire's pace and takes what it answers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "instrument/virtual_instrument.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace instrument_tests {

using Bytes = std::vector<uint8_t>;

// One byte on the MIDI wire.
constexpr uint64_t wire_us = 320;

// The example instrument shipped with the program: a name, a waveform chosen from a list, a
// cutoff 0..127, in a 20-byte patch, asked for with F0 7D 10 <voice> F7.
inline const std::string example_template = kelvo_test::shipped_template_text("EXAMPLE.TEM");

// An instrument with checksums both ways and a channel sent as 0x20 + channel - 1: request
// F0 41 <0x20+ch-1> <patch> <checksum over 2..3> F7; patch F0 41 <name 4> <level, two bytes>
// <checksum over 2..7> F7.
inline const char* checksum_template =
    ".FIELDS\n"
    "1,3,20,A,4,1\n"
    "2,5,20,D,4,1,0,0,1000\n"
    ".RECORD\n"
    "@LENGTH 10\n"
    "0,CO,1,240\n"
    "1,CO,1,65\n"
    "2,A1,4,1\n"
    "6,HX,2,2\n"
    "8,CS,1,2,2,7,128\n"
    "9,CO,1,247\n"
    ".DUMPREQ\n"
    "@LENGTH 6\n"
    "0,CO,1,240\n"
    "1,CO,1,65\n"
    "2,HX,1,\"MIDI channel (1-16)\",1,31\n"
    "3,HX,1,\"Patch number\",0,0\n"
    "4,CS,1,2,2,3,128\n"
    "5,CO,1,247\n";

using kelvo_test::TempDir;

// Delivers `msg` from `t_us` on, one byte a wire time, and leaves `t_us` after its last byte.
inline void deliver(instrument::VirtualInstrument& inst, const Bytes& msg, uint64_t& t_us)
{
    for (uint8_t b : msg) {
        t_us += wire_us;
        inst.deliver(b, t_us);
    }
}

struct TimedByte {
    uint64_t t_us;
    uint8_t byte;
};

// Everything the far end has ready up to `until_us`, taken no faster than the wire's pace;
// `t_us` is left after the last byte taken.
inline std::vector<TimedByte> take_timed(card::MidiPort& port, uint64_t& t_us, uint64_t until_us)
{
    std::vector<TimedByte> got;
    for (;;) {
        uint64_t next = port.next_byte_us();
        if (next == UINT64_MAX || next > until_us)
            break;
        t_us = std::max(t_us, next);
        uint8_t b = 0;
        if (!port.take(t_us, b))
            break;
        got.push_back({t_us, b});
        t_us += wire_us;
    }
    return got;
}

inline Bytes take_until(card::MidiPort& port, uint64_t& t_us, uint64_t until_us)
{
    Bytes bytes;
    for (const TimedByte& tb : take_timed(port, t_us, until_us))
        bytes.push_back(tb.byte);
    return bytes;
}

// A message to the instrument and whatever it answers within a second.
inline Bytes exchange(instrument::VirtualInstrument& inst, const Bytes& msg, uint64_t& t_us)
{
    deliver(inst, msg, t_us);
    return take_until(inst, t_us, t_us + 1000000);
}

inline std::string text_of(const Bytes& b, size_t from, size_t n)
{
    if (from + n > b.size())
        return "";
    return std::string(b.begin() + static_cast<long>(from),
                       b.begin() + static_cast<long>(from + n));
}

}  // namespace instrument_tests
