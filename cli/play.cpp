// kelvo play TEMPLATE PATCH [--slot N] [-o OUT.wav] [--notes NOTES]: the patch (or a slot of a
// bank) heard as the built-in instrument sounds it, playing its phrase or the notes given, into
// a WAV file or on the sound device.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/note_list.h"
#include "cli/session.h"
#include "cli/slot_patch.h"
#include "instrument/audio_output.h"
#include "instrument/dx7_voice.h"
#include "instrument/hexter_engine.h"
#include "instrument/phrase.h"
#include "instrument/sound_player.h"
#include "patch/patch.h"

namespace cli {

namespace {

constexpr uint8_t velocity = 100;

struct Played {
    uint64_t t_us;
    uint8_t msg[3];
};

std::vector<Played> phrase_messages()
{
    std::vector<Played> out;
    for (size_t i = 0; i < instrument::phrase_length; ++i) {
        const instrument::PhraseEvent& e = instrument::phrase[i];
        out.push_back({uint64_t{e.at_ms} * 1000, {e.bytes[0], e.bytes[1], e.bytes[2]}});
    }
    return out;
}

// Note ons and note offs in time order; at the same moment a release goes first, so that a
// note struck again where the last one ends is heard anew.
std::vector<Played> note_messages(const std::vector<TimedNote>& notes)
{
    std::vector<Played> out;
    for (const TimedNote& n : notes) {
        out.push_back({n.on_us, {0x90, n.key, velocity}});
        out.push_back({n.off_us, {0x90, n.key, 0}});
    }
    std::stable_sort(out.begin(), out.end(), [](const Played& a, const Played& b) {
        if (a.t_us != b.t_us)
            return a.t_us < b.t_us;
        return a.msg[2] == 0 && b.msg[2] != 0;
    });
    return out;
}

std::unique_ptr<instrument::AudioOutput> open_output(const Arguments& a, unsigned rate)
{
    std::string error;
    auto out = a.values.count("-o") != 0
                   ? instrument::open_wav_output(a.values.at("-o"), rate, error)
                   : instrument::open_alsa_output("default", rate, error);
    if (out)
        return out;
    if (a.values.count("-o") != 0)
        complain(a.values.at("-o") + ": " + error);
    else
        complain("no sound device (" + error + "); -o OUT.wav writes the sound to a file");
    return nullptr;
}

}  // namespace

int run_play(const Arguments& a)
{
    if (a.operands.size() != 2)
        return usage_error("play takes a template and a patch file");
    std::vector<TimedNote> notes;
    if (a.values.count("--notes") != 0) {
        std::string error;
        if (!parse_note_list(a.values.at("--notes"), notes, error))
            return usage_error("--notes: " + error);
    }
    if (a.values.count("-o") != 0 && !Session::can_name(a.values.at("-o")))
        return exit_status::failed;
    Session s;
    if (!s.load_template(a.operands[0]))
        return exit_status::failed;
    SlotPatch opened;
    const int failed = open_slot_patch(s, a, opened);
    if (failed >= 0)
        return failed;
    // What sounds is what Alt-F10 would send: the fields packed, checksums made right.
    template_struct& t = s.record();
    kP_copy_screen_to_patch(&t);
    const size_t n = t.patch_lng > 0 ? static_cast<size_t>(t.patch_lng) : 0;
    if (!instrument::is_dx7_single(t.patch_ptr, n)) {
        complain(a.operands[0] +
                 ": no sound engine for this instrument (the built-in sound "
                 "knows DX7 single voices)");
        return exit_status::no_engine;
    }
    std::string error;
    auto engine = instrument::HexterEngine::load(instrument::HexterEngine::default_rate, error);
    if (!engine) {
        complain(error);
        return exit_status::no_engine;
    }
    auto output = open_output(a, engine->sample_rate());
    if (!output)
        return exit_status::failed;
    instrument::SoundPlayer player(std::move(engine), std::move(output),
                                   instrument::SoundPlayer::Kind::whole);
    player.voice(instrument::dx7_voice_of(t.patch_ptr), 0);
    for (const Played& p : notes.empty() ? phrase_messages() : note_messages(notes))
        player.message(p.msg, 3, p.t_us);
    player.finish();
    // The sound is whole in a file; a device the machine left unfed meanwhile has played
    // gaps, which the user should know were not the voice's.
    if (const unsigned gaps = player.underruns(); gaps > 0)
        complain("the sound device was not fed in time " +
                 (gaps == 1 ? std::string("once") : std::to_string(gaps) + " times") +
                 ": the gaps heard were the machine's, not the voice's");
    return exit_status::ok;
}

}  // namespace cli
