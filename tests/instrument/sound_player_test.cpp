// The instrument's sound thread: notes given with their times come out of a file or a device
// with that spacing, in the voice that sounds at the time; pauses between performances are left
// out, and two copies of the same playing sound as one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "instrument/audio_output.h"
#include "instrument/sound_player.h"
#include "tests/instrument/sound_helpers.h"
#include "tests/support/wav_file.h"

namespace {

using kelvo_test::read_wav;

using namespace sound_tests;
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
