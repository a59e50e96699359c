// A far end of the card's cable whose MIDI OUT sends what is planned for it: each byte once its
// time has come, in the order planned. What it does with the bytes it receives is left to the
// test's own double.
#pragma once

#include <cstdint>
#include <deque>

#include "card/midi_port.h"

namespace kelvo_test {

struct PlannedByte {
    uint8_t byte;
    uint64_t t_us;
};

class QueuedPort : public card::MidiPort {
public:
    std::deque<PlannedByte> plan;  // ascending times

    bool take(uint64_t t_us, uint8_t& byte) override
    {
        if (plan.empty() || plan.front().t_us > t_us)
            return false;
        byte = plan.front().byte;
        plan.pop_front();
        return true;
    }
    uint64_t next_byte_us() const override { return plan.empty() ? UINT64_MAX : plan.front().t_us; }
};

}  // namespace kelvo_test
