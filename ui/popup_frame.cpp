// What every pop-up shares: its colours, its place on the screen and the screen under it.
#include <algorithm>
#include <cstring>
#include <string>

#include "ui/kit.h"
#include "ui/kit_internal.h"

namespace {

using ui::kit::Palette;

// Colour: white on blue boxes with a black-on-grey bar; monochrome: plain, bright and reverse.
constexpr Palette colour{0x1F, 0x1F, 0x17, 0x1E, 0x70, 0x1E, 0x70, 0x2F};
constexpr Palette mono{0x07, 0x0F, 0x07, 0x0F, 0x70, 0x0F, 0x70, 0x0F};
// Colour applies until choose_palette is called.
Palette current_palette = colour;

// The widest text a pop-up line can hold inside its border and margins.
constexpr int max_text = v_cols - 4;

}  // namespace

namespace ui::kit {

// The reference is to the palette in use, so one that is kept shows the new colours after
// choose_palette.
const Palette& palette() { return current_palette; }

void choose_palette(int display_class) { current_palette = display_class != 0 ? colour : mono; }

Rect popup_place(int row, int col, int height, int width)
{
    // The size is limited first, so that the positions below cannot become negative. A height of 6
    // centred gives rows 9 to 14; asked at row 22 it moves up to row 19.
    height = std::clamp(height, 2, v_rows);
    width = std::clamp(width, 2, v_cols);
    int top = row < 0 ? (v_rows - height) / 2 : std::min(row, v_rows - height);
    int left = col < 0 ? (v_cols - width) / 2 : std::min(col, v_cols - width);
    return Rect{top, left, top + height - 1, left + width - 1};
}

Popup popup_open(int row, int col, int height, int width, const char* title)
{
    Popup p;
    p.frame = popup_place(row, col, height, width);
    const int top = p.frame.top, left = p.frame.left;
    // The frame may be narrower than asked for, and the title must be centred in the real width.
    width = p.frame.right - p.frame.left + 1;
    // The cells and the cursor state have to be taken before anything below changes them.
    p.under = save_rect(p.frame);
    p.cursor_row = v_real_row;
    p.cursor_col = v_real_col;
    p.cursor_visible = screen.cursor_visible;
    screen.cursor_visible = false;

    const Palette& pal = palette();
    fill(p.frame, ' ', pal.box);
    draw_border(p.frame, double_rules, pal.box);
    if (title != nullptr && title[0] != '\0') {
        // The title gets a blank on each side: "Files" in a box 20 wide has blanks at offsets 6
        // and 12 and its letters between them. A box under 4 columns makes the room negative,
        // which is why the length is raised to 0 before it becomes a size.
        int room = width - 4;
        int len = std::min(text_width(title), room);
        int at = left + (width - len - 2) / 2;
        set_cell(top, at, ' ', pal.title);
        std::string shown(title, static_cast<size_t>(std::max(len, 0)));
        put_text(top, at + 1, at + len, pal.title, shown.c_str());
        set_cell(top, at + len + 1, ' ', pal.title);
    }
    capture_clicks(true);
    changed();
    return p;
}

// Pop-ups that overlap must be closed in the reverse order of opening, since each one puts back
// the cells it found.
void popup_close(const Popup& p)
{
    capture_clicks(false);
    restore_rect(p.frame, p.under);
    screen.cursor_visible = p.cursor_visible;
    set_cursor(p.cursor_row, p.cursor_col);
    changed();
}

int text_width(const char* text)
{
    if (text == nullptr)
        return 0;
    // Counting stops at the 76 columns a line can hold, so layouts built on this width stay within
    // the screen.
    return static_cast<int>(strnlen(text, max_text));
}

std::vector<const char*> list_of(const char* const* names, size_t limit)
{
    std::vector<const char*> out;
    if (names == nullptr)
        return out;
    for (size_t i = 0; i < limit && names[i] != nullptr; ++i)
        out.push_back(names[i]);
    return out;
}

std::vector<std::string> lines_of(const char* text)
{
    // There is one line from the start, and each '\n' begins another, so "a\n" gives "a" and an
    // empty line.
    std::vector<std::string> lines(1);
    for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
        if (*c == '\n')
            lines.emplace_back();
        else
            lines.back() += *c;
    }
    return lines;
}

int hot_key_of(const char* text)
{
    if (text == nullptr)
        return 0;
    for (int i = 0; i < max_text && text[i] != '\0'; ++i) {
        char c = text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return c;
    }
    return 0;
}

bool is_hot_key(int key, int hot)
{
    // Without this test a key code of 0 would match an entry that has no hot key.
    if (hot == 0)
        return false;
    // Only the key is folded, as hot_key_of yields capitals and digits: 'q' becomes 'Q' and digits
    // pass unchanged.
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    return key == hot;
}

}  // namespace ui::kit
