// The ncurses backend: the 25 x 80 screen on a real terminal (xterm, tmux, the Linux console).
#pragma once

#include <memory>

#include "ui/backend.h"

namespace ui {

// Returns null (with a message on standard error) when the terminal cannot be used.
std::unique_ptr<Backend> make_terminal_backend();

}  // namespace ui
