// The kit's cell array, its backend and the cursor: the one place every write reaches the
// screen, so that no row, column or length a caller hands in can land outside the array.
#include <algorithm>
#include <cstring>

#include "ui/backend.h"
#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"

int v_display_class = 1;
int v_normal = 0x07;
int v_real_row = 0;
int v_real_col = 0;
const int v_std_esc[] = {key::esc, 0};

namespace ui::kit {

Screen screen{};
// May be null: cells and cursor are still kept up to date, but nothing is displayed.
Backend* backend = nullptr;

namespace {
bool dirty = true;  // the screen changed since it was last shown
}  // namespace

bool on_screen(int row, int col) { return row >= 0 && row < v_rows && col >= 0 && col < v_cols; }

// A rectangle wholly off the screen comes out empty: columns -5 to -1 become 0 to -1, so loops
// over it do nothing.
Rect clip_to_screen(Rect r)
{
    r.top = std::max(r.top, 0);
    r.left = std::max(r.left, 0);
    r.bottom = std::min(r.bottom, v_rows - 1);
    r.right = std::min(r.right, v_cols - 1);
    return r;
}

void set_cell(int row, int col, int ch, int attr)
{
    if (!on_screen(row, col))
        return;
    screen.cells[row][col] = Cell{static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)};
    dirty = true;
}

void fill(Rect r, int ch, int attr)
{
    r = clip_to_screen(r);
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            set_cell(row, col, ch, attr);
}

// right is the last column that may be written. Characters before column 0 are skipped and not
// counted: "abcd" at column -2 puts "cd" in columns 0 and 1 and returns 2.
int put_text(int row, int col, int right, int attr, const char* text)
{
    if (text == nullptr || row < 0 || row >= v_rows)
        return 0;
    right = std::min(right, v_cols - 1);
    int written = 0;
    for (; *text != '\0' && col <= right; ++text, ++col) {
        if (col < 0)
            continue;
        set_cell(row, col, static_cast<unsigned char>(*text), attr);
        ++written;
    }
    return written;
}

std::vector<Cell> save_rect(Rect r)
{
    r = clip_to_screen(r);
    std::vector<Cell> cells;
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right; ++col)
            cells.push_back(screen.cells[row][col]);
    return cells;
}

// The saved cells carry no shape of their own, so r must be the rectangle given to save_rect; both
// clip it alike and walk it row by row. If cells run out, the rest of the screen is left as it is.
void restore_rect(Rect r, const std::vector<Cell>& cells)
{
    r = clip_to_screen(r);
    dirty = true;
    size_t i = 0;
    for (int row = r.top; row <= r.bottom; ++row)
        for (int col = r.left; col <= r.right && i < cells.size(); ++col)
            screen.cells[row][col] = cells[i++];
}

// Keeps the public v_real_row and v_real_col in step with the cursor the backend sees, so cursor
// moves should go through here.
void set_cursor(int row, int col)
{
    v_real_row = std::clamp(row, 0, v_rows - 1);
    v_real_col = std::clamp(col, 0, v_cols - 1);
    screen.cursor_row = v_real_row;
    screen.cursor_col = v_real_col;
    dirty = true;
}

// Tells the backend of a change but does not display it; dirty stays set until show().
void changed()
{
    dirty = true;
    if (backend != nullptr)
        backend->changed(screen);
}

void show()
{
    dirty = false;
    if (backend != nullptr)
        backend->show(screen);
}

}  // namespace ui::kit

using namespace ui::kit;

// Only the pointer is kept, so the backend must stay alive until another one or null is set.
void vSetBackend(ui::Backend* b) { backend = b; }
ui::Backend* vBackend() { return backend; }

void vInit()
{
    if (backend != nullptr) {
        backend->start();
        // Asked after start(), because the terminal backend learns its colours there. Without a
        // backend the display class keeps its earlier value.
        v_display_class = backend->display_class();
    }
    choose_palette(v_display_class);
    fill(Rect{0, 0, v_rows - 1, v_cols - 1}, ' ', v_normal);
    screen.cursor_visible = true;
    set_cursor(0, 0);
    reset_windows();
    reset_input();
    reset_zones();
    changed();
    show();
}

void vExit()
{
    if (backend != nullptr)
        backend->stop();
}

void xLocate(int row, int col)
{
    set_cursor(row, col);
    changed();
}

// Counts from the current window's frame, whereas xLocate takes absolute screen positions.
void vLocate(int row, int col)
{
    Rect frame = current_frame();
    set_cursor(frame.top + tame(row), frame.left + tame(col));
    changed();
}

void vCursorOff()
{
    screen.cursor_visible = false;
    changed();
}

void vCursorOn()
{
    screen.cursor_visible = true;
    changed();
}

void vBell()
{
    if (backend != nullptr)
        backend->bell();
}

void vRefresh() { show(); }

// Cheaper than vRefresh when nothing was written since the last show, as it then does nothing.
void vShowChanges()
{
    if (dirty)
        show();
}

void vSuspend()
{
    if (backend != nullptr)
        backend->suspend();
}

void vResume()
{
    if (backend == nullptr)
        return;
    backend->resume();
    // Shown whatever dirty says, since the terminal's contents may have been replaced while
    // suspended.
    show();
}

// Without a backend the answer is Esc at once, so a caller does not wait for a key that cannot
// come.
int vKeyNoEcho() { return backend != nullptr ? backend->key_no_echo() : key::esc; }
