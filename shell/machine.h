// The emulated PC's MIDI card and what is at the far end of its cable, as the environment
// chooses them (KELVO_MIDI, KELVO_CARD_IRQ): the editor and the command line's transfers use
// the same.
#pragma once

#include <string>

// What attaching the machine found to tell the user.
struct machine_report {
    std::string told;           // one line a finding, empty when all is well
    bool port_missing = false;  // KELVO_MIDI names a port that cannot be opened
};

// Puts the card on the bus, cabled to the far end; a far end that cannot be had leaves the
// card cabled to nothing, and is in the report. The card stays until the program ends, and the
// driver is closed at exit however the program ends. `with_sound`: the built-in instrument
// sounds what it plays (the editor's recording and playback).
machine_report attach_machine(bool with_sound = false);

// Closes the driver if recording or playback left it open.
void close_card();
