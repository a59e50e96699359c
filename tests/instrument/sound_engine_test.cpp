// The DX7 engine renders a voice as the voice says: its pitch, its level, what an edit changes,
// and the same samples whether the voice came in a bank or as a single.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "instrument/configure_value.h"
#include "instrument/dx7_voice.h"
#include "tests/instrument/sound_helpers.h"

namespace {

using namespace sound_tests;
using kelvo_test::fundamental_hz;
using kelvo_test::harmonic_profile;
using kelvo_test::part_of;
using kelvo_test::profile_distance;
using kelvo_test::rms_db;

// Operator j's output level among the 155 parameters (operator 6 first).
constexpr size_t output_level(size_t j) { return 21 * j + 16; }
// Counts in the same 155 parameters: the operators fill 0 to 125, 21 bytes each. The value is
// stored from 0, so algorithm 1 is 0.
constexpr size_t algorithm = 134;

// Where a sound is loudest: the RMS level of its loudest half second.
double loudest_half_second_db(const Samples& s)
{
    // The floor is what a sound shorter than half a second gets, as the loop then has no window to
    // measure.
    double loudest = -200;
    // Windows start a quarter second apart and overlap by half, so a short swell across one
    // window's edge falls well inside the next. One second of sound gives starts at 0, 0.25 and
    // 0.5.
    for (double t = 0; t + 0.5 <= static_cast<double>(s.size()) / rate; t += 0.25)
        loudest = std::max(loudest, rms_db(part_of(s, t, t + 0.5, rate)));
    return loudest;
}

// The text is the byte count, the characters and the sum of the seven-bit values, parted by
// spaces: 0x01 and 0x40 give 1 + 64 = 65. With no bytes the middle part is empty, which leaves two
// spaces in a row.
TEST(ConfigureValue, SevenBitBytesAsSixBitCharacters)
{
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{}, "0  0"},
        {{0x7F}, "1 /g 127"},        // 1111111 -> 111111 1(00000)
        {{0x00, 0x00}, "2 AAA 0"},   // 14 bits in three characters
        {{0x01, 0x40}, "2 AwA 65"},  // 0000001 1000000 -> 000000 110000 00(0000)
        {{0xFF}, "1 /g 127"},        // the eighth bit is not the engine's
    };
    for (const Case& c : cases)
        EXPECT_EQ(instrument::seven_in_six(c.bytes.data(), c.bytes.size()), c.text);
}

TEST(Dx7Voice, UnpacksTheFactoryBankAsItsSinglesRead)
{
    std::vector<uint8_t> packed = rom1a_packed();
    // 32 voices of 128 packed bytes each; the first one starts at offset 0.
    ASSERT_EQ(packed.size(), 4096u);
    Dx7Voice brass = instrument::unpack_dx7_voice(packed.data());
    EXPECT_EQ(std::string(brass.begin() + 145, brass.end()), "BRASS   1 ");
    std::vector<uint8_t> single = instrument::dx7_single(brass, 0);
    ASSERT_EQ(single.size(), instrument::dx7_single_length);
    // The checksum follows 6 header bytes and 155 parameters: 6 + 155 = 161.
    EXPECT_EQ(single[161], 0x2B);
    EXPECT_TRUE(instrument::is_dx7_single(single.data(), single.size()));
}

TEST(Dx7Voice, KnowsASingleVoiceByItsBytes)
{
    std::vector<uint8_t> init = fixture("yamaha_dx7_init_voice_single.syx");
    ASSERT_TRUE(instrument::is_dx7_single(init.data(), init.size()));
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"another channel", 2, 0x05},
    };
    // The channel lies in the header, outside the bytes the checksum covers, so the old checksum
    // still holds.
    for (const Case& c : cases) {
        std::vector<uint8_t> v = init;
        v[c.offset] = c.value;
        EXPECT_TRUE(instrument::is_dx7_single(v.data(), v.size())) << c.what;
    }
    struct Wrong {
        const char* what;
        size_t offset;
        uint8_t value;
    } wrong[] = {
        {"a bulk dump's format byte", 3, 0x09}, {"another maker", 1, 0x41},
        {"a request's status nibble", 2, 0x20}, {"a wrong checksum", 161, 0x52},
        {"a byte MIDI cannot carry", 40, 0x80}, {"no end of exclusive", 162, 0x00},
    };
    // Each case starts from the valid message again and changes one byte, so no refusal can come
    // from an earlier case.
    for (const Wrong& c : wrong) {
        std::vector<uint8_t> v = init;
        v[c.offset] = c.value;
        EXPECT_FALSE(instrument::is_dx7_single(v.data(), v.size())) << c.what;
    }
    EXPECT_FALSE(instrument::is_dx7_single(init.data(), init.size() - 1));
}

TEST(DxSevenEngine, InitVoiceAtMiddleCIsMiddleC)
{
    KELVO_NEED_HEXTER();
    Samples s = play_voice(init_voice(), 60);
    double f = fundamental_hz(part_of(s, 0.1, 0.6, rate), rate);
    // Two percent is about 5.2 Hz either way, less than a semitone, so the keys next to middle C
    // (246.94 and 277.18 Hz) would fail.
    EXPECT_NEAR(f, 261.63, 261.63 * 0.02);
    EXPECT_GT(rms_db(part_of(s, 0.1, 0.6, rate)), -40);
}

