// Where the built-in instrument's sound goes, as KELVO_AUDIO says: "auto" (the default) the
// ALSA "default" device when it opens, else nowhere; "none" nowhere; a path ending in .wav a
// 16-bit WAV file of what was played. A device that the user named, directly or through a
// file, and that fails is told; "auto" on a machine without sound is silent.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace instrument {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Mono samples, -1 to 1. A device's write waits while its buffer is full.
    virtual void write(const float* samples, size_t frames) = 0;
    // A device that must keep up with its clock (a sound card) against a file that takes
    // samples as fast as they come.
    virtual bool real_time() const = 0;
    // How many frames a device holds before they are heard: what its writes run ahead.
    virtual size_t latency_frames() const { return 0; }
    // The sound has stopped for now: a device plays out what it holds and waits for more
    // without taking that for an underrun.
    virtual void pause() {}
    // Times the device ran dry while sound was playing.
    virtual unsigned underruns() const { return 0; }
};

struct AudioChoice {
    std::unique_ptr<AudioOutput> output;  // null: the sound goes nowhere
    std::string error;                    // one line for the user, empty when all is as asked
};

// What `setting` (KELVO_AUDIO's value; empty is "auto") names, at `rate` samples a second.
AudioChoice open_audio_output(const std::string& setting, unsigned rate);

std::unique_ptr<AudioOutput> open_alsa_output(const std::string& device, unsigned rate,
                                              std::string& error);
std::unique_ptr<AudioOutput> open_wav_output(const std::string& path, unsigned rate,
                                             std::string& error);

}  // namespace instrument
