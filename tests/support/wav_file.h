// A WAV file the sound tests have rendered, read back through libsndfile.
#pragma once

#include <sndfile.h>

#include <string>

#include "tests/support/audio_analysis.h"

namespace kelvo_test {

// Every sample of every channel, interleaved; empty when the file cannot be read. `info`, when
// given, gets the file's rate, channels and frames.
inline Samples read_wav(const std::string& path, SF_INFO* info = nullptr)
{
    SF_INFO got{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &got);
    if (info != nullptr)
        *info = got;
    if (f == nullptr)
        return {};
    Samples s(static_cast<size_t>(got.frames) * static_cast<size_t>(got.channels));
    sf_readf_float(f, s.data(), got.frames);
    sf_close(f);
    return s;
}

}  // namespace kelvo_test
