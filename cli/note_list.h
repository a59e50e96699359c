// The notes `kelvo play --notes` takes: a comma-separated list of NAME:LENGTH, where NAME is a
// note (C4 is middle C, key 60; a sharp or flat after the letter: F#3, Bb2; octaves -1 to 9),
// several joined with + for a chord (C4+E4+G4), or r for a rest; LENGTH is a share of a whole
// note (1/4, 3/8, 1, 2), at 120 beats a minute, so a quarter lasts half a second. Each note is
// held for its length less a sixteenth of it, so repeated notes are heard apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

struct TimedNote {
    uint64_t on_us;
    uint64_t off_us;
    uint8_t key;
};

// False, with what is wrong with which word in `error`, when `text` is no such list.
bool parse_note_list(const std::string& text, std::vector<TimedNote>& notes, std::string& error);

}  // namespace cli
