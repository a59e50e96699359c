// The instrument's sound thread: notes given with their times come out of a file or a device
// with that spacing, in the voice that sounds at the time; pauses between performances are left
// out, and two copies of the same playing sound as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "instrument/audio_output.h"
#include "instrument/sound_player.h"
#include "tests/instrument/sound_helpers.h"
#include "tests/support/wav_file.h"

namespace {

using kelvo_test::read_wav;

using namespace sound_tests;
using instrument::SoundEvent;
using instrument::SoundPlayer;
using kelvo_test::fundamental_hz;
using kelvo_test::part_of;
using kelvo_test::rms_db;

constexpr double c4 = 261.63;
constexpr double g4 = 392.00;

struct Note {
    uint64_t t_us;
    uint8_t status, key, velocity;
};

// Plays `notes` with `voice` into a WAV file and reads it back.
Samples played(const std::vector<Dx7Voice>& voices, const std::vector<Note>& notes,
               const kelvo_test::TempDir& dir)
{
    std::string path = (dir.path() / "out.wav").string();
    std::string error;
    auto out = instrument::open_wav_output(path, rate, error);
    EXPECT_NE(out, nullptr) << error;
    {
        SoundPlayer player(engine(), std::move(out));
        uint64_t t = 0;
        for (size_t i = 0; i < voices.size(); ++i)
            player.voice(voices[i], i == 0 ? 0 : notes[i * notes.size() / voices.size()].t_us);
        for (const Note& n : notes) {
            const uint8_t m[3] = {n.status, n.key, n.velocity};
            player.message(m, 3, n.t_us);
            t = n.t_us;
        }
        player.time(t);
        player.finish();
        EXPECT_EQ(player.lost_events(), 0u);
    }
    SF_INFO info{};
    Samples s = read_wav(path, &info);
    EXPECT_EQ(static_cast<unsigned>(info.samplerate), rate);
    return s;
}

TEST(SoundPlayer, NotesKeepTheirSpacingInTheFile)
{
    KELVO_NEED_HEXTER();
    kelvo_test::TempDir dir;
    // Started well after the clock's zero, as the instrument's notes are.
    Samples s = played({init_voice()},
                       {{1'000'000, 0x90, 60, 100},
                        {1'400'000, 0x90, 60, 0},
                        {1'500'000, 0x90, 67, 100},
                        {1'900'000, 0x80, 67, 64}},
                       dir);
    ASSERT_GT(s.size(), static_cast<size_t>(0.9 * rate));
    EXPECT_LT(s.size(), static_cast<size_t>(1.5 * rate)) << "the file starts at the first note";
    EXPECT_NEAR(fundamental_hz(part_of(s, 0.05, 0.35, rate), rate), c4, c4 * 0.02);
    EXPECT_NEAR(fundamental_hz(part_of(s, 0.55, 0.85, rate), rate), g4, g4 * 0.02);
    // Between them, the first note's release and nothing of the second yet.
    EXPECT_LT(rms_db(part_of(s, 0.47, 0.495, rate)), rms_db(part_of(s, 0.3, 0.35, rate)) - 20);
    EXPECT_GT(rms_db(part_of(s, 0.51, 0.55, rate)), -40);
}

TEST(SoundPlayer, APauseBetweenPerformancesIsLeftOut)
{
    KELVO_NEED_HEXTER();
    kelvo_test::TempDir dir;
    Samples s = played({init_voice()},
                       {{0, 0x90, 60, 100},
                        {300'000, 0x90, 60, 0},
                        {60'000'000, 0x90, 67, 100},
                        {60'300'000, 0x90, 67, 0}},
                       dir);
    EXPECT_LT(s.size(), static_cast<size_t>(2.5 * rate));
    EXPECT_NEAR(fundamental_hz(part_of(s, 0.05, 0.25, rate), rate), c4, c4 * 0.02);
    double last = static_cast<double>(s.size()) / rate;
    // The second performance is the last thing in the file, with its release after it.
    Samples second = part_of(s, last - 0.4, last - 0.15, rate);
    EXPECT_GT(rms_db(second), -40);
    EXPECT_NEAR(fundamental_hz(second, rate), g4, g4 * 0.02);
}

// A key still down when the sound ends (the program left during the phrase) is let go: the
// sound ends with its release, and finish() returns, instead of playing it for ever.
TEST(SoundPlayer, AKeyHeldAtTheEndIsReleased)
{
    KELVO_NEED_HEXTER();
    kelvo_test::TempDir dir;
    Samples s = played({init_voice()}, {{0, 0x90, 60, 100}, {500'000, 0x90, 64, 100}}, dir);
    EXPECT_GT(s.size(), static_cast<size_t>(0.5 * rate));
    EXPECT_LT(s.size(), static_cast<size_t>(2.5 * rate));
    EXPECT_GT(rms_db(part_of(s, 0.1, 0.4, rate)), -40);
    EXPECT_LT(rms_db(part_of(s, static_cast<double>(s.size()) / rate - 0.05,
                             static_cast<double>(s.size()) / rate, rate)),
              -60);
}

TEST(SoundPlayer, TheSamePlayingTwiceSoundsOnce)
{
    KELVO_NEED_HEXTER();
    kelvo_test::TempDir once_dir, twice_dir;
    std::vector<Note> once = {{0, 0x90, 60, 100}, {400'000, 0x90, 60, 0}};
    std::vector<Note> twice = {{0, 0x90, 60, 100},
                               {900, 0x90, 60, 100},
                               {400'000, 0x90, 60, 0},
                               {400'900, 0x80, 60, 64}};
    Samples a = played({init_voice()}, once, once_dir);
    Samples b = played({init_voice()}, twice, twice_dir);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
}

TEST(SoundPlayer, AVoiceSentSoundsFromItsMomentOn)
{
    KELVO_NEED_HEXTER();
    kelvo_test::TempDir dir;
    Dx7Voice mute = init_voice();
    for (size_t j = 0; j < 6; ++j)
        mute[21 * j + 16] = 0;
    // The second voice comes with the third note.
    Samples s = played({mute, init_voice()},
                       {{0, 0x90, 60, 100},
                        {200'000, 0x90, 60, 0},
                        {400'000, 0x90, 62, 100},
                        {600'000, 0x90, 62, 0},
                        {800'000, 0x90, 64, 100},
                        {1'000'000, 0x90, 64, 0}},
                       dir);
    EXPECT_LT(rms_db(part_of(s, 0.0, 0.7, rate)), -90);
    EXPECT_GT(rms_db(part_of(s, 0.85, 0.95, rate)), -40);
}

// An engine that sounds while a key is down and notes what it is given, at the frame of the
// whole sound. Each voice it is given holds the sound thread until the test lets it go.
struct HoldingEngine : instrument::SoundEngine {
    std::mutex mutex;
    std::condition_variable changed;
    int voices = 0;
    int let_go = 0;
    std::vector<SoundEvent> heard;
    uint64_t frames = 0;
    int down = 0;

    unsigned sample_rate() const override { return rate; }
    const char* error() const override { return ""; }
    bool set_voice(const uint8_t*, size_t) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        const int mine = ++voices;
        changed.notify_all();
        changed.wait(lock, [&] { return let_go >= mine; });
        return true;
    }
    void render(float* out, size_t n, const SoundEvent* events, size_t count) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < count; ++i) {
            SoundEvent e = events[i];
            down += (e.status & 0xF0) == 0x90 && e.data2 != 0 ? 1 : -1;
            e.frame = static_cast<uint32_t>(frames + e.frame);
            heard.push_back(e);
        }
        std::fill(out, out + n, down > 0 ? 0.5f : 0.0f);
        frames += n;
    }
    void wait_for_voice(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return voices >= n; });
    }
    void go_on()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++let_go;
        changed.notify_all();
    }
};

// What is given while the sound thread is busy is played as given: a note given after the
// thread read its queue does not fall late into a block rendered as far as the clock had come
// since, and a release still on its way at the end is not taken for a key left down.
TEST(SoundPlayer, WhatIsGivenWhileTheThreadIsBusyIsPlayedAsGiven)
{
    kelvo_test::TempDir dir;
    std::string error;
    auto out = instrument::open_wav_output((dir.path() / "out.wav").string(), rate, error);
    ASSERT_NE(out, nullptr) << error;
    auto owned = std::make_unique<HoldingEngine>();
    HoldingEngine& engine = *owned;
    SoundPlayer player(std::move(owned), std::move(out));
    auto give = [&](uint8_t status, uint8_t key, uint8_t velocity, uint64_t t_us) {
        const uint8_t m[3] = {status, key, velocity};
        player.message(m, 3, t_us);
    };
    player.voice(init_voice(), 1'000'000);
    engine.wait_for_voice(1);
    // The thread takes the second voice and the first note together, and is held by the voice.
    player.voice(init_voice(), 1'000'000);
    give(0x90, 60, 100, 1'000'000);
    engine.go_on();
    engine.wait_for_voice(2);
    // While it is busy: a second note, the clock well past it, the releases and the end.
    give(0x90, 64, 100, 1'001'000);
    player.time(1'200'000);
    give(0x90, 60, 0, 1'400'000);
    give(0x80, 64, 64, 1'400'000);
    std::thread end([&] { player.finish(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    engine.go_on();
    end.join();
    std::lock_guard<std::mutex> lock(engine.mutex);
    ASSERT_EQ(engine.heard.size(), 4u);
    EXPECT_EQ(engine.heard[0].frame, 0u);
    EXPECT_EQ(engine.heard[0].data2, 100);
    EXPECT_NEAR(engine.heard[1].frame, 0.001 * rate, 1.0) << "the second note came late";
    EXPECT_NEAR(engine.heard[2].frame, 0.4 * rate, 1.0) << "the first note was let go at once";
    EXPECT_NEAR(engine.heard[3].frame, 0.4 * rate, 1.0);
}

// The device path as it runs on a machine with sound, through ALSA's own plugins: a file plugin
// over the null device takes the samples where a sound card would.
TEST(SoundPlayer, PlaysThroughTheAlsaDefaultDevice)
{
    KELVO_NEED_HEXTER();
    kelvo_test::TempDir dir;
    const std::string raw = (dir.path() / "device.raw").string();
    const std::string config = (dir.path() / "asound.conf").string();
    std::ofstream(config) << "pcm.!default { type file; slave.pcm \"nullpcm\"; file \"" << raw
                          << "\"; format \"raw\" }\npcm.nullpcm { type null }\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    instrument::AudioChoice choice = instrument::open_audio_output("auto", rate);
    ASSERT_NE(choice.output, nullptr) << choice.error;
    EXPECT_TRUE(choice.output->real_time());
    {
        SoundPlayer player(engine(), std::move(choice.output));
        player.voice(init_voice(), 0);
        const uint8_t on[3] = {0x90, 60, 100};
        const uint8_t off[3] = {0x90, 60, 0};
        player.message(on, 3, 5'000);
        player.message(off, 3, 505'000);
        player.finish();
        EXPECT_EQ(player.underruns(), 0u);
    }
    unsetenv("ALSA_CONFIG_PATH");
    std::vector<uint8_t> bytes = kelvo_test::file_bytes(raw);
    Samples s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<float>(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8)) /
                    32768.0f);
    ASSERT_GT(s.size(), static_cast<size_t>(0.5 * rate));
    // The device's buffer is played silent first, so the note is looked for where it sounds.
    double loudest = -200;
    double at = 0;
    for (double t = 0; t + 0.2 <= static_cast<double>(s.size()) / rate; t += 0.05) {
        double level = rms_db(part_of(s, t, t + 0.2, rate));
        if (level > loudest) {
            loudest = level;
            at = t;
        }
    }
    EXPECT_GT(loudest, -40);
    EXPECT_NEAR(fundamental_hz(part_of(s, at, at + 0.2, rate), rate), c4, c4 * 0.02);
}

TEST(AudioOutput, TheSettingNamesWhereTheSoundGoes)
{
    kelvo_test::TempDir dir;
    const std::string empty_config = (dir.path() / "empty.conf").string();
    std::ofstream(empty_config) << "\n";
    setenv("ALSA_CONFIG_PATH", empty_config.c_str(), 1);
    struct Case {
        std::string setting;
        bool output;
        const char* error;  // a piece of the line the user is told; empty for none
    } cases[] = {
        {"none", false, ""},
        {(dir.path() / "take.wav").string(), true, ""},
        {(dir.path() / "TAKE.WAV").string(), true, ""},
        {"auto", false, ""},  // no device: unheard, and nothing to tell
        {"", false, ""},
        {(dir.path() / "take.mp3").string(), false, "none of auto, none or a file"},
        {(dir.path() / "no" / "such" / "folder.wav").string(), false, "Cannot write the sound"},
    };
    for (const Case& c : cases) {
        instrument::AudioChoice choice = instrument::open_audio_output(c.setting, rate);
        EXPECT_EQ(choice.output != nullptr, c.output) << c.setting;
        if (c.error[0] == '\0') {
            EXPECT_EQ(choice.error, "") << c.setting;
        } else {
            EXPECT_NE(choice.error.find(c.error), std::string::npos)
                << c.setting << ": " << choice.error;
        }
        if (choice.output) {
            EXPECT_FALSE(choice.output->real_time()) << c.setting;
        }
    }
    unsetenv("ALSA_CONFIG_PATH");
}

}  // namespace
