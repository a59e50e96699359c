// The sound kept in a WAV file, 16-bit mono, as it is played.
#include <sndfile.h>

#include "instrument/audio_output.h"

namespace instrument {

namespace {

class WavOutput : public AudioOutput {
public:
    explicit WavOutput(SNDFILE* file) : file_(file) {}
    ~WavOutput() override { sf_close(file_); }
    WavOutput(const WavOutput&) = delete;
    WavOutput& operator=(const WavOutput&) = delete;

    void write(const float* samples, size_t frames) override
    {
        sf_writef_float(file_, samples, static_cast<sf_count_t>(frames));
    }
    bool real_time() const override { return false; }

private:
    SNDFILE* file_;
};

}  // namespace

std::unique_ptr<AudioOutput> open_wav_output(const std::string& path, unsigned rate,
                                             std::string& error)
{
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    // Samples beyond full scale are held at it rather than wrapped round.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // The header is kept right as the file grows, so that a program ended by a signal still
    // leaves a file that plays.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::make_unique<WavOutput>(file);
}

}  // namespace instrument
