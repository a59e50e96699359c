// Channel messages out of a MIDI byte stream, running status followed: what the instrument
// plays sounds whichever way its bytes were sent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace instrument {

struct ChannelParser {
    uint8_t status = 0;  // the running status, 0 for none
    uint8_t msg[3] = {0, 0, 0};
    size_t have = 0;
    size_t need = 0;

    // Takes one byte; true when it completes a channel message, which is then `msg` with
    // `have` bytes.
    bool feed(uint8_t byte);
};

}  // namespace instrument
