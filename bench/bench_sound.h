// Sound beside a benchmark of the card, as the editor's instrument renders beside it: where
// KELVO_AUDIO names a .wav file (or "auto", the device), the DX7 engine renders every channel
// message the card puts on the wire, with its time, on a thread of its own, in the factory
// voice BRASS 1. Unset or "none": no sound, and the benchmark runs as it always has.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "instrument/audio_output.h"
#include "instrument/channel_parser.h"
#include "instrument/dx7_voice.h"
#include "instrument/hexter_engine.h"
#include "instrument/sound_player.h"

namespace bench {

class BenchSound {
public:
    // False only when sound was asked for and cannot be had (said on standard error).
    bool start()
    {
        const char* value = std::getenv("KELVO_AUDIO");
        setting_ = value != nullptr ? value : "";
        if (setting_.empty() || setting_ == "none")
            return true;
        std::string error;
        auto engine = instrument::HexterEngine::load(instrument::HexterEngine::default_rate, error);
        if (!engine) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        instrument::AudioChoice choice =
            instrument::open_audio_output(setting_, engine->sample_rate());
        if (!choice.output) {
            std::fprintf(stderr, "KELVO_AUDIO=%s: %s\n", setting_.c_str(),
                         choice.error.empty() ? "no sound device" : choice.error.c_str());
            return false;
        }
        player_ =
            std::make_unique<instrument::SoundPlayer>(std::move(engine), std::move(choice.output));
        player_->voice(brass(), 0);
        return true;
    }

    // A byte the card has put on the wire at `t_us` of the platform's clock.
    void byte(uint8_t b, uint64_t t_us)
    {
        if (!player_)
            return;
        player_->time(t_us);
        if (parser_.feed(b))
            player_->message(parser_.msg, parser_.have, t_us);
    }

    // Ends the sound (its last notes played out) and says what it did.
    void report()
    {
        if (!player_) {
            std::printf("  sound: none (KELVO_AUDIO=FILE.wav or auto renders beside the card)\n");
            return;
        }
        player_->finish();
        std::printf(
            "  sound: rendered beside the card to %s: %.1f s of audio, %u events lost, %u "
            "underruns\n",
            setting_.c_str(),
            static_cast<double>(player_->frames_rendered()) /
                instrument::HexterEngine::default_rate,
            player_->lost_events(), player_->underruns());
    }

private:
    static instrument::Dx7Voice brass()
    {
        std::vector<uint8_t> bank(4104, 0);
        FILE* f = std::fopen(KELVO_FIXTURES_DIR "/banks/yamaha_dx7_rom1a_bank.syx", "rb");
        if (f != nullptr) {
            size_t got = std::fread(bank.data(), 1, bank.size(), f);
            std::fclose(f);
            if (got == bank.size())
                return instrument::unpack_dx7_voice(bank.data() + 6);
        }
        std::fprintf(stderr, "the factory bank is missing; an empty voice sounds instead\n");
        return instrument::Dx7Voice{};
    }

    std::string setting_;
    std::unique_ptr<instrument::SoundPlayer> player_;
    instrument::ChannelParser parser_;
};

}  // namespace bench
