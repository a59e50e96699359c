// The far end of the card's cable for the MIDI operations' tests: it logs what reaches it with
// the time, answers a complete System Exclusive message with a scripted reply, and plays a
// scripted phrase when MIDI Start comes.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "card/midi_port.h"

namespace test {

class InstrumentDouble : public card::MidiPort {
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
    std::vector<uint8_t> reply;            // sent once for each message that ends in 0xF7
    uint64_t reply_delay_us = 2000;
    std::vector<Timed> phrase;              // played on each MIDI Start
    std::vector<std::vector<uint8_t>> messages;  // complete exclusive messages received

    void deliver(uint8_t byte, uint64_t t_us) override
    {
        received.push_back({byte, t_us});
        if (byte == 0xF0)
            current_.clear();
        if (!current_.empty() || byte == 0xF0)
            current_.push_back(byte);
        if (byte == 0xF7 && !current_.empty()) {
            messages.push_back(current_);
            current_.clear();
            for (uint8_t b : reply)
                out_.push_back({t_us + reply_delay_us, b});
        }
        if (byte == 0xFA)
            for (const Timed& t : phrase)
                for (uint8_t b : t.bytes)
                    out_.push_back({t_us + t.after_us, b});
    }

    bool take(uint64_t t_us, uint8_t& byte) override
    {
        if (out_.empty() || out_.front().t_us > t_us)
            return false;
        byte = out_.front().byte;
        out_.pop_front();
        return true;
    }

    uint64_t next_byte_us() const override
    {
        return out_.empty() ? UINT64_MAX : out_.front().t_us;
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
    struct Out {
        uint64_t t_us;
        uint8_t byte;
    };
    std::deque<Out> out_;
    std::vector<uint8_t> current_;
};

}  // namespace test
