// Turning what a terminal sends into the kit's input: its keys' escape sequences into the
// kit's key codes, its mouse reports into clicks. This is the one decoder of the terminal's
// input; the bytes come from the terminal as they are. Pure functions, so that xterm, tmux
// and the Linux console can be tested without a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui {

// A key the terminal's description names with the sequence it sends, for keys whose sequence
// the built-in forms below do not tell (rxvt's Shift-arrows, a terminal of its own kind).
struct KeySequence {
    std::string bytes;  // begins with Esc
    int key = 0;        // the kit's key code
};
using KeyTable = std::vector<KeySequence>;

// `input` is one burst of the terminal's bytes, whole: what is held back for its rest (see
// unfinished_tail) has had its time. An Esc at the end is the Esc key, and Esc followed by a
// letter is that letter with Alt. Bytes that form UTF-8 characters become their code page 437
// character (dropped when the code page has none). Mouse reports, X10 (Esc [ M b x y) and SGR
// (Esc [ < b ; x ; y M), give a left or right click at their 0-based cell for a press of that
// button; releases, motion, the wheel and the middle button give nothing. The Linux console's
// and rxvt's Esc [ 25 ~ .. Esc [ 34 ~ (their F13..F20) are Shift-F3..Shift-F10. A sequence of
// `table` is its key where the built-in forms make no key of it.
std::vector<InputEvent> decode_input(const std::string& input, const KeyTable& table);
// The keys alone of decode_input, with no table.
std::vector<int> decode_keys(const std::string& input);

// What is at the end of a burst that may still be waiting for more, since a slow link can
// split what the terminal sent in one piece. An Esc alone (or Esc O, which is Alt-O or the
// start of a key) is the Esc key, or Alt with a key, unless more comes within the escape
// delay; the start of a longer sequence or of a UTF-8 character waits longer for its rest.
struct Unfinished {
    size_t length = 0;  // elements at the end; 0 when the burst ends complete
    bool escape_only = false;
};
Unfinished unfinished_tail(const std::string& input);

// The kit's key for a key capability of the terminal's description (kf1..kf63, kcuu1, kLFT5
// and the others), 0 for a name it does not know. The description numbers function keys with
// modifiers past F12: xterm 12 a modifier (Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift), the
// Linux console F13..F20 for Shift-F3..Shift-F10, as its keymap sends them. That keymap also
// sends Shift-F1 and Shift-F2 as F11 and F12, which cannot be told apart from those keys; they
// are taken as F11 and F12. Alt with a function key switches consoles there and never reaches
// a program.
int key_of_capability(const char* name, bool linux_console);
// Of the extended names alone (kLFT5, kUP3, kDC2, ...); 0 for any other name.
int key_from_extended_name(const char* name);
// Every capability name key_of_capability knows, for reading a description's keys.
std::vector<std::string> key_capability_names();

}  // namespace ui
