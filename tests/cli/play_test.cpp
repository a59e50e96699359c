// kelvo play: a DX7 voice heard through the built-in sound, into a file or on the device, its
// notes as given; what cannot sound is told with its own exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "cli/note_list.h"
#include "instrument/hexter_engine.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/cli_run.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wav_file.h"

namespace {

using kelvo_test::note_hz;
using kelvo_test::read_wav;

using cli_test::kelvo;
using kelvo_test::fundamental_hz;
using kelvo_test::part_of;
using kelvo_test::rms_db;
using kelvo_test::Samples;

constexpr unsigned rate = 44100;

// GTEST_SKIP returns from the function it stands in, so this has to be a macro: inside a helper
// function only the helper would end and the test would run on. The do-while makes it one
// statement that takes a semicolon.
#define NEED_HEXTER()                                                                  \
    do {                                                                               \
        if (instrument::hexter_library().empty())                                      \
            GTEST_SKIP() << "the DX7 engine (Debian package hexter) is not installed"; \
    } while (0)

std::string dx7() { return kelvo_test::shipped_template("DX7.TEM").string(); }
std::string init_voice()
{
    return std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx";
}

// What sox measures of a file: its RMS amplitude.
double sox_rms(const std::string& path)
{
    // sox writes the figures of its stat effect to standard error, and popen reads only standard
    // output, hence the redirection.
    std::string command = "sox '" + path + "' -n stat 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return -1;
    char line[256];
    // Stays -1 when no figure was read. That covers a missing sox as well: popen still starts the
    // shell, whose complaint matches no line below.
    double rms = -1;
    // Only the line with the RMS amplitude sets the value; on others sscanf stops early and leaves
    // it alone. A space in the format matches a run of spaces, so sox's column padding does no
    // harm.
    while (std::fgets(line, sizeof line, p) != nullptr)
        std::sscanf(line, "RMS amplitude: %lf", &rms);
    pclose(p);
    return rms;
}

TEST(Play, NotesGivenSoundAtTheirPitchesAndLengths)
{
    NEED_HEXTER();
    kelvo_test::TempDir dir;
    const std::string out = dir.file("notes.wav").string();
    cli_test::Result r = kelvo({"play", dx7(), init_voice(), "--notes",
                                "C4:1/4,E4:1/4,r:1/4,G4:1/4,C4+C5:1/4", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    SF_INFO info{};
    Samples s = read_wav(out, &info);
    EXPECT_EQ(info.samplerate, static_cast<int>(rate));
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Quarters are half a second; the chord ends at 2.5 s, less a sixteenth of its length, and
    // its release follows.
    EXPECT_GT(s.size(), static_cast<size_t>(2.4 * rate));
    // Five quarters make 2.5 s. A note or the rest left out would give about 2.0 s and fall below
    // the lower limit, while the upper one leaves about half a second for the release.
    EXPECT_LT(s.size(), static_cast<size_t>(3.0 * rate));
    // Each window opens 50 ms after its note starts and closes before the note is let go, at 0.469
    // s for the first, which keeps attack and release out of the measurement. The tolerance of 2%
    // is well under a semitone, about 6%, so a neighbouring key fails.
    EXPECT_NEAR(fundamental_hz(part_of(s, 0.05, 0.4, rate), rate), note_hz(60), note_hz(60) * 0.02);
    EXPECT_NEAR(fundamental_hz(part_of(s, 0.55, 0.9, rate), rate), note_hz(64), note_hz(64) * 0.02);
    // E4 is let go at about 0.97 s, so a window from 1.1 s gives its release time to die away.
    EXPECT_LT(rms_db(part_of(s, 1.1, 1.45, rate)), -60) << "the rest";
    EXPECT_NEAR(fundamental_hz(part_of(s, 1.55, 1.9, rate), rate), note_hz(67), note_hz(67) * 0.02);
    // An octave over C4 adds to its second harmonic: the chord's fundamental is C4's, and the
    // harmonic is stronger than in C4 alone.
    Samples chord = part_of(s, 2.05, 2.4, rate);
    // As long as the chord's window and as far from its note's start, so that the two magnitudes
    // can be compared.
    Samples alone = part_of(s, 0.05, 0.4, rate);
    EXPECT_NEAR(fundamental_hz(chord, rate), note_hz(60), note_hz(60) * 0.02);
    EXPECT_GT(kelvo_test::magnitude_at(chord, rate, note_hz(72)),
              10 * kelvo_test::magnitude_at(alone, rate, note_hz(72)));
    // sox reads the same file as sound well above -40 dB.
    double rms = sox_rms(out);
    // -40 dB is an amplitude of 0.01. Should sox_rms return -1, the logarithm is not a number, the
    // comparison is false and the test fails as it should.
    EXPECT_GT(20 * std::log10(rms), -40) << rms;
}

TEST(Play, ARestLongerThanTheInstrumentsPausesIsPlayedWhole)
{
    NEED_HEXTER();
    kelvo_test::TempDir dir;
    const std::string out = dir.file("rest.wav").string();
    cli_test::Result r =
        kelvo({"play", dx7(), init_voice(), "--notes", "C4:1/4,r:2,C4:1/4", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info{};
    Samples s = read_wav(out, &info);
    // Half a second, four of rest, half a second, and the release.
    EXPECT_GT(s.size(), static_cast<size_t>(4.95 * rate));
    // The last note is let go a sixteenth early, at 4.969 s, which is why the lower limit stands
    // at 4.95 and not at 5.
    EXPECT_LT(s.size(), static_cast<size_t>(5.3 * rate));
    EXPECT_LT(rms_db(part_of(s, 1.0, 4.4, rate)), -80);
    // The second note is due at 4.5 s; its pitch in this window shows that the rest was neither
    // cut short nor stretched.
    EXPECT_NEAR(fundamental_hz(part_of(s, 4.55, 4.9, rate), rate), note_hz(60), note_hz(60) * 0.02);
}

TEST(Play, WithoutNotesThePhraseOfTheInstrument)
{
    NEED_HEXTER();
    kelvo_test::TempDir dir;
    const std::string out = dir.file("phrase.wav").string();
    cli_test::Result r = kelvo({"play", "dx7", init_voice(), "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    SF_INFO info{};
    Samples s = read_wav(out, &info);
    // Two seconds of eighth notes from C4 to C5.
    EXPECT_GT(s.size(), static_cast<size_t>(1.9 * rate));
    // An eighth lasts 0.25 s, so the eight notes fill 2.0 s and the rest of the allowance is for
    // the release.
    EXPECT_LT(s.size(), static_cast<size_t>(2.6 * rate));
    EXPECT_NEAR(fundamental_hz(part_of(s, 0.05, 0.2, rate), rate), note_hz(60), note_hz(60) * 0.02);
    // The eighth note starts at 1.75 s; the window lies inside it.
    EXPECT_NEAR(fundamental_hz(part_of(s, 1.79, 1.95, rate), rate), note_hz(72),
                note_hz(72) * 0.02);
}

TEST(Play, ASlotOfABankSoundsAsTheSameVoiceTakenOut)
{
    NEED_HEXTER();
    kelvo_test::TempDir dir;
    const std::string bank = std::string(KELVO_FIXTURES_DIR) + "/banks/yamaha_dx7_rom1a_bank.syx";
    const std::string single = dir.file("slot.syx").string();
    // Both ways count slots alike: the number given to bank extract is the one given to --slot
    // below.
    ASSERT_EQ(kelvo({"bank", "extract", dx7(), bank, "19", "-o", single}).status, 0);
    cli_test::Result from_bank =
        kelvo({"play", dx7(), bank, "--slot", "19", "-o", dir.file("bank.wav").string()});
    ASSERT_EQ(from_bank.status, 0) << from_bank.err;
    cli_test::Result from_single =
        kelvo({"play", dx7(), single, "-o", dir.file("single.wav").string()});
    ASSERT_EQ(from_single.status, 0) << from_single.err;
    SF_INFO a_info{}, b_info{};
    Samples a = read_wav(dir.file("bank.wav").string(), &a_info);
    Samples b = read_wav(dir.file("single.wav").string(), &b_info);
    // Two silent files would also be equal, so the sound is checked before the comparison.
    EXPECT_GT(rms_db(a), -40);
    // Sample for sample, with no tolerance: the two runs are separate, so the same voice and
    // phrase must render identically each time.
    EXPECT_TRUE(a == b);
    // A bank without a slot chosen is no one voice.
    cli_test::Result whole = kelvo({"play", dx7(), bank, "-o", dir.file("whole.wav").string()});
    EXPECT_EQ(whole.status, 2) << whole.err;
    EXPECT_NE(whole.err.find("--slot"), std::string::npos) << whole.err;
}

// Without -o the sound goes to the device; here ALSA's file plugin stands in for one.
TEST(Play, ToTheSoundDevice)
{
    NEED_HEXTER();
    kelvo_test::TempDir dir;
    const std::string raw = dir.file("device.raw").string();
    const std::string config = dir.file("asound.conf").string();
    // The stream is a temporary and closes at the end of this statement, so the configuration is
    // complete on disk before kelvo starts. The file plugin writes the samples to the raw file,
    // and the null device behind it needs no sound card.
    std::ofstream(config) << "pcm.!default { type file; slave.pcm \"nullpcm\"; file \"" << raw
                          << "\"; format \"raw\" }\npcm.nullpcm { type null }\n";
    cli_test::Options o;
    o.env = {{"ALSA_CONFIG_PATH", config}};
    cli_test::Result r = kelvo({"play", dx7(), init_voice(), "--notes", "A4:1/2"}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> bytes = kelvo_test::file_bytes(raw);
    Samples s;
    // The raw file has no header, just 16-bit samples with the low byte first: 0x00 0x80 becomes
    // -32768 and then -1.0. An odd byte at the end is left out.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<float>(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8)) /
                    32768.0f);
    // The half note lasts one second; this asks for at least 22050 samples, half a second's worth.
    EXPECT_GT(s.size(), static_cast<size_t>(1.0 * rate / 2));
    EXPECT_GT(rms_db(s), -40);
}

TEST(Play, WhatCannotSoundIsToldWithItsStatus)
{
    kelvo_test::TempDir dir;
    const std::string empty_config = dir.file("empty.conf").string();
    std::ofstream(empty_config) << "\n";
    const std::string k4 = kelvo_test::shipped_template("K4.TEM").string();
    const std::string k4_patch = std::string(KELVO_FIXTURES_DIR) + "/kawai_k4_init_single.syx";
    const std::string out = dir.file("out.wav").string();
    // The environment is what makes some cases fail: DSSI_PATH points at a folder without the
    // engine, and ALSA_CONFIG_PATH at a configuration that defines no device. An empty told
    // matches any message, so that case rests on its status.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        int status;
        const char* told;
    } cases[] = {
        {"an instrument no engine knows",
         {"play", k4, k4_patch, "-o", out},
         {},
         8,
         "no sound engine for this instrument"},
        {"the engine missing",
         {"play", dx7(), init_voice(), "-o", out},
         {{"DSSI_PATH", dir.path().string()}},
         8,
         "hexter package"},
        {"no sound device",
         {"play", dx7(), init_voice()},
         {{"ALSA_CONFIG_PATH", empty_config}},
         1,
         "no sound device"},
        {"a file that cannot be written",
         {"play", dx7(), init_voice(), "-o", dir.file("none/out.wav").string()},
         {},
         1,
         "out.wav"},
        {"no patch file", {"play", dx7(), dir.file("NONE.SYX").string(), "-o", out}, {}, 1, ""},
        {"a note that is none",
         {"play", dx7(), init_voice(), "--notes", "H4:1/4"},
         {},
         2,
         "\"H4\" is no note"},
        {"no patch at all", {"play", dx7()}, {}, 2, "play takes a template and a patch file"},
    };
    for (const Case& c : cases) {
        // Without the engine four of the seven cases still run: the missing engine, the missing
        // patch file and the two usage errors. The cases are picked by the text of what, so a
        // renamed case has to be renamed here too.
        if ((c.status == 1 || std::string(c.what) == "an instrument no engine knows") &&
            instrument::hexter_library().empty() && std::string(c.what) != "no patch file")
            continue;  // without the engine these end before they reach what they test
        cli_test::Options o;
        o.env = c.env;
        cli_test::Result r = kelvo(c.args, o);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.told), std::string::npos) << c.what << ": " << r.err;
        // The cases share this path and none may create it, not even the ones that fail late; a
        // file left by one case would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
}

TEST(NoteList, NamesAndLengthsAsWritten)
{
    // Times are in microseconds, with a whole note of 2,000,000. A note is let go after 15/16 of
    // its length, but the next starts after the whole of it: 1/4 is 500,000, so off comes at
    // 468,750 and the next on at 500,000. A sixteenth gives 117,187.5, rounded to 117,188. C4 is
    // key 60.
    struct Case {
        const char* text;
        std::vector<cli::TimedNote> notes;
    } cases[] = {
        {"C4:1/4", {{0, 468'750, 60}}},
        {"A4:1", {{0, 1'875'000, 69}}},
        {"C#4:1/2,Db4:1/2", {{0, 937'500, 61}, {1'000'000, 1'937'500, 61}}},
        {"r:1/4,C-1:1/4,G9:1/4", {{500'000, 968'750, 0}, {1'000'000, 1'468'750, 127}}},
        {"C4+E4:3/8", {{0, 703'125, 60}, {0, 703'125, 64}}},
        {"bb2:1/16", {{0, 117'188, 46}}},
    };
    for (const Case& c : cases) {
        std::vector<cli::TimedNote> notes;
        std::string error;
        ASSERT_TRUE(cli::parse_note_list(c.text, notes, error)) << c.text << ": " << error;
        // Has to end the test on a difference, since the loop below indexes both lists by one
        // count.
        ASSERT_EQ(notes.size(), c.notes.size()) << c.text;
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].on_us, c.notes[i].on_us) << c.text << " " << i;
            EXPECT_EQ(notes[i].off_us, c.notes[i].off_us) << c.text << " " << i;
            EXPECT_EQ(notes[i].key, c.notes[i].key) << c.text << " " << i;
        }
    }
    // Besides broken spelling, these hold the edges of the key range: G#9 would be key 128, Cb-1
    // key -1. A rest alone is refused because nothing would sound, and so is a comma with no note
    // after it.
    for (const char* wrong : {"", "C4", "C4:", "C4:0", "C4:1/0", "H4:1/4", "C10:1/4", "G#9:1",
                              "C4:1/4,", "r:1/4", "C4:x", "C4:1/2/3", "Cb-1:1", "C-2:1"}) {
        std::vector<cli::TimedNote> notes;
        std::string error;
        EXPECT_FALSE(cli::parse_note_list(wrong, notes, error)) << wrong;
        EXPECT_FALSE(error.empty()) << wrong;
    }
}

}  // namespace
