#include "instrument/far_end.h"

#include <cstdlib>

#include "instrument/raw_port.h"
#include "instrument/virtual_instrument.h"

namespace instrument {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

FarEnd choose_far_end()
{
    FarEnd end;
    std::string midi = environment("KELVO_MIDI");
    if (midi == "none") {
        end.card_present = false;
        return end;
    }
    if (midi.empty() || midi == "virtual") {
        std::string setting = environment("KELVO_INSTRUMENT_DIR");
        std::string directory = setting.empty() ? std::string(".") : setting;
        auto instrument = std::make_unique<VirtualInstrument>(directory);
        // Without its directory the instrument still plays its phrase, but knows no template.
        if (!instrument->directory_read())
            end.error = "The virtual instrument cannot read its templates in " + directory + ".";
        end.port = std::move(instrument);
        return end;
    }
    std::string error;
    end.port = RawPort::open(midi, error);
    end.error = error;
    return end;
}

}  // namespace instrument
