// Small helpers for the instrument tests: a directory of template files that goes away, and a
// cable that puts a message into the instrument byte by byte at the wire's pace and takes
// what it answers.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "instrument/virtual_instrument.h"

namespace instrument_tests {

using Bytes = std::vector<uint8_t>;

// One byte on the MIDI wire.
constexpr uint64_t wire_us = 320;

// The example instrument: a name, a waveform chosen from a list, a cutoff 0..127, in a 20-byte
// patch, asked for with F0 7D 10 <voice> F7.
inline const char* example_template =
    "; Example instrument: one voice, three parameters\n"
    "@VIDEO 1\n"
    "@COLORMES 31\n"
    ".LITERALS\n"
    "3,3,\"Voice name\"\n"
    "5,3,\"Waveform\"\n"
    "7,3,\"Cutoff\"\n"
    ".FIELDS\n"
    "1,3,20,A,10,1\n"
    "2,5,20,D,1,2\n"
    "@VALID 6,40,0,0,\"Saw\",1,\"Square\",2,\"Triangle\"-\n"
    "3,\"Noise\"\n"
    "3,7,20,D,3,3,0,0,127\n"
    ".MESSAGES\n"
    "1,\"Name of the voice, 10 characters\"\n"
    "2,\"Oscillator waveform\"\n"
    "3,\"Filter cutoff, 0 to 127\"\n"
    ".FILE\n"
    "20,SYN\n"
    ".RECORD\n"
    "@LENGTH 20\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,A1,10,1\n"
    "12,HX,1,2\n"
    "13,HX,1,3\n"
    "19,CO,1,247\n"
    ".DUMPREQ\n"
    "@LENGTH 5\n"
    "0,CO,1,240\n"
    "1,CO,1,125\n"
    "2,CO,1,16\n"
    "3,HX,1,\"Voice number\",0,0\n"
    "4,CO,1,247\n";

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

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-inst-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path_ = mkdtemp(buf.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(path_ + "/" + name, std::ios::binary) << text;
    }

private:
    std::string path_;
};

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
    return std::string(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

}  // namespace instrument_tests
