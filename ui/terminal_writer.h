// The one way bytes reach the terminal while the program has it: the screen's changes, the
// switches of the terminal's modes and the bell all go out here.
#pragma once

#include <string>

namespace ui {

void write_to_terminal(const std::string& bytes);

}  // namespace ui
