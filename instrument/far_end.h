// What the environment puts at the far end of the card's cable: KELVO_MIDI unset or "virtual"
// the virtual instrument (its templates from KELVO_INSTRUMENT_DIR, else those of the working
// directory and then the shipped templates' folder), "none" no card at all, anything else the
// path of a real MIDI port.
#pragma once

#include <memory>
#include <string>

#include "card/midi_port.h"

namespace instrument {

struct FarEnd {
    bool card_present = true;
    std::unique_ptr<card::MidiPort> port;  // null: the card's cable goes nowhere
    std::string error;                     // lines for standard error, empty when all is well
    // KELVO_MIDI names a port that cannot be opened (error says why): a transfer through the
    // card has nothing to go to.
    bool port_missing = false;
};

// `with_sound`: the virtual instrument sounds its DX7 voices as KELVO_AUDIO says (the editor);
// without it, it stays silent (the command line's transfers play no notes).
FarEnd choose_far_end(bool with_sound = false);

}  // namespace instrument
