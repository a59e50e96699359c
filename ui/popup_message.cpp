// Message pop-ups: lines of text in a centred box, until the user answers with Enter or Esc
// (or clicks).
#include <algorithm>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"

using namespace ui::kit;

namespace {

void show_lines(int row, int col, const std::vector<std::string>& lines)
{
    int width = 0;
    for (const std::string& s : lines)
        width = std::max(width, text_width(s.c_str()));
    int height = std::min(static_cast<int>(lines.size()), v_rows - 2) + 2;
    Popup p = popup_open(row, col, height, width + 4, nullptr);
    for (int i = 0; i + 2 < height; ++i)
        put_text(p.frame.top + 1 + i, p.frame.left + 2, p.frame.right - 2, palette().text,
                 lines[i].c_str());
    changed();
    for (;;) {
        Input in = read_input();
        if (in.click || in.code == key::enter || in.code == key::esc)
            break;
    }
    popup_close(p);
}

}  // namespace

// A message may hold several lines, split at '\n'.
void vPopMsg(int row, int col, const char* text) { show_lines(row, col, lines_of(text)); }

// `height` limits the lines shown; 0 shows them all.
void vPopMsgN(int row, int col, int height, const char* const* text)
{
    std::vector<std::string> lines;
    for (const char* s : list_of(text, v_rows - 2))
        lines.emplace_back(s);
    if (height > 0 && lines.size() > static_cast<size_t>(height))
        lines.resize(height);
    if (lines.empty())
        lines.emplace_back();
    show_lines(row, col, lines);
}
