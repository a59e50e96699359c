// What the kit's own files share: the cell array, the windows' areas, the input queue and the
// pop-up frame. Nothing outside ui/ includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui::kit {

// A rectangle of absolute screen cells, corners included. Empty when top > bottom or
// left > right.
struct Rect {
    int top, left, bottom, right;
};

extern Screen screen;
extern Backend* backend;

// Cells. Every write goes through set_cell, which drops anything off the 25 x 80 array.
bool on_screen(int row, int col);
Rect clip_to_screen(Rect r);
void set_cell(int row, int col, int ch, int attr);
void fill(Rect r, int ch, int attr);
// Writes text from (row, col) up to column `right` at most; returns the cells written.
int put_text(int row, int col, int right, int attr, const char* text);
std::vector<Cell> save_rect(Rect r);
void restore_rect(Rect r, const std::vector<Cell>& cells);
void set_cursor(int row, int col);  // absolute, kept on the screen
void changed();                     // the screen or cursor changed: the backend may look
void show();                        // make the display match now

// Windows.
Rect current_frame();
Rect current_interior();
int current_attr();  // the current window's attribute for its border and blanks
void reset_windows();

// Input. A left click is normally answered by the mouse zones; while a pop-up or the menu bar
// is open it is handed to that pop-up instead, as an Input with `click` set.
struct Input {
    int code = 0;
    bool click = false;
    int row = 0;
    int col = 0;
};
Input read_input();
void capture_clicks(bool on);
void queue_key(int code);
void reset_input();

// Mouse zones.
void zone_click(int row, int col);
void reset_zones();

// The look of pop-ups and menus, by display class.
struct Palette {
    uint8_t box;   // frame and blank inside
    uint8_t text;  // selectable entries and message text
    uint8_t dim;   // entries that cannot be chosen
    uint8_t title;
    uint8_t highlight;  // the highlighted entry or button
    uint8_t hot;        // the hot letter of an entry
    uint8_t field;      // an entry field
    uint8_t selection;  // pre-filled text in an entry field, replaced by the first key
};
const Palette& palette();
void choose_palette(int display_class);

// A pop-up box: placed (centred for negative row or column), kept fully on the screen, drawn
// with a double border and cleared; closing restores what was under it and the cursor.
struct Popup {
    Rect frame{};
    std::vector<Cell> under;
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = false;
};
Popup popup_open(int row, int col, int height, int width, const char* title);
// The frame popup_open gives a box of that size asked at (row, col).
Rect popup_place(int row, int col, int height, int width);
void popup_close(const Popup& popup);
void draw_border(Rect r, int rules, int attr);
bool inside(Rect r, int row, int col);

// Texts of pop-ups, clipped to what a screen line can hold.
int text_width(const char* text);
std::vector<const char*> list_of(const char* const* names, size_t limit);
// A message text as its lines, split at '\n'; a null text is one empty line.
std::vector<std::string> lines_of(const char* text);
// The hot key of a text: its first capital letter or digit, 0 when it has none.
int hot_key_of(const char* text);
bool is_hot_key(int key, int hot);  // letters case-insensitively

constexpr int double_rules = 0x8A;

// Window-relative offsets beyond any screen are cut down first, so that adding the window's
// corner cannot overflow.
inline int tame(int v) { return v < -1000 ? -1000 : (v > 1000 ? 1000 : v); }

}  // namespace ui::kit
