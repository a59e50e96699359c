// The far end of the card's cable for the MIDI operations' tests: it logs what reaches it with
// the time, answers a complete System Exclusive message with a scripted reply, and plays a
// scripted phrase when MIDI Start comes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/queued_port.h"

namespace test {

class InstrumentDouble : public kelvo_test::QueuedPort {
public:
    struct Logged {
        uint8_t byte;
        uint64_t t_us;
    };
    struct Timed {
        uint64_t after_us;  // from MIDI Start
        std::vector<uint8_t> bytes;
    };

    std::vector<Logged> received;
    std::vector<uint8_t> reply;  // sent once for each message that ends in 0xF7
    // When set, the reply to each such message instead: made from the message and the
    // program number of the last program change (0 before any).
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& msg, int program)> answer;
    uint64_t reply_delay_us = 2000;
    std::vector<Timed> phrase;                   // played on each MIDI Start
    std::vector<std::vector<uint8_t>> messages;  // complete exclusive messages received

    void deliver(uint8_t byte, uint64_t t_us) override
    {
        received.push_back({byte, t_us});
        if (program_due_)
            program_ = byte;
        program_due_ = (byte & 0xF0) == 0xC0;
        if (byte == 0xF0)
            current_.clear();
        if (!current_.empty() || byte == 0xF0)
            current_.push_back(byte);
        if (byte == 0xF7 && !current_.empty()) {
            messages.push_back(current_);
            const std::vector<uint8_t> out = answer ? answer(current_, program_) : reply;
            current_.clear();
            for (uint8_t b : out)
                plan.push_back({b, t_us + reply_delay_us});
        }
        if (byte == 0xFA)
            for (const Timed& t : phrase)
                for (uint8_t b : t.bytes)
                    plan.push_back({b, t_us + t.after_us});
    }

    // What reached the instrument, without the real-time and reset traffic of the card.
    std::vector<uint8_t> sent_bytes() const
    {
        std::vector<uint8_t> out;
        for (const Logged& l : received)
            out.push_back(l.byte);
        return out;
    }

private:
    std::vector<uint8_t> current_;
    bool program_due_ = false;
    int program_ = 0;
};

}  // namespace test
