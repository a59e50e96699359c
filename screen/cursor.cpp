// Marking the current field and moving the mark.
//
// Every loop here is bounded by the field count: a template may have no shown field, or all of
// them on one row, and the moves must still come back.
#include "screen/cursor.h"

#include <algorithm>

#include "screen/paint.h"
#include "screen/state.h"
#include "ui/kit.h"

namespace screen {

// The brackets sit just outside the field; a field touching the screen's edge goes without
// the bracket that has no cell. The cursor always ends on the field's first character, where
// typing begins.
static void mark(int fldnum, char right, char left, int select)
{
    if (!field_shown(fldnum))
        return;
    const screen_field_struct& f = *field_at(fldnum);
    int cursor_attr = attr(template_ptr->video.v_cursor);
    int right_col = f.fc + std::max<int>(f.fl, 0);
    if (right_col >= 0 && right_col < v_cols)
        PutChAttr(f.fr, right_col, cursor_attr, right);
    displayfield(fldnum, select);
    if (f.fc >= 1)
        PutChAttr(f.fr, f.fc - 1, cursor_attr, left);
    else
        xLocate(f.fr, f.fc);
}

void placecursor(int fldnum) { mark(fldnum, ']', '[', 1); }
void clearcursor(int fldnum) { mark(fldnum, ' ', ' ', 0); }

static int fieldcount() { return template_ptr->fcnt; }

// A number outside 1..fcnt steps as if it stood just before field 1 (forward) or just after
// the last field (back). Callers make sure some field is shown.
static int stepforward(int fldnum)
{
    int n = (fldnum >= 1 && fldnum <= fieldcount()) ? fldnum : fieldcount();
    for (int i = 0; i < fieldcount(); ++i) {
        n = n % fieldcount() + 1;
        if (field_shown(n))
            break;
    }
    return n;
}

static int stepback(int fldnum)
{
    int n = (fldnum >= 1 && fldnum <= fieldcount()) ? fldnum : 1;
    for (int i = 0; i < fieldcount(); ++i) {
        n = n == 1 ? fieldcount() : n - 1;
        if (field_shown(n))
            break;
    }
    return n;
}

static int row(int fldnum) { return field_at(fldnum)->fr; }
static int col(int fldnum) { return field_at(fldnum)->fc; }

// The row above: its rightmost field starting at or left of the current start column, or
// its leftmost field when all start further right. With every shown field on one row there
// is no row above, and the field stays.
static int fieldabove(int fldnum)
{
    int currow = row(fldnum), curcol = col(fldnum);
    int n = fldnum;
    for (int i = 0; i < fieldcount() && row(n) == currow; ++i) {
        n = stepback(n);
        if (n == fldnum)
            break;  // round every shown field: each step may scan the whole table
    }
    if (row(n) == currow)
        return fldnum;
    int prevrow = row(n);
    for (int i = 0; i < fieldcount() && row(n) == prevrow && col(n) > curcol; ++i)
        n = stepback(n);
    if (row(n) != prevrow)
        n = stepforward(n);
    return n;
}

// The row below: its leftmost field starting at or right of the current start column, or its
// rightmost field when all start further left.
static int fieldbelow(int fldnum)
{
    int currow = row(fldnum), curcol = col(fldnum);
    int n = fldnum;
    for (int i = 0; i < fieldcount() && row(n) == currow; ++i) {
        n = stepforward(n);
        if (n == fldnum)
            break;
    }
    if (row(n) == currow)
        return fldnum;
    int nextrow = row(n);
    for (int i = 0; i < fieldcount() && row(n) == nextrow && col(n) < curcol; ++i)
        n = stepforward(n);
    if (row(n) != nextrow)
        n = stepback(n);
    return n;
}

// With nothing shown a move changes nothing. From a field that is not shown (the first field
// of a template may be hidden, and is still made current) every move but "previous" goes to
// the next shown field, "previous" to the one before it.
static int move(int fldnum, int (*find)(int), int (*from_hidden)(int))
{
    if (!any_field_shown())
        return fldnum;
    clearcursor(fldnum);
    int n = field_shown(fldnum) ? find(fldnum) : from_hidden(fldnum);
    placecursor(n);
    return n;
}

int nextfld(int fldnum) { return move(fldnum, stepforward, stepforward); }
int prevfld(int fldnum) { return move(fldnum, stepback, stepback); }
int upfld(int fldnum) { return move(fldnum, fieldabove, stepforward); }
int downfld(int fldnum) { return move(fldnum, fieldbelow, stepforward); }

}  // namespace screen
