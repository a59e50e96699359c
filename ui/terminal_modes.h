// The terminal's line modes while the program has the screen.
#pragma once

#include <termios.h>

namespace ui {

// From the modes the user had: no line editing, echo, signal keys, flow control or input
// translation, so that every key (Ctrl-C, Ctrl-S, Enter as CR) reaches the program as sent,
// eight bits a byte, each byte as soon as it comes. Output is left as it was.
termios program_modes(const termios& shell);

}  // namespace ui
