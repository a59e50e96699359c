// What the terminal database says of the terminal that TERM names, as far as the backend
// needs it: the strings that switch its modes, written by the backend's own writer, what it
// can show, and the sequences its keys send.
#pragma once

#include <string>

#include "ui/terminal_keys.h"

namespace ui {

struct TerminalDescription {
    int colours = 0;          // 0 where it has no colours, or none it can set
    bool repeat = false;      // it repeats the last character (ECMA-48's REP)
    bool erase_line = false;  // CSI K erases to the line's end in the background colour
    bool wraps_at_margin = false;
    bool delayed_wrap = false;  // the cursor waits at the last column instead of wrapping
    int height = 0, width = 0;  // its size where the terminal itself does not tell; 0: none
    std::string enter_screen, leave_screen;  // the full-screen mode (the alternate screen)
    std::string keypad_on, keypad_off;       // keys sending the sequences of `keys`
    std::string mouse_on, mouse_off;         // press and release reports
    KeyTable keys;
};

// Whether the terminal database describes the terminal that TERM names, and that terminal
// positions its cursor with ECMA-48's sequence, as the screen is written.
bool terminal_usable();
// The description of the terminal that TERM names; a plain one where the database has none.
TerminalDescription describe_terminal(bool linux_console);
// A capability's string as it is sent: the delays (\$<5>) that the database writes into some
// strings are for terminals on slow lines with no flow control, and are left out.
std::string without_delays(const char* capability);

}  // namespace ui
