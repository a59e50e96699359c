// Turning what a terminal sends into the kit's key codes. ncurses decodes the sequences its
// terminal description knows into its own key codes; anything else reaches us as raw bytes.
// Both are handled here, as a pure function, so that xterm, tmux and the Linux console can be
// tested without a terminal.
#pragma once

#include <cstddef>
#include <vector>

namespace ui {

// `input` is one burst as getch() gave it: bytes 0..255 and ncurses KEY_ codes. ncurses has
// already waited the escape delay, so an Esc at the end of the burst is the Esc key, and Esc
// followed by a letter is that letter with Alt. Bytes that form UTF-8 characters become their
// code page 437 character (dropped when the code page has none). On the Linux console,
// ncurses' F13..F20 are Shift-F3..Shift-F10, as its keymap sends them. That keymap also
// sends Shift-F1 and Shift-F2 as F11 and F12, which cannot be told apart from those keys;
// they are taken as F11 and F12. Alt with a function key switches consoles there and never
// reaches a program.
std::vector<int> decode_keys(const std::vector<int>& input, bool linux_console);

// How many elements at the end of `input` are a key sequence or a UTF-8 character that has
// not arrived whole: a slow link can split what the terminal sent in one piece, and the rest
// follows later. 0 when the burst ends complete. A lone Esc at the end is complete (ncurses
// has waited the escape delay for it), and so is Esc O, which is Alt-O.
size_t unfinished_tail(const std::vector<int>& input);

// ncurses gives keys with modifiers that the terminal description names beyond the standard
// set (kLFT5, kUP3, kDC2, ...) codes of their own; this maps such a name to the kit's code,
// 0 for a name it does not know.
int key_from_extended_name(const char* name);

}  // namespace ui
