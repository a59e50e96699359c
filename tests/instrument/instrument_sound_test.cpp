// The virtual instrument sounds the DX7 voice it holds: the phrase it plays on MIDI Start and
// the notes that reach its MIDI IN, in the voice it was last sent; instruments whose patches no
// engine knows stay silent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "instrument/audio_output.h"
#include "instrument/instrument_sound.h"
#include "instrument/virtual_instrument.h"
#include "tests/instrument/instrument_helpers.h"
#include "tests/instrument/sound_helpers.h"
#include "tests/support/wav_file.h"

namespace {

using kelvo_test::note_hz;
using kelvo_test::read_wav;

using namespace sound_tests;
using instrument::VirtualInstrument;
using instrument_tests::deliver;
using instrument_tests::take_timed;
using kelvo_test::fundamental_hz;
using kelvo_test::part_of;
using kelvo_test::rms_db;

constexpr size_t transpose = 144;
constexpr size_t output_level_of_op1 = 21 * 5 + 16;

// An instrument built to the DX7 template under a name of its own, sounding into a WAV file.
struct SoundingInstrument {
    kelvo_test::TempDir dir;
    std::string wav = (dir.path() / "sound.wav").string();
    std::unique_ptr<VirtualInstrument> inst;
    uint64_t t = 1'000'000;

