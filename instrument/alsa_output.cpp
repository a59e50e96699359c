// The sound played on an ALSA device (where the desktop runs PipeWire or PulseAudio, ALSA's
// "default" reaches it).
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <vector>

#include "instrument/audio_output.h"

namespace instrument {

namespace {

// What the device holds ahead: short enough that a note is heard about when it is played.
constexpr unsigned latency_us = 40'000;

// The library tells its own failures on standard error, over the editor's screen; the
// program tells them itself, once.
void quiet(const char*, int, const char*, int, const char*, ...) {}

class AlsaOutput : public AudioOutput {
public:
    explicit AlsaOutput(snd_pcm_t* pcm) : pcm_(pcm)
    {
        snd_pcm_uframes_t buffer = 0;
        snd_pcm_uframes_t period = 0;
        if (snd_pcm_get_params(pcm_, &buffer, &period) == 0)
            latency_ = buffer;
    }
    ~AlsaOutput() override
    {
        snd_pcm_drain(pcm_);
        snd_pcm_close(pcm_);
    }
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    void write(const float* samples, size_t frames) override
    {
        pcm16_.resize(frames);
        for (size_t i = 0; i < frames; ++i)
            pcm16_[i] =
                static_cast<int16_t>(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
        size_t done = 0;
        while (done < frames) {
            snd_pcm_sframes_t n = snd_pcm_writei(pcm_, pcm16_.data() + done, frames - done);
            if (n == -EPIPE) {
                ++underruns_;
                if (snd_pcm_prepare(pcm_) < 0)
                    return;  // a device that cannot start again is given up, as one gone
                continue;
            }
            if (n < 0) {
                if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0)
                    return;  // the device is gone: the sound is lost, the program goes on
                continue;
            }
            done += static_cast<size_t>(n);
        }
    }
    bool real_time() const override { return true; }
    size_t latency_frames() const override { return latency_; }
    void pause() override
    {
        snd_pcm_drain(pcm_);
        snd_pcm_prepare(pcm_);
    }
    unsigned underruns() const override { return underruns_.load(); }

private:
    snd_pcm_t* pcm_;
    size_t latency_ = 0;
    std::atomic<unsigned> underruns_{0};
    std::vector<int16_t> pcm16_;
};

}  // namespace

std::unique_ptr<AudioOutput> open_alsa_output(const std::string& device, unsigned rate,
                                              std::string& error)
{
    static std::once_flag silenced;
    std::call_once(silenced, [] { snd_lib_error_set_handler(quiet); });
    snd_pcm_t* pcm = nullptr;
    int e = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (e < 0) {
        error = std::string("ALSA ") + device + ": " + snd_strerror(e);
        return nullptr;
    }
    e = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1,
                           latency_us);
    if (e < 0) {
        error = std::string("ALSA ") + device + ": " + snd_strerror(e);
        snd_pcm_close(pcm);
        return nullptr;
    }
    return std::make_unique<AlsaOutput>(pcm);
}

}  // namespace instrument
