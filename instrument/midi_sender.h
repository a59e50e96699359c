// The virtual instrument's MIDI OUT: whole messages, each ready from its own moment, sent one
// after the other with running status, as an instrument's transmitter sends them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

namespace instrument {

class MidiSender {
public:
    // Queues a message that may go from `ready_us` on; `phrase` marks the notes of the phrase,
    // which a MIDI Stop takes back.
    void send(uint64_t ready_us, std::vector<uint8_t> bytes, bool phrase);
    // The next byte, if one is ready by `t_us`. A message once begun is finished first.
    bool take(uint64_t t_us, uint8_t& byte);
    uint64_t next_byte_us() const;
    // Takes back the phrase messages not yet begun; returns how many.
    size_t drop_phrase();
    // The next channel message carries its status, whatever went before.
    void forget_running_status() { running_status_ = 0; }

private:
    struct Message {
        uint64_t ready_us;
        std::vector<uint8_t> bytes;
        bool phrase;
    };
    void begin(Message& m);

    std::list<Message> waiting_;  // by ready time, then in order sent
    std::vector<uint8_t> current_;
    size_t position_ = 0;
    uint64_t current_ready_us_ = 0;
    uint8_t running_status_ = 0;
};

}  // namespace instrument