TEST(DxSevenEngine, EveryFactoryVoiceSoundsAndEachItsOwnWay)
{
    KELVO_NEED_HEXTER();
    std::vector<Samples> openings;
    for (int k = 0; k < 32; ++k) {
        Dx7Voice v = rom1a_voice(k);
        auto e = engine();
        ASSERT_TRUE(e->set_voice(v.data(), v.size())) << e->error();
        // The key held for as long as the voice takes to be heard, ten seconds at most (TAKE
        // OFF swells for about eight), half a second at a time.
        const size_t half_second = rate / 2;
        Samples s(half_second);
        SoundEvent on{0, 0x90, 60, 100};
        e->render(s.data(), s.size(), &on, 1);
        // The note on goes in with the first block only. Later blocks carry no events, so the key
        // stays down and the same note goes on.
        while (loudest_half_second_db(s) <= -40 && s.size() < 10 * rate) {
            s.resize(s.size() + half_second);
            e->render(s.data() + s.size() - half_second, half_second, nullptr, 0);
        }
        const std::string name(v.begin() + 145, v.end());
        EXPECT_GT(loudest_half_second_db(s), -40) << "voice " << k + 1 << " " << name;
        // Only the first half second is compared, which every voice has however long it was
        // rendered, so all openings have the same length.
        openings.push_back(part_of(s, 0, 0.5, rate));
    }
    for (size_t a = 0; a < openings.size(); ++a)
        for (size_t b = a + 1; b < openings.size(); ++b) {
            // The largest gap between two samples at the same instant; one clear departure is
            // enough to tell two voices apart.
            double difference = 0;
            for (size_t i = 0; i < openings[a].size(); ++i)
                difference =
                    std::max(difference,
                             static_cast<double>(std::fabs(openings[a][i] - openings[b][i])));
            EXPECT_GT(difference, 0.01) << "voices " << a + 1 << " and " << b + 1;
        }
}

TEST(DxSevenEngine, NoOperatorLevelIsSilence)
{
    KELVO_NEED_HEXTER();
    for (int k : {0, 10, 20}) {
        Dx7Voice v = rom1a_voice(k);
        // All six are set to 0, since the algorithm decides which operators are heard.
        for (size_t j = 0; j < 6; ++j)
            v[output_level(j)] = 0;
        EXPECT_LT(rms_db(play_voice(v)), -90) << "voice " << k + 1;
    }
}

TEST(DxSevenEngine, AnotherAlgorithmChangesTheSpectrum)
{
    KELVO_NEED_HEXTER();
    Dx7Voice brass = rom1a_voice(0);
    // Were it 31 already, the edit below would change nothing and the two spectra would be the
    // same.
    ASSERT_NE(brass[algorithm], 31);
    Dx7Voice additive = brass;
    additive[algorithm] = 31;  // algorithm 32: six carriers, no modulation
    const double f0 = 261.63;
    auto profile = [&](const Dx7Voice& v) {
        return harmonic_profile(part_of(play_voice(v), 0.2, 0.7, rate), rate, f0);
    };
    std::vector<double> a = profile(brass);
    std::vector<double> again = profile(brass);
    std::vector<double> b = profile(additive);
    // Two renders of the unedited voice must agree first, so the difference below can only come
    // from the algorithm.
    EXPECT_LT(profile_distance(a, again), 1e-9);
    EXPECT_GT(profile_distance(a, b), 0.2);
}

TEST(DxSevenEngine, ABankVoiceSoundsAsTheSameVoiceSentSingle)
{
    KELVO_NEED_HEXTER();
    std::vector<uint8_t> packed = rom1a_packed();
    for (int k : {0, 7, 19, 31}) {
        auto from_bank = engine();
        ASSERT_TRUE(from_bank->set_bank(packed.data(), packed.size())) << from_bank->error();
        from_bank->select(k);
        Samples a = play_note(*from_bank, 60, 0.5, 0.7);
        Samples b = play_voice(rom1a_voice(k), 60, 0.5, 0.7);
        ASSERT_EQ(a.size(), b.size());
        // Two silent renders would also be equal, so the sound has to be there before equality
        // means anything.
        EXPECT_GT(kelvo_test::peak(a), 0.0001) << "voice " << k + 1;
        EXPECT_TRUE(a == b) << "voice " << k + 1;
    }
}

// The plugin path names only an empty directory, so loading fails even where hexter is installed.
TEST(DxSevenEngine, MissingEngineIsToldWithThePackage)
{
    kelvo_test::TempDir empty;
    setenv("DSSI_PATH", empty.path().c_str(), 1);
    std::string error;
    EXPECT_EQ(HexterEngine::load(rate, error), nullptr);
    EXPECT_NE(error.find("hexter package"), std::string::npos) << error;
    // The checks above do not end the test when they fail, so the variable is removed either way
    // and later tests do not search the empty directory.
    unsetenv("DSSI_PATH");
}

}  // namespace
