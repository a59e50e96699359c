// Pick lists: names in one column (scrolling past 18 rows) or in as many columns as fit on
// the screen, filled column by column. The box is moved as needed to stay on the screen.
#include <algorithm>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"

using namespace ui::kit;

namespace {

constexpr int single_column_rows = 18;
// With the two border rows that run_list adds, the tallest box takes v_rows - 2 rows.
constexpr int multi_column_rows = v_rows - 4;
// More names than this are not shown; no list of the program comes near it.
constexpr size_t max_names = 4096;

// Names run down the columns, so the name in column c and row r has index c * rows + r, and only
// the last column can be short. When visible is less than rows, the list scrolls.
struct Layout {
    int count = 0;
    int rows = 0;  // names in a full column
    int cols = 0;
    int visible = 0;  // rows shown at once
    int width = 0;    // of one column: the name with a blank each side
};

Layout single_column(int count, int name_width)
{
    return Layout{count, count, 1, std::min(count, single_column_rows), name_width + 2};
}

// Needs a count of at least 1, since zero names would give zero columns and a division by zero;
// the callers return early on an empty list.
Layout multi_column(int count, int name_width)
{
    Layout l;
    l.count = count;
    l.width = name_width + 2;
    int fit = std::max(1, (v_cols - 2) / l.width);
    l.cols = std::min(fit, count);
    l.rows = (count + l.cols - 1) / l.cols;
    // Rounding the rows up can leave whole columns unused, so the columns are counted again. With
    // 5 names and room for 4 columns, rows becomes 2 and cols drops from 4 to 3.
    l.cols = (count + l.rows - 1) / l.rows;
    l.visible = std::min(l.rows, multi_column_rows);
    return l;
}

bool in_list(const std::vector<int>& esc, int k)
{
    return std::find(esc.begin(), esc.end(), k) != esc.end();
}

// The array ends with a 0, and reading stops after 64 codes even without one. Null selects
// v_std_esc, while an array that starts with 0 leaves the list without an escape key.
std::vector<int> esc_keys(const int* esc)
{
    if (esc == nullptr)
        esc = v_std_esc;
    std::vector<int> out;
    for (int i = 0; i < 64 && esc[i] != 0; ++i)
        out.push_back(esc[i]);
    return out;
}

// A hot key shared by several names moves to the next of them; one it alone has chooses it.
int hot_key_target(const std::vector<const char*>& names, int sel, int k, bool& choose)
{
    int n = static_cast<int>(names.size()), found = -1, matches = 0;
    // The search starts after the selection and wraps, reaching the selected name last: with 5
    // names and sel 3 it tries 4, 0, 1, 2, 3. It goes on after the first match because the number
    // of matches decides choose.
    for (int step = 1; step <= n; ++step) {
        int i = (sel + step) % n;
        if (!is_hot_key(k, hot_key_of(names[i])))
            continue;
        if (found < 0)
            found = i;
        ++matches;
    }
    choose = matches == 1;
    return found;
}

int widest_name(const std::vector<const char*>& names)
{
    int name_width = 0;
    for (const char* s : names)
        name_width = std::max(name_width, text_width(s));
    // The cap leaves room for the two blanks and the two borders, so even a single column of the
    // longest names makes a box no wider than v_cols - 2.
    return std::min(name_width, v_cols - 6);
}

Layout layout_of(const std::vector<const char*>& names, bool multi)
{
    int count = static_cast<int>(names.size());
    int name_width = widest_name(names);
    return multi ? multi_column(count, name_width) : single_column(count, name_width);
}

// The wider of the columns and the title decides, plus the two borders: 3 columns of 12 with a
// title of 10 give max(36, 14) + 2 = 38.
int box_width_of(const Layout& l, const char* title)
{
    return std::max(l.cols * l.width, text_width(title) + 4) + 2;
}

// Returns the chosen name's number counted from 1, or 0 for an escape key or an empty list. Inside
// the loop sel counts from 0, and result stays -1 until something ends the wait.
int run_list(int row, int col, const char* const* names_in, int initial, const int* esc,
             const char* title, bool multi)
{
    std::vector<const char*> names = list_of(names_in, max_names);
    if (names.empty())
        return 0;
    std::vector<int> escapes = esc_keys(esc);
    int count = static_cast<int>(names.size());
    int name_width = widest_name(names);
    Layout l = layout_of(names, multi);
    Popup p = popup_open(row, col, l.visible + 2, box_width_of(l, title), title);
    const Palette& pal = palette();
    // A number outside 1 to count starts the list at its first name.
    int sel = (initial >= 1 && initial <= count) ? initial - 1 : 0;
    int top = 0;

    // Captures top by reference, so drawing and click tests both follow the scrolling. The index
    // can reach count or more in a short last column, so callers must check it.
    auto cell_of = [&](int r, int c) { return c * l.rows + top + r; };
    int result = -1;
    while (result < 0) {
        // All columns scroll together, so only the row within the column matters. top moves just
        // far enough: with 18 rows visible and top 0, row 18 makes top 1.
        int sel_row = sel % l.rows;
        if (sel_row < top)
            top = sel_row;
        if (sel_row >= top + l.visible)
            top = sel_row - l.visible + 1;
        for (int c = 0; c < l.cols; ++c) {
            for (int r = 0; r < l.visible; ++r) {
                int i = cell_of(r, c);
                int at_row = p.frame.top + 1 + r, at_col = p.frame.left + 1 + c * l.width;
                // The label starts as blanks over the full column width, so drawing it also wipes
                // the previous name and highlight. Cells past the last name stay blank.
                std::string label(static_cast<size_t>(l.width), ' ');
                if (i < count) {
                    std::string name(names[i], static_cast<size_t>(
                                                   std::min(text_width(names[i]), name_width)));
                    label.replace(1, name.size(), name);
                }
                int attr = i == sel ? pal.highlight : pal.text;
                put_text(at_row, at_col, p.frame.right - 1, attr, label.c_str());
            }
        }
        changed();

        Input in = read_input();
        if (in.click) {
            int r = in.row - p.frame.top - 1, c = (in.col - p.frame.left - 1) / l.width;
            // The left border needs its own test: there the offset is -1, and -1 / l.width
            // truncates to column 0. Blank cells after the last name are refused by the count
            // test.
            if (r >= 0 && r < l.visible && in.col > p.frame.left && c < l.cols &&
                cell_of(r, c) < count)
                result = cell_of(r, c) + 1;
            continue;
        }
        int k = in.code;
        // Escape codes are tested first, so a caller that lists Enter or an arrow key there takes
        // away its usual meaning.
        if (in_list(escapes, k)) {
            result = 0;
        } else if (k == key::enter) {
            result = sel + 1;
        } else if (k == key::up) {
            sel = std::max(sel - 1, 0);
        } else if (k == key::down) {
            sel = std::min(sel + 1, count - 1);
        } else if (k == key::home) {
            sel = 0;
        } else if (k == key::end) {
            sel = count - 1;
        } else if (k == key::page_up) {
            sel = std::max(sel - l.visible, 0);
        } else if (k == key::page_down) {
            sel = std::min(sel + l.visible, count - 1);
        } else if (multi && k == key::left) {
            if (sel - l.rows >= 0)
                sel -= l.rows;
        } else if (multi && k == key::right) {
            // With 5 names in rows of 2, the last column holds only index 4. Moving right from
            // index 3 finds no index 5, so it lands on 4; from the last column nothing moves.
            if (sel + l.rows < count)
                sel += l.rows;
            else if (sel / l.rows + 1 < l.cols)
                sel = count - 1;
        } else {
            bool choose = false;
            int target = hot_key_target(names, sel, k, choose);
            if (target >= 0) {
                sel = target;
                if (choose)
                    result = sel + 1;
            }
        }
    }
    popup_close(p);
    return result;
}

}  // namespace

int vPopMenuSL(int row, int col, const char* const* names, int initial, const int* esc,
               const char* title)
{
    return run_list(row, col, names, initial, esc, title, false);
}

int vPopMenuRL(int row, int col, const char* const* names, int initial, const int* esc,
               const char* title)
{
    return run_list(row, col, names, initial, esc, title, true);
}

// Uses the same layout, height and width as run_list, so a change to the box size there must be
// made here too. An empty list gives bottom and right of -1, a rectangle with no cells.
vListBox vPopMenuBox(int row, int col, const char* const* names, const char* title, bool multi)
{
    std::vector<const char*> list = list_of(names, max_names);
    if (list.empty())
        return vListBox{0, 0, -1, -1, 0, 0};
    Layout l = layout_of(list, multi);
    Rect r = popup_place(row, col, l.visible + 2, box_width_of(l, title));
    return vListBox{r.top, r.left, r.bottom, r.right, l.visible, l.rows};
}
