// The far end of the card's MIDI cable, seen from the card.
#pragma once

#include <cstdint>

namespace card {

class MidiPort {
public:
    virtual ~MidiPort() = default;
    // A byte from the card's MIDI OUT has reached the far end at `t_us`.
    virtual void deliver(uint8_t byte, uint64_t t_us) = 0;
    // The next byte the far end sends towards MIDI IN, if it is ready by `t_us`.
    virtual bool take(uint64_t t_us, uint8_t& byte) = 0;
    // When the far end will next have a byte ready; UINT64_MAX when nothing is planned.
    virtual uint64_t next_byte_us() const = 0;
    // A descriptor to wait on for bytes from a real port; -1 for none.
    virtual int wait_fd() const { return -1; }
    // The card has delivered everything due until now: a port that holds delivered bytes back,
    // to write them together, writes them.
    virtual void flush() {}
};

}  // namespace card
