// The terminal beneath the terminal backend: giving it back on every way out of the program,
// and reading one key while the program is out of full-screen mode.
#pragma once

#include "ui/backend.h"

namespace ui {

// The backend whose terminal is restored on exit and on fatal signals (null: none).
void watch_terminal(Backend* backend);
void restore_watched_terminal();
// Installs the exit and signal handlers once, keeping the terminal's line modes as they are
// now for a signal to put back.
void install_terminal_restore();
// Whether the full screen is up (raw mode, the alternate screen, maybe mouse reports), so
// that a signal must undo it.
void note_screen_taken(bool taken);
// One key from standard input in non-canonical mode without echo; the rest of an escape
// sequence is swallowed. 27 when standard input is not a terminal.
int read_key_no_echo();

}  // namespace ui
