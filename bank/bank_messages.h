// A file or a reply as MIDI messages: where each begins and how long it is, so a bank reader
// can take the System Exclusive messages of its template and pass over everything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bank {

struct midi_message {
    size_t offset;
    size_t length;
    bool sysex;  // a whole System Exclusive message, F0 to F7
};

// The messages of `n` bytes in order. A System Exclusive message cut short (by another status
// byte or the end of the bytes) and a run of data bytes with no status before it are each one
// message that is not System Exclusive; a real-time byte inside a System Exclusive message
// (active sensing woven in) ends nothing and stays part of it.
std::vector<midi_message> split_messages(const uint8_t* bytes, size_t n);

}  // namespace bank
