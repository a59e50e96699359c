/*
 * Loads the engine before opening the output, whose rate follows the engine's, then hands both to
 * the instrument as one player.
 */
#include "instrument/instrument_sound.h"

#include <cstdlib>

#include "instrument/audio_output.h"
#include "instrument/hexter_engine.h"

namespace instrument {

std::string give_instrument_sound(VirtualInstrument& inst)
{
    const char* value = std::getenv("KELVO_AUDIO");
    std::string setting = value != nullptr ? value : "";
    // An instrument with no voice an engine knows stays silent, and says nothing.
    if (setting == "none" || !inst.holds_dx7_voice())
        return {};
    std::string error;
    std::unique_ptr<HexterEngine> engine = HexterEngine::load(HexterEngine::default_rate, error);
    if (!engine)
        return error + " KELVO_AUDIO=none plays without sound and without this message.";
    AudioChoice choice = open_audio_output(setting, engine->sample_rate());
    // The error is returned whether or not an output opened; without one the engine is destroyed
    // on return and the instrument gets no player.
    if (choice.output)
        inst.attach_sound(
            std::make_unique<SoundPlayer>(std::move(engine), std::move(choice.output)));
    return choice.error;
}

}  // namespace instrument
