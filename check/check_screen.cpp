// The editing screen: literals, fields, the message line and the value lists on the 80 x 25
// screen, and the lists' names and values. A field that cannot be seen or read is an error;
// what shows but is cut, hidden for a while or moved is a warning.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check/check_findings.h"
#include "template/value_list_form.h"
#include "ui/kit.h"

namespace check {

namespace {

// Rows and columns count from 0 in the code while the reports on literals and fields add 1, so
// message_row 23 is told as row 24.
constexpr int rows = 25, cols = 80;
constexpr int message_row = 23, key_row = 24;
constexpr int message_width = 79;
constexpr int value_label_col = 52;  // the list's value label covers the message from here

// What stands in each cell as the screen is painted: literals, then the fields' values.
struct cell {
    // 0 means that nothing is marked here yet. A literal is known by its line, a field by its
    // number, from which its line is looked up when a report needs it.
    int literal = 0;  // the literal's line
    int field = 0;    // the field's number
};

struct screen_map {
    cell at[rows][cols];
};

// Every index into the map rests on this test: check_literals and check_place turn an item away
// before its row and column are used.
bool on_screen(int row, int col) { return row >= 0 && row < rows && col >= 0 && col < cols; }

// Counts the characters a value takes, a minus sign included: -12 starts at 2, one division brings
// 12 to 1 and makes it 3, while 0 takes 1.
int digits(int value)
{
    int n = value < 0 ? 2 : 1;
    for (int v = std::abs(value); v >= 10; v /= 10)
        n++;
    return n;
}

// A range of 0 to 0 stands for no range at all, so a minimum of 0 counts only when the maximum is
// something else, as in 0..99.
bool has_range(const screen_field_struct& f) { return f.fmn != 0 || f.fmx != 0; }

void check_literals(const template_struct& t, const item_lines& lines, screen_map& map,
                    findings& out)
{
    for (int l = 1; l <= t.lcnt; l++) {
        const int line = item_lines::of(lines.literal, l);
        if (line == 0)
            continue;
        const literal_struct& lit = t.lsa[l];
        const int len = static_cast<int>(strnlen(lit.lt, sizeof lit.lt));
        if (!on_screen(lit.lr, lit.lc)) {
            out.error(line, say("row %d, column %d is off the 80 x 25 screen: the literal is "
                                "not shown",
                                lit.lr + 1, lit.lc + 1));
            continue;
        }
        if (lit.lr == 0)
            out.warning(line, "row 1 is the headline: the literal is written over it");
        if (lit.lr == message_row || lit.lr == key_row)
            out.warning(line, say("row %d is the %s: it is written over the literal", lit.lr + 1,
                                  lit.lr == key_row ? "key line" : "message line"));
        // A literal of 5 characters at column index 75 ends exactly at the edge (75 + 5 = 80) and
        // passes; a sixth is cut.
        if (lit.lc + len > cols)
            out.warning(line, say("the literal runs past column 80 and is cut at column 80"));
        // One report a literal is enough, so only the first literal met underneath is named even
        // when several are covered.
        bool told = false;
        for (int c = lit.lc; c < std::min(cols, lit.lc + len); c++) {
            cell& here = map.at[lit.lr][c];
            if (here.literal != 0 && !told) {
                out.warning(line, say("the literal is written over the literal of line %d",
                                      here.literal));
                told = true;
            }
            here.literal = line;
        }
    }
}

// The width a number field needs for the values it can hold: those of its range and its list.
int needed_width(const screen_field_struct& f)
{
    // Stays 0 for a field with neither range nor list. A range of -5..100 needs max(2, 3) = 3.
    int need = 0;
    if (has_range(f))
        need = std::max(digits(f.fmn), digits(f.fmx));
    if (f.fv != nullptr)
        for (int i = 0; i < f.fv->vn; i++)
            need = std::max(need, digits(f.fv->vv[i]));
    return need;
}

// The checks of one field's place; true when it is on the screen to be painted.
bool check_place(const screen_field_struct& f, int line, findings& out)
{
    // Row 0 passes on_screen, so it needs its own refusal; returning false keeps the field out of
    // the map and out of the later checks.
    if (f.fr == 0) {
        out.error(line, "row 1 is the headline: a field there is never shown");
        return false;
    }
    if (!on_screen(f.fr, f.fc)) {
        out.error(line, say("row %d, column %d is off the 80 x 25 screen: the field is never "
                            "shown",
                            f.fr + 1, f.fc + 1));
        return false;
    }
    if (f.fr == message_row || f.fr == key_row) {
        out.error(line, say("row %d is the %s: it is written over the field", f.fr + 1,
                            f.fr == key_row ? "key line" : "message line"));
        return false;
    }
    if (f.ft != 'A' && f.ft != 'D')
        out.warning(line, say("type '%c' is neither A (text) nor D (number): the field is a "
                              "number field",
                              f.ft));
    if (f.fl < 1)
        out.warning(line, "the field has no width");
    // An error, yet the field stays in the map because its left part is on the screen: with fc 78
    // and fl 3 the sum is 81, told as columns 79 to 81, and mark_field stops at the edge.
    if (f.fc + f.fl > cols)
        out.error(line,
                  say("the field runs past column 80 (columns %d to %d)", f.fc + 1, f.fc + f.fl));
    if (f.ft != 'A' && needed_width(f) > f.fl)
        out.warning(line, say("the field is %d wide and its values need %d: they run past its "
                              "end",
                              f.fl, needed_width(f)));
    if (has_range(f) && f.fmn > f.fmx)
        out.error(line, say("the minimum %d is above the maximum %d: no typed value is taken",
                            f.fmn, f.fmx));
    return true;
}

// Fields come in rising number order, so an overlap is told on the later field and names the
// earlier one; the map must already hold the literals.
void mark_field(int x, const screen_field_struct& f, int line, screen_map& map,
                const item_lines& lines, findings& out)
{
    bool told_field = false, told_literal = false;
    for (int c = f.fc; c < std::min(cols, f.fc + f.fl); c++) {
        cell& here = map.at[f.fr][c];
        if (here.field != 0 && !told_field) {
            out.error(line, say("the field is over field %d of line %d", here.field,
                                item_lines::of(lines.field, here.field)));
            told_field = true;
        }
        if (here.literal != 0 && !told_literal) {
            out.warning(line, say("the field covers the literal of line %d", here.literal));
            told_literal = true;
        }
        here.field = x;
    }
}

// The brackets that mark the current field are blanked when the cursor moves on.
void check_brackets(int x, const screen_field_struct& f, int line, const screen_map& map,
                    const item_lines& lines, findings& out)
{
    // A field at column 10 of width 3 fills 10 to 12 and has its brackets at 9 and 13; a negative
    // width counts as 0.
    const int at[] = {f.fc - 1, f.fc + std::max<int>(f.fl, 0)};
    for (int c : at) {
        if (!on_screen(f.fr, c))
            continue;
        const cell& here = map.at[f.fr][c];
        // The field is looked at before the literal, so that a cell holding both gives a single
        // warning.
        if (here.field != 0 && here.field != x)
            out.warning(line, say("the cursor bracket at column %d is on field %d of line %d",
                                  c + 1, here.field, item_lines::of(lines.field, here.field)));
        else if (here.literal != 0)
            out.warning(line, say("the cursor bracket at column %d blanks the literal of line "
                                  "%d",
                                  c + 1, here.literal));
    }
}

bool message_exists(const template_struct& t, const item_lines& lines, int number)
{
    return number >= 1 && number <= t.mcnt && item_lines::of(lines.message, number) != 0;
}

void check_messages(const template_struct& t, const screen_field_struct& f, int line,
                    const item_lines& lines, findings& out)
{
    int length = 0;
    const int numbers[] = {f.fp1, f.fp2};
    for (int i = 0; i < 2; i++) {
        const int m = numbers[i];
        // Only the second message may be left out: 0 in fp2 is passed over, while 0 in fp1 is told
        // as a message that does not exist.
        if (i == 1 && m == 0)
            continue;
        if (!message_exists(t, lines, m)) {
            out.warning(line, say("message %d does not exist: the message line shows nothing "
                                  "for it",
                                  m));
            continue;
        }
        length += static_cast<int>(strnlen(t.msa[m].mt, sizeof t.msa[m].mt));
    }
    // 79 characters fit and 80 do not. The covering by the value name is told only for messages
    // that fit, on a field with a list: 60 characters warn from column 53, 52 do not warn.
    if (length > message_width)
        out.warning(line, say("the messages are %d characters together: the message line "
                              "shows %d",
                              length, message_width));
    else if (f.fv != nullptr && length > value_label_col)
        out.warning(line, say("the message is %d characters: from column %d it is covered by "
                              "the value name",
                              length, value_label_col + 1));
}

void check_names(const screen_field_struct& f, int line, findings& out)
{
    const valid_struct& list = *f.fv;
    if (list.vn == 0) {
        out.error(line, "the list has no names: the field takes no value");
        return;
    }
    for (int i = 0; i < list.vn; i++) {
        // Each name is compared with the earlier ones, letter case included, and the break allows
        // one warning an entry: a name given three times is told twice.
        for (int j = 0; j < i; j++)
            if (std::strcmp(list.vt[i], list.vt[j]) == 0) {
                out.warning(line, say("the name \"%s\" is given twice in the list", list.vt[i]));
                break;
            }
    }
}

// Against the range of the field that shows the list, its own or one it shares.
void check_values_in_range(const screen_field_struct& f, int line, findings& out)
{
    const valid_struct& list = *f.fv;
    for (int i = 0; has_range(f) && i < list.vn; i++)
        if (list.vv[i] < f.fmn || list.vv[i] > f.fmx)
            out.warning(line, say("the value %d of \"%s\" is outside the field's range %d..%d",
                                  list.vv[i], list.vt[i], f.fmn, f.fmx));
}

void check_popup(const screen_field_struct& f, int line, findings& out)
{
    const valid_struct& list = *f.fv;
    if (list.vn < 1)
        return;
    // The kit moves a box that would reach past the screen's edge until it fits, so only a
    // place off the screen altogether is the template's mistake.
    if (!on_screen(f.fvr, f.fvc)) {
        // The numbers are told as stored, without the 1 added in the field reports. One coordinate
        // below 0 is enough for the middle of the screen, so row -1, column 90 opens there.
        out.warning(line, say("the list's place, row %d, column %d, is off the screen: it opens "
                              "%s",
                              f.fvr, f.fvc,
                              f.fvr < 0 || f.fvc < 0 ? "in the middle of the screen"
                                                     : "against the screen's edge"));
        return;
    }
    // The same choice of form as the editing screen makes when it opens the list.
    const bool multi = list_opens_in_columns(f, list.vn);
    const vListBox box = vPopMenuBox(f.fvr, f.fvc, list.vt, "", multi);
    if (box.rows_shown < box.rows)
        out.warning(line,
                    say("the list shows %d of its %d rows at once", box.rows_shown, box.rows));
    // The span takes in both bracket columns: a field at column 10 of width 3 counts as 9 to 13,
    // and a box that only touches one of those covers it.
    const int first = f.fc - 1, last = f.fc + f.fl;
    if (f.fr >= box.top && f.fr <= box.bottom && first <= box.right && last >= box.left)
        out.warning(line, say("the list (rows %d to %d, columns %d to %d as the screen counts "
                              "from 0) covers its own field",
                              box.top, box.bottom, box.left, box.right));
}

void check_list(const template_struct& t, int x, const item_lines& lines, findings& out)
{
    const screen_field_struct& f = t.fsa[x];
    int line = item_lines::of(lines.valid, x);
    if (line == 0)
        return;
    // The loader shares a list only from a field 1..fcnt; any other number leaves none.
    if (f.fvf != 0) {
        // Guards the lookup of t.fsa[f.fvf] below, which a number outside 1..fcnt would take out
        // of bounds.
        const bool exists = f.fvf >= 1 && f.fvf <= t.fcnt;
        if (f.fv == nullptr) {
            out.error(line, say("field %d has no list of its own to share", f.fvf));
            return;
        }
        if (exists && t.fsa[f.fvf].fvf > 0)
            out.warning(line, say("field %d shares its list itself: share the list of field "
                                  "%d",
                                  f.fvf, t.fsa[f.fvf].fvf));
    } else if (f.fv != nullptr) {
        // Names are checked only where the list is the field's own, so a double is not told again
        // for the fields that share it; range and place are checked below for both kinds.
        check_names(f, line, out);
    }
    if (f.fv == nullptr)
        return;
    check_values_in_range(f, line, out);
    if (f.ft == 'A')
        out.warning(line, "a text field's list names a number the field never shows");
    check_popup(f, line, out);
}

}  // namespace

// Literals are marked before fields because mark_field looks for the literals beneath; a field
// that check_place turns away gets no further checks, its list included.
void check_screen(const template_struct& t, const item_lines& lines, findings& out)
{
    static screen_map map;
    // The static map outlasts the call, so it must be cleared or the marks of the template checked
    // before would show up in this one.
    map = screen_map{};
    check_literals(t, lines, map, out);
    std::vector<int> shown;
    for (int x = 1; x <= t.fcnt; x++) {
        const int line = item_lines::of(lines.field, x);
        if (line == 0 || !check_place(t.fsa[x], line, out))
            continue;
        mark_field(x, t.fsa[x], line, map, lines, out);
        shown.push_back(x);
    }
    // The brackets need the finished map: one can touch a field with a higher number, which is
    // marked only once the first loop is through.
    for (int x : shown) {
        const int line = item_lines::of(lines.field, x);
        check_brackets(x, t.fsa[x], line, map, lines, out);
        check_messages(t, t.fsa[x], line, lines, out);
        check_list(t, x, lines, out);
    }
}

}  // namespace check
