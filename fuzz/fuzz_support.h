// What the fuzz targets share: reading the input as a stream of small numbers, a check that
// stops the run where a property does not hold, a scripted user for the kit that answers
// every wait for a key, and a far end of the card's cable that sends what it is planned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

#include "card/midi_port.h"
#include "tests/support/queued_port.h"
#include "ui/headless.h"
#include "ui/keys.h"

namespace fuzz {

// Past its end the input reads as zeros, so every target takes inputs of any length.
struct reader {
    const uint8_t* data;
    size_t size;
    uint8_t byte() { return size > 0 ? (--size, *data++) : 0; }
    int16_t word() { return static_cast<int16_t>(byte() | (byte() << 8)); }
};

// A property of the program that failed: the fuzzer records the input as a crash, and the
// line says which property it was.
inline void check(bool ok, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (ok)
        return;
    std::fprintf(stderr, "check failed at %s:%d\n", file, line);
    std::abort();
}

// The kit's headless screen whose user presses `answer` each time the program waits for a key
// with none left to read, and at no other time: a key check in a polling loop sees only the
// keys the target scripts.
class patient_user : public ui::HeadlessBackend {
public:
    int answer = key::enter;
    void starved() override { push_key(answer); }
};

// The far end's MIDI OUT sends each planned byte from its time on, in order (the tests' own
// double); what it receives is kept.
using timed_byte = kelvo_test::PlannedByte;

class planned_port : public kelvo_test::QueuedPort {
public:
    std::vector<timed_byte> got;

    void deliver(uint8_t byte, uint64_t t_us) override { got.push_back({byte, t_us}); }
};

// Data bytes after a channel status.
inline int channel_data_length(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

}  // namespace fuzz
