// Windows: rectangles of the screen with an optional border. A window keeps what was under it
// from its first goto until it is deleted, so a pop-up style window leaves no trace.
#include <algorithm>
#include <vector>

#include "ui/kit.h"
#include "ui/kit_internal.h"

int w_trow = 0;
int w_lcol = 0;
int w_brow = v_rows - 1;
int w_rcol = v_cols - 1;

namespace {

using ui::Cell;
using ui::Screen;
using ui::kit::Rect;

struct Window {
    bool used = false;
    Rect frame{};
    int rules = 0;
    int attr = 0x07;
    bool shown = false;  // drawn at least once; `under` holds the screen below it
    std::vector<Cell> under;
    int previous = 0;  // the window that was current when this one was first shown
};

constexpr int max_windows = 32;
Window windows[max_windows];
int current = 0;
int default_rules = 0;

// vWindowSave/vWindowRest nest: the program may save the screen, open a pop-up that saves it
// again, and restore both in turn.
struct Saved {
    Screen screen;
};
constexpr size_t save_depth = 8;
std::vector<Saved> saved;

bool valid(int w) { return w >= 0 && w < max_windows && windows[w].used; }

void make_current(int w)
{
    current = w;
    const Rect& f = windows[w].frame;
    w_trow = f.top;
    w_lcol = f.left;
    w_brow = f.bottom;
    w_rcol = f.right;
}

}  // namespace

namespace ui::kit {

Rect current_frame() { return windows[current].frame; }

Rect current_interior()
{
    Rect r = windows[current].frame;
    if (windows[current].rules != 0) {
        ++r.top;
        ++r.left;
        --r.bottom;
        --r.right;
    }
    return r;
}

int current_attr() { return windows[current].attr; }

void reset_windows()
{
    for (Window& w : windows)
        w = Window{};
    windows[0].used = true;
    windows[0].shown = true;
    windows[0].frame = Rect{0, 0, v_rows - 1, v_cols - 1};
    windows[0].attr = v_normal;
    default_rules = 0;
    saved.clear();
    make_current(0);
}

void draw_border(Rect r, int rules, int attr)
{
    if (r.bottom <= r.top || r.right <= r.left)
        return;
    // Double line for 0x8A, a single line for any other rule set.
    bool dbl = rules == double_rules;
    int tl = dbl ? 0xC9 : 0xDA, tr = dbl ? 0xBB : 0xBF, bl = dbl ? 0xC8 : 0xC0;
    int br = dbl ? 0xBC : 0xD9, h = dbl ? 0xCD : 0xC4, v = dbl ? 0xBA : 0xB3;
    for (int col = r.left + 1; col < r.right; ++col) {
        set_cell(r.top, col, h, attr);
        set_cell(r.bottom, col, h, attr);
    }
    for (int row = r.top + 1; row < r.bottom; ++row) {
        set_cell(row, r.left, v, attr);
        set_cell(row, r.right, v, attr);
    }
    set_cell(r.top, r.left, tl, attr);
    set_cell(r.top, r.right, tr, attr);
    set_cell(r.bottom, r.left, bl, attr);
    set_cell(r.bottom, r.right, br, attr);
}

}  // namespace ui::kit

using namespace ui::kit;

void vWindowSetDefaults(int rules) { default_rules = rules; }

int vWindowAdd(int top, int left, int bottom, int right)
{
    if (top < 0 || left < 0 || bottom >= v_rows || right >= v_cols)
        return 0;
    if (top > bottom || left > right)
        return 0;
    for (int w = 1; w < max_windows; ++w) {
        if (windows[w].used)
            continue;
        windows[w] = Window{};
        windows[w].used = true;
        windows[w].frame = Rect{top, left, bottom, right};
        windows[w].rules = default_rules;
        windows[w].attr = v_normal;
        return w;
    }
    return 0;
}

void vWindowSetRules(int w, int rules)
{
    if (w > 0 && valid(w))
        windows[w].rules = rules;
}

void vWindowSetAttr(int w, int attr)
{
    if (valid(w))
        windows[w].attr = attr & 0xFF;
}

// Window 0 is the program's whole screen: going back to it changes nothing on it.
void vWindowGoto(int w)
{
    if (!valid(w))
        return;
    if (w == 0) {
        make_current(0);
        return;
    }
    Window& win = windows[w];
    if (!win.shown) {
        win.under = save_rect(win.frame);
        win.shown = true;
        win.previous = current;
    }
    make_current(w);
    if (win.rules != 0)
        draw_border(win.frame, win.rules, win.attr);
    vClear();
}

void vWindowDelete(int w)
{
    if (w <= 0 || !valid(w))
        return;
    Window& win = windows[w];
    if (win.shown)
        restore_rect(win.frame, win.under);
    int back = win.previous;
    win = Window{};
    if (current == w)
        make_current(valid(back) ? back : 0);
    changed();
}

// Any window number keeps the whole screen with its cursor.
void vWindowSave(int)
{
    if (saved.size() == save_depth)
        saved.erase(saved.begin());
    saved.push_back(Saved{screen});
}

void vWindowRest(int)
{
    if (saved.empty())
        return;
    screen = saved.back().screen;
    saved.pop_back();
    v_real_row = screen.cursor_row;
    v_real_col = screen.cursor_col;
    changed();
}
