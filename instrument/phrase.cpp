#include "instrument/phrase.h"

#include "protocol/midi_bytes.h"

namespace instrument {

// Eighth notes at 120 beats a minute on channel 1, each released a little before the next, most
// with a note on of velocity 0 so that the sender's running status carries them; one with a
// note off of its own, which breaks the run. It ends with all notes off after two seconds.
const PhraseEvent phrase[] = {
    {10, {midi::program_change, 0x04, 0}, 2},  // program 5
    {10, {midi::note_on, 0x3C, 0x64}, 3},      // C4
    {230, {midi::note_on, 0x3C, 0x00}, 3},
    {260, {midi::note_on, 0x3E, 0x60}, 3},  // D4
    {480, {midi::note_on, 0x3E, 0x00}, 3},
    {510, {midi::note_on, 0x40, 0x5C}, 3},  // E4
    {730, {midi::note_off, 0x40, 0x40}, 3},
    {760, {midi::note_on, 0x41, 0x68}, 3},  // F4, bent up and back
    {880, {midi::pitch_bend, 0x00, 0x50}, 3},
    {940, {midi::pitch_bend, 0x00, 0x60}, 3},
    {1000, {midi::pitch_bend, 0x00, 0x40}, 3},
    {1230, {midi::note_on, 0x41, 0x00}, 3},
    {1260, {midi::note_on, 0x43, 0x70}, 3},  // G4 with E4 under it
    {1262, {midi::note_on, 0x40, 0x50}, 3},
    {1730, {midi::note_on, 0x43, 0x00}, 3},
    {1731, {midi::note_on, 0x40, 0x00}, 3},
    {1760, {midi::note_on, 0x48, 0x64}, 3},  // C5
    {1980, {midi::note_on, 0x48, 0x00}, 3},
    {2000, {midi::control_change, midi::all_notes_off, 0x00}, 3},  // all notes off
};

const size_t phrase_length = sizeof phrase / sizeof phrase[0];

}  // namespace instrument
