// The terminal backend: the 25 x 80 screen on a real terminal (xterm, tmux, the Linux console).
#pragma once

#include <memory>

#include "ui/backend.h"

namespace ui {

// Returns null (with a message on standard error) when the terminal cannot be used.
std::unique_ptr<Backend> make_terminal_backend();

// Every byte the backend writes to the terminal is written to `fd` as well (-1: to nothing
// else), so that a test or a benchmark can set what the terminal got against it.
void copy_terminal_output_to(int fd);

}  // namespace ui
