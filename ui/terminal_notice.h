// The notice a terminal smaller than the screen gets instead of a garbled screen.
#pragma once

#include <string>
#include <vector>

namespace ui {

// The notice for a terminal of `cols` x `rows`, broken into lines of at most `cols` columns
// between its phrases, and between words only where a phrase alone is wider than that.
std::vector<std::string> too_small_notice(int cols, int rows);

}  // namespace ui
