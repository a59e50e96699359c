// The editor's recording and playback heard: the instrument sounds the phrase F5 records, which
// also comes back to it through the card's thru, once; and the track F6 plays back to it, with
// the voice it was sent. On the virtual clock, into WAV files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "instrument/audio_output.h"
#include "instrument/dx7_voice.h"
#include "instrument/hexter_engine.h"
#include "instrument/phrase.h"
#include "instrument/sound_player.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "tests/integration/rig.h"
#include "tests/integration/track_user.h"
#include "tests/support/audio_analysis.h"
#include "tests/support/wav_file.h"
#include "ui/headless.h"
#include "ui/kit.h"

namespace {

using kelvo_test::note_hz;
using kelvo_test::read_wav;

using kelvo_integration::Bench;
using kelvo_integration::TemplateDir;
using kelvo_test::fundamental_hz;
using kelvo_test::part_of;
using kelvo_test::rms_db;
using kelvo_test::Samples;

constexpr unsigned rate = instrument::HexterEngine::default_rate;

std::unique_ptr<instrument::SoundPlayer> player_to(
    const std::string& wav,
    instrument::SoundPlayer::Kind kind = instrument::SoundPlayer::Kind::live)
{
    std::string error;
    auto engine = instrument::HexterEngine::load(rate, error);
    auto out = instrument::open_wav_output(wav, rate, error);
    if (!engine || !out)
        return nullptr;
    return std::make_unique<instrument::SoundPlayer>(std::move(engine), std::move(out), kind);
}

instrument::Dx7Voice init_voice()
{
    std::vector<uint8_t> single = kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) +
                                                         "/yamaha_dx7_init_voice_single.syx");
    return instrument::dx7_voice_of(single.data());
}

class TrackSound : public kelvo_integration::TrackUser {
protected:
    void SetUp() override
    {
        if (instrument::hexter_library().empty())
            GTEST_SKIP() << "the DX7 engine (Debian package hexter) is not installed";
        TrackUser::SetUp();
    }
    // The voice sent to the instrument over its cable, as Alt-F10 sends it.
    void send_voice(const instrument::Dx7Voice& v)
    {
        uint64_t at = pc::now_us();
        for (uint8_t b : instrument::dx7_single(v, 0))
            bench.synth->deliver(b, at += 320);
    }
    // The phrase as the instrument plays it, rendered straight, for comparison.
    Samples phrase_alone()
    {
        const std::string wav = (dir.path() / "alone.wav").string();
        {
            auto p = player_to(wav, instrument::SoundPlayer::Kind::whole);
            p->voice(init_voice(), 0);
            for (size_t i = 0; i < instrument::phrase_length; ++i) {
                const instrument::PhraseEvent& e = instrument::phrase[i];
                p->message(e.bytes, e.length, uint64_t{e.at_ms} * 1000);
            }
        }
        return read_wav(wav);
    }
};

TEST_F(TrackSound, RecordingSoundsThePhraseOnceAndPlaybackSoundsTheTrack)
{
    const std::string recorded_wav = (dir.path() / "recorded.wav").string();
    const std::string played_wav = (dir.path() / "played.wav").string();
    bench.synth->attach_sound(player_to(recorded_wav));
    send_voice(init_voice());
    pc::advance(100'000);

    stop_at = pc::now_us() + 3'000'000;
    ASSERT_EQ(kM_record(&t), 1);
    ASSERT_EQ(bench.synth->phrases_started(), 1);
    // The phrase came back through the card's thru too.
    EXPECT_EQ(kelvo_integration::channel_messages(bench.tap->heard).size(),
              instrument::phrase_length);
    bench.synth->attach_sound(player_to(played_wav));  // the recording's sound is complete

    // As the track test does, the instrument's own phrase, started again by playback's MIDI
    // Start, is kept off the cable: what it hears is the track alone.
    bench.tap->out_plugged = false;
    stop_at = pc::forever;
    stop_pushed = false;
    ASSERT_EQ(kM_playback(&t), 1);
    bench.synth->attach_sound(nullptr);

    const Samples alone = phrase_alone();
    for (const std::string& wav : {recorded_wav, played_wav}) {
        Samples s = read_wav(wav);
        ASSERT_GT(s.size(), static_cast<size_t>(1.9 * rate)) << wav;
        EXPECT_LT(s.size(), static_cast<size_t>(2.6 * rate)) << wav;
        // C4 first, then D4 a quarter second on, as the phrase plays them.
        EXPECT_NEAR(fundamental_hz(part_of(s, 0.03, 0.2, rate), rate), note_hz(60),
                    note_hz(60) * 0.02)
            << wav;
        EXPECT_NEAR(fundamental_hz(part_of(s, 0.28, 0.45, rate), rate), note_hz(62),
                    note_hz(62) * 0.02)
            << wav;
        // As loud as the phrase played once.
        EXPECT_NEAR(rms_db(s), rms_db(alone), 1.0) << wav;
    }
}

}  // namespace