    SoundingInstrument()
    {
        dir.write("FM SYNTH.TEM", kelvo_test::shipped_template_text("DX7.TEM"));
        inst = std::make_unique<VirtualInstrument>(dir.path().string());
        std::string error;
        auto out = instrument::open_wav_output(wav, rate, error);
        EXPECT_NE(out, nullptr) << error;
        inst->attach_sound(std::make_unique<instrument::SoundPlayer>(engine(), std::move(out)));
    }
    void send(const std::vector<uint8_t>& msg) { deliver(*inst, msg, t); }
    // The card taking what the instrument plays, for `seconds`.
    void listen(double seconds)
    {
        take_timed(*inst, t, t + static_cast<uint64_t>(seconds * 1e6));
        t += static_cast<uint64_t>(seconds * 1e6);
        inst->take(t, *std::make_unique<uint8_t>());
    }
    Samples sound()
    {
        inst.reset();
        return read_wav(wav);
    }
};

TEST(InstrumentSound, ThePhraseSoundsInTheVoiceSentToIt)
{
    KELVO_NEED_HEXTER();
    SoundingInstrument s;
    ASSERT_TRUE(s.inst->holds_dx7_voice());
    s.send(instrument::dx7_single(init_voice(), 0));
    EXPECT_EQ(s.inst->patches_kept(), 1);
    s.send({0xFA});
    s.listen(2.5);
    Samples sound = s.sound();
    // The file starts with the phrase's first note, C4; its D4 comes a quarter second later.
    ASSERT_GT(sound.size(), static_cast<size_t>(1.9 * rate));
    EXPECT_NEAR(fundamental_hz(part_of(sound, 0.03, 0.2, rate), rate), note_hz(60),
                note_hz(60) * 0.02);
    EXPECT_NEAR(fundamental_hz(part_of(sound, 0.28, 0.45, rate), rate), note_hz(62),
                note_hz(62) * 0.02);
    EXPECT_GT(rms_db(sound), -40);
}

TEST(InstrumentSound, NotesOnItsMidiInSoundInTheVoiceThatReplacedTheLast)
{
    KELVO_NEED_HEXTER();
    SoundingInstrument s;
    s.send(instrument::dx7_single(init_voice(), 0));
    Dx7Voice octave_up = init_voice();
    octave_up[transpose] = static_cast<uint8_t>(octave_up[transpose] + 12);
    s.send(instrument::dx7_single(octave_up, 0));
    // Running status on the cable, as a sequencer sends it.
    s.send({0x90, 60, 100});
    s.t += 400'000;
    s.send({60, 0});
    s.listen(0.5);
    Samples sound = s.sound();
    EXPECT_NEAR(fundamental_hz(part_of(sound, 0.05, 0.35, rate), rate), note_hz(72),
                note_hz(72) * 0.02);
}

TEST(InstrumentSound, AVoiceAnsweredToARequestSounds)
{
    KELVO_NEED_HEXTER();
    SoundingInstrument s;
    Dx7Voice mute = init_voice();
    mute[output_level_of_op1] = 0;
    // The INIT VOICE kept for channel 2, then a voice without sound for channel 1.
    s.send(instrument::dx7_single(init_voice(), 1));
    s.send(instrument::dx7_single(mute, 0));
    s.send({0x90, 60, 100});
    s.t += 300'000;
    s.send({0x90, 60, 0});
    // The request for channel 2's voice is answered with the INIT VOICE, which then sounds.
    s.send({0xF0, 0x43, 0x21, 0x00, 0xF7});
    EXPECT_EQ(s.inst->requests_answered(), 1);
    s.listen(0.2);
    s.send({0x90, 67, 100});
    s.t += 300'000;
    s.send({0x90, 67, 0});
    s.listen(0.5);
    Samples sound = s.sound();
    EXPECT_LT(rms_db(part_of(sound, 0.0, 0.3, rate)), -90);
    const double end = static_cast<double>(sound.size()) / rate;
    Samples answered = part_of(sound, end - 0.4, end - 0.2, rate);
    EXPECT_GT(rms_db(answered), -40);
    EXPECT_NEAR(fundamental_hz(answered, rate), note_hz(67), note_hz(67) * 0.02);
}

// A bank sent to it replaces the voice that sounds with the bank's first: the same note
// before and after sounds otherwise.
TEST(InstrumentSound, ABankSentToItSoundsItsFirstVoice)
{
    KELVO_NEED_HEXTER();
    const std::vector<uint8_t> bank = kelvo_test::file_bytes(
        std::filesystem::path(KELVO_FIXTURES_DIR) / "banks" / "yamaha_dx7_rom1a_bank.syx");
    ASSERT_EQ(bank.size(), 4104u);
    auto note_after = [&](bool send_bank) {
        SoundingInstrument s;
        s.send(instrument::dx7_single(init_voice(), 0));
        if (send_bank)
            s.send(bank);
        s.send({0x90, 60, 100});
        s.t += 400'000;
        s.send({0x90, 60, 0});
        s.listen(0.5);
        return s.sound();
    };
    const Samples init = note_after(false);
    const Samples brass = note_after(true);
    ASSERT_FALSE(init.empty());
    ASSERT_FALSE(brass.empty());
    EXPECT_GT(rms_db(brass), -40);
    EXPECT_NE(init, brass) << "the note still sounds in the INIT VOICE";
}

TEST(InstrumentSound, AnInstrumentWithoutDx7VoicesStaysSilent)
{
    kelvo_test::TempDir dir;
    dir.write("EXAMPLE.TEM", kelvo_test::shipped_template_text("EXAMPLE.TEM"));
    VirtualInstrument inst(dir.path().string());
    EXPECT_FALSE(inst.holds_dx7_voice());
    setenv("KELVO_AUDIO", (dir.path() / "never.wav").c_str(), 1);
    EXPECT_EQ(instrument::give_instrument_sound(inst), "");
    unsetenv("KELVO_AUDIO");
    EXPECT_EQ(inst.sound(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.wav"));
}

TEST(InstrumentSound, ADx7VoiceWithoutTheEngineSaysWhatItNeeds)
{
    kelvo_test::TempDir dir;
    dir.write("DX7.TEM", kelvo_test::shipped_template_text("DX7.TEM"));
    VirtualInstrument inst(dir.path().string());
    setenv("DSSI_PATH", dir.path().c_str(), 1);
    setenv("KELVO_AUDIO", (dir.path() / "out.wav").c_str(), 1);
    std::string told = instrument::give_instrument_sound(inst);
    unsetenv("KELVO_AUDIO");
    unsetenv("DSSI_PATH");
    EXPECT_NE(told.find("hexter package"), std::string::npos) << told;
    EXPECT_EQ(inst.sound(), nullptr);
}

TEST(InstrumentSound, TheSettingGivesTheSoundItsFile)
{
    KELVO_NEED_HEXTER();
    kelvo_test::TempDir dir;
    dir.write("DX7.TEM", kelvo_test::shipped_template_text("DX7.TEM"));
    VirtualInstrument inst(dir.path().string());
    struct Case {
        const char* setting;
        bool sounds;
    } cases[] = {{"none", false}, {"take.wav", true}};
    for (const Case& c : cases) {
        std::string setting =
            c.setting == std::string("none") ? "none" : (dir.path() / c.setting).string();
        setenv("KELVO_AUDIO", setting.c_str(), 1);
        EXPECT_EQ(instrument::give_instrument_sound(inst), "") << c.setting;
        EXPECT_EQ(inst.sound() != nullptr, c.sounds) << c.setting;
    }
    unsetenv("KELVO_AUDIO");
}

}  // namespace
