// Writing into the current window: everything is clipped to the window's inside (within its
// border), and window coordinates count from the window's corner, border included.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "ui/kit.h"
#include "ui/kit_internal.h"

using namespace ui::kit;

namespace {

// A window-relative rectangle as absolute cells, cut down to the window's inside.
Rect window_cells(int r1, int c1, int r2, int c2)
{
    Rect frame = current_frame();
    Rect in = current_interior();
    // The corners may come in either order. A rectangle wholly outside the interior ends up with
    // bottom above top or right before left, and fill then writes nothing.
    Rect r{frame.top + std::min(r1, r2), frame.left + std::min(c1, c2),
           frame.top + std::max(r1, r2), frame.left + std::max(c1, c2)};
    r.top = std::max(r.top, in.top);
    r.left = std::max(r.left, in.left);
    r.bottom = std::min(r.bottom, in.bottom);
    r.right = std::min(r.right, in.right);
    return r;
}

}  // namespace

void vClear()
{
    Rect in = current_interior();
    fill(in, ' ', current_attr());
    set_cursor(in.top, in.left);
    changed();
}

// The row counts from the frame, so in a bordered window row 0 is the border and is left alone.
// The cursor stays where it was.
void vClearLine(int row)
{
    row = tame(row);
    Rect in = current_interior();
    int abs_row = current_frame().top + row;
    if (abs_row >= in.top && abs_row <= in.bottom)
        fill(Rect{abs_row, in.left, abs_row, in.right}, ' ', current_attr());
    changed();
}

void vFillAttrCh(int r1, int c1, int r2, int c2, int attr, int ch)
{
    fill(window_cells(tame(r1), tame(c1), tame(r2), tame(c2)), ch, attr);
    changed();
}

// Returns the full formatted length, even when clipping or the buffer cuts the text, and 0 for a
// null format or a formatting error. A row outside the interior writes nothing and leaves the
// cursor alone.
int vPut(int row, int col, int attr, const char* format, ...)
{
    if (format == nullptr)
        return 0;
    char text[512];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0)
        return 0;

    row = tame(row);
    col = tame(col);
    Rect frame = current_frame();
    Rect in = current_interior();
    int abs_row = frame.top + row;
    int abs_col = frame.left + col;
    if (abs_row < in.top || abs_row > in.bottom)
        return length;

    // Characters left of the inside are skipped, those past its right edge dropped.
    int shown = std::min<int>(length, static_cast<int>(sizeof text) - 1);
    for (int i = 0; i < shown; ++i) {
        int c = abs_col + i;
        if (c < in.left)
            continue;
        if (c > in.right)
            break;
        set_cell(abs_row, c, static_cast<unsigned char>(text[i]), attr);
    }
    // The cursor goes past the whole buffered text, including clipped characters; set_cursor keeps
    // it on the screen.
    set_cursor(abs_row, abs_col + shown);
    changed();
    return length;
}

void vWriteAttrCh(int row, int col, int attr, int ch)
{
    int abs_row, abs_col;
    // A negative row means the current cursor position, which is already absolute, and col is then
    // ignored. The cursor ends on the cell itself, not after it, even when the character is
    // clipped.
    if (row < 0) {
        abs_row = v_real_row;
        abs_col = v_real_col;
    } else {
        Rect frame = current_frame();
        abs_row = frame.top + tame(row);
        abs_col = frame.left + tame(col);
    }
    Rect in = current_interior();
    if (inside(in, abs_row, abs_col))
        set_cell(abs_row, abs_col, ch, attr);
    set_cursor(abs_row, abs_col);
    changed();
}
