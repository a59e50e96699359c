// A question: text lines and a row of buttons. A button's hot key (its first capital letter or
// digit) answers at once; otherwise the highlight moves and Enter answers.
#include <algorithm>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"

using namespace ui::kit;

namespace {

// Measures the text and the buttons, opens a pop-up wide enough for both, then redraws the buttons
// and reads input until there is an answer. The answer is the button's number counted from 1, or 0
// for Esc. Opening the pop-up starts the capture of clicks and closing it ends that, so every way
// out of the loop leads to popup_close.
constexpr size_t max_buttons = 10;
constexpr int button_gap = 2;

}  // namespace

int vPopMsgButtons(int row, int col, const char* text, const char* const* buttons, int first)
{
    std::vector<std::string> lines = lines_of(text);
    // Four rows go to the two borders, a blank row and the buttons, so 21 text lines fill the 25
    // rows exactly.
    if (lines.size() > static_cast<size_t>(v_rows - 4))
        lines.resize(v_rows - 4);
    std::vector<const char*> names = list_of(buttons, max_buttons);
    int n = static_cast<int>(names.size());

    // Buttons are drawn " name " with a gap between them.
    std::vector<int> widths;
    int row_width = 0;
    for (const char* b : names) {
        widths.push_back(std::min(text_width(b), 20) + 2);
        // The first button adds no gap: "Yes" and "No" take 5 + 2 + 4 = 11 columns.
        row_width += widths.back() + (widths.size() > 1 ? button_gap : 0);
    }
    int inner = std::min(row_width, v_cols - 4);
    for (const std::string& s : lines)
        inner = std::max(inner, text_width(s.c_str()));
    int height = static_cast<int>(lines.size()) + 4;
    Popup p = popup_open(row, col, height, inner + 4, nullptr);
    const Palette& pal = palette();
    for (size_t i = 0; i < lines.size(); ++i)
        put_text(p.frame.top + 1 + static_cast<int>(i), p.frame.left + 2, p.frame.right - 2,
                 pal.text, lines[i].c_str());

    int button_row = p.frame.bottom - 1;
    int width = p.frame.right - p.frame.left + 1;
    // For that row of 11 in a box 15 wide, the buttons start 2 and 9 columns from the left edge.
    // The minimum of 2 keeps a row too wide for the box off the left border.
    int start = p.frame.left + std::max(2, (width - row_width) / 2);
    std::vector<int> at;
    for (int i = 0, c = start; i < n; ++i) {
        at.push_back(c);
        c += widths[i] + button_gap;
    }

    int sel = (first >= 1 && first <= n) ? first - 1 : 0;
    int result = -1;
    while (result < 0) {
        for (int i = 0; i < n; ++i) {
            int attr = i == sel ? pal.highlight : pal.text;
            std::string label = " " + std::string(names[i], widths[i] - 2) + " ";
            // Clipping one column before the frame's edge leaves the right border whole.
            put_text(button_row, at[i], p.frame.right - 1, attr, label.c_str());
        }
        changed();
        Input in = read_input();
        if (in.click) {
            // A click on a gap, the text or anywhere outside the buttons leaves the question open.
            for (int i = 0; i < n; ++i)
                if (in.row == button_row && in.col >= at[i] && in.col < at[i] + widths[i])
                    result = i + 1;
            continue;
        }
        int k = in.code;
        if (k == key::esc) {
            result = 0;
        } else if (k == key::enter) {
            // Without buttons Enter answers 0, so a plain text can still be dismissed.
            result = n > 0 ? sel + 1 : 0;
        } else if (n > 0 && (k == key::left || k == key::shift_tab)) {
            sel = (sel + n - 1) % n;
        } else if (n > 0 && (k == key::right || k == key::tab)) {
            sel = (sel + 1) % n;
        } else {
            // The loop stops at the first match, so the leftmost of two buttons with the same hot
            // key answers.
            for (int i = 0; i < n && result < 0; ++i)
                if (is_hot_key(k, hot_key_of(names[i])))
                    result = i + 1;
        }
    }
    popup_close(p);
    return result;
}
