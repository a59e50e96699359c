// The PC's scan codes of the keys with modifiers, as both the terminal's sequences and the
// names its description gives its keys come to them: F1..F10 59..68, Shift 84..93, Ctrl
// 94..103, Alt 104..113; F11/F12 133/134, with Shift 135/136, Ctrl 137/138, Alt 139/140.
#pragma once

namespace ui::key_codes {

struct Mods {
    bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
Mods mods_of(int param);
// F1..F12 with modifiers; 0 for any other number.
int function_key(int n, Mods m);

enum Nav { up, down, left, right, home, end, page_up, page_down, insert, del };
// Shift with a cursor key gives the plain key, as on the PC.
int nav_key(Nav k, Mods m);

}  // namespace ui::key_codes
