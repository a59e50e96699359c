// The DX7 engine for the sound tests: loaded at the program's rate, or the test skipped with the
// reason where the hexter package is missing. Voices from the fixtures: the INIT VOICE single
// and the 32 packed voices of the factory ROM 1A bank.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "instrument/dx7_voice.h"
#include "instrument/hexter_engine.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/temp_dir.h"

namespace sound_tests {

using instrument::Dx7Voice;
using instrument::HexterEngine;
using instrument::SoundEvent;
using kelvo_test::Samples;

constexpr unsigned rate = HexterEngine::default_rate;

#define KELVO_NEED_HEXTER()                                                            \
    do {                                                                               \
        if (instrument::hexter_library().empty())                                      \
            GTEST_SKIP() << "the DX7 engine (Debian package hexter) is not installed"; \
    } while (0)

inline std::unique_ptr<HexterEngine> engine()
{
    std::string error;
    auto e = HexterEngine::load(rate, error);
    EXPECT_NE(e, nullptr) << error;
    return e;
}

inline std::vector<uint8_t> fixture(const std::string& name)
{
    return kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/" + name);
}

inline Dx7Voice init_voice()
{
    std::vector<uint8_t> single = fixture("yamaha_dx7_init_voice_single.syx");
    return instrument::dx7_voice_of(single.data());
}

// The bank's 4096 bytes of packed voices.
inline std::vector<uint8_t> rom1a_packed()
{
    std::vector<uint8_t> bank = fixture("banks/yamaha_dx7_rom1a_bank.syx");
    if (bank.size() != 4104)
        return {};
    return std::vector<uint8_t>(bank.begin() + 6, bank.begin() + 6 + 4096);
}

inline Dx7Voice rom1a_voice(int k)
{
    std::vector<uint8_t> packed = rom1a_packed();
    return instrument::unpack_dx7_voice(packed.data() + 128 * k);
}

// `key` struck at velocity 100 at the start and released at `held_s`, rendered for `total_s`.
inline Samples play_note(instrument::SoundEngine& e, int key, double held_s, double total_s)
{
    Samples out(static_cast<size_t>(total_s * rate));
    std::vector<SoundEvent> events = {{0, 0x90, static_cast<uint8_t>(key), 100},
                                      {static_cast<uint32_t>(held_s * rate), 0x80,
                                       static_cast<uint8_t>(key), 64}};
    e.render(out.data(), out.size(), events.data(), events.size());
    return out;
}

inline Samples play_voice(const Dx7Voice& v, int key = 60, double held_s = 0.8,
                          double total_s = 1.0)
{
    auto e = engine();
    if (!e)
        return {};
    EXPECT_TRUE(e->set_voice(v.data(), v.size())) << e->error();
    return play_note(*e, key, held_s, total_s);
}

}  // namespace sound_tests
