// A sound engine of the built-in instrument: it is given a voice, then renders blocks of mono
// samples with the channel messages that fall inside each block at their frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace instrument {

// One channel message (status and its data bytes, as many as the status takes) at a frame of
// the block it is rendered with.
struct SoundEvent {
    uint32_t frame;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

class SoundEngine {
public:
    virtual ~SoundEngine() = default;
    virtual unsigned sample_rate() const = 0;
    // The voice that sounds from the next block on, as the 155 parameters of a DX7 single voice
    // (the single dump's bytes 6 to 160). False, with the engine's reason, when it refuses it.
    virtual bool set_voice(const uint8_t* parameters, size_t n) = 0;
    // Renders `frames` samples into `out`; `events` are in frame order, each below `frames`.
    virtual void render(float* out, size_t frames, const SoundEvent* events, size_t count) = 0;
    // The engine's reason for the last refusal.
    virtual const char* error() const = 0;
};

}  // namespace instrument
