// The emulated PC's MIDI card and what is at the far end of its cable, as the environment
// chooses them (KELVO_MIDI, KELVO_CARD_IRQ): the editor and the command line's transfers use
// the same.
#pragma once

// Puts the card on the bus, cabled to the far end; a far end that cannot be had is told on
// standard error. The card stays until the program ends, and the driver is closed at exit
// however the program ends.
void attach_machine();

// Closes the driver if recording or playback left it open.
void close_card();
