// The terminal beneath the ncurses backend: giving it back on every way out of the program,
// and reading one key while the program is out of full-screen mode.
#pragma once

#include "ui/backend.h"

namespace ui {

// The backend whose terminal is restored on exit and on fatal signals (null: none).
void watch_terminal(Backend* backend);
void restore_watched_terminal();
// Installs the exit and signal handlers once.
void install_terminal_restore();
// Whether the terminal database describes the terminal that TERM names.
bool terminal_described();
// One key from standard input in non-canonical mode without echo; the rest of an escape
// sequence is swallowed. 27 when standard input is not a terminal.
int read_key_no_echo();

}  // namespace ui
