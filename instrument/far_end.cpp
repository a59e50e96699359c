#include "instrument/far_end.h"

#include <cstdlib>
#include <vector>

#include "instrument/instrument_sound.h"
#include "instrument/raw_port.h"
#include "instrument/virtual_instrument.h"
#include "template/template_folder.h"

namespace instrument {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

FarEnd choose_far_end(bool with_sound)
{
    FarEnd end;
    std::string midi = environment("KELVO_MIDI");
    if (midi == "none") {
        end.card_present = false;
        return end;
    }
    if (midi.empty() || midi == "virtual") {
        // The instrument knows the templates the editor finds: those of the working folder,
        // then the shipped ones, unless a directory of its own is named.
        std::string setting = environment("KELVO_INSTRUMENT_DIR");
        std::vector<std::string> directories{setting.empty() ? std::string(".") : setting};
        if (setting.empty() && !shipped_templates_folder().empty())
            directories.push_back(shipped_templates_folder());
        auto instrument = std::make_unique<VirtualInstrument>(directories);
        // Without its directory the instrument still plays its phrase, but knows no template.
        if (!instrument->directory_read()) {
            std::string where;
            for (const std::string& d : directories)
                where += (where.empty() ? "" : " or ") + d;
            end.error = "The virtual instrument cannot read its templates in " + where + ".";
        }
        if (with_sound) {
            std::string told = give_instrument_sound(*instrument);
            if (!told.empty())
                end.error += (end.error.empty() ? "" : "\n") + told;
        }
        end.port = std::move(instrument);
        return end;
    }
    std::string error;
    std::unique_ptr<RawPort> port = RawPort::open(midi, error);
    end.port_missing = port == nullptr;
    if (port && !port->writable())
        error = "Nobody reads the FIFO " + midi + ": the card's MIDI OUT goes nowhere.";
    end.port = std::move(port);
    end.error = error;
    return end;
}

}  // namespace instrument
