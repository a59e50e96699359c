// The short phrase the virtual instrument plays when it receives MIDI Start, so that a
// recording has notes, a program change and a pitch bend in it, at a player's timing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace instrument {

struct PhraseEvent {
    uint32_t at_ms;    // from MIDI Start
    uint8_t bytes[3];  // one channel message, status included
    uint8_t length;
};

extern const PhraseEvent phrase[];
extern const size_t phrase_length;

}  // namespace instrument
