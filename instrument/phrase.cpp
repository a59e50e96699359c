#include "instrument/phrase.h"

namespace instrument {

// Eighth notes at 120 beats a minute on channel 1, each released a little before the next, most
// with a note on of velocity 0 so that the sender's running status carries them; one with a
// note off of its own, which breaks the run. It ends with all notes off after two seconds.
const PhraseEvent phrase[] = {
    {10, {0xC0, 0x04, 0}, 2},       // program 5
    {10, {0x90, 0x3C, 0x64}, 3},    // C4
    {230, {0x90, 0x3C, 0x00}, 3},
    {260, {0x90, 0x3E, 0x60}, 3},   // D4
    {480, {0x90, 0x3E, 0x00}, 3},
    {510, {0x90, 0x40, 0x5C}, 3},   // E4
    {730, {0x80, 0x40, 0x40}, 3},
    {760, {0x90, 0x41, 0x68}, 3},   // F4, bent up and back
    {880, {0xE0, 0x00, 0x50}, 3},
    {940, {0xE0, 0x00, 0x60}, 3},
    {1000, {0xE0, 0x00, 0x40}, 3},
    {1230, {0x90, 0x41, 0x00}, 3},
    {1260, {0x90, 0x43, 0x70}, 3},  // G4 with E4 under it
    {1262, {0x90, 0x40, 0x50}, 3},
    {1730, {0x90, 0x43, 0x00}, 3},
    {1731, {0x90, 0x40, 0x00}, 3},
    {1760, {0x90, 0x48, 0x64}, 3},  // C5
    {1980, {0x90, 0x48, 0x00}, 3},
    {2000, {0xB0, 0x7B, 0x00}, 3},  // all notes off
};

const size_t phrase_length = sizeof phrase / sizeof phrase[0];

}  // namespace instrument
