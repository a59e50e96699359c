// The drop-down menu bar: titles on row 0, the box of the open menu below its title. Items
// with a negative code or an empty text are never chosen: Up and Down skip them and their hot
// keys do nothing.
#include <algorithm>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"

using namespace ui::kit;

namespace {

// Copies the caller's bar table into a list of placed titles, then runs one loop per open menu.
// Each turn of the outer loop saves the screen under a box, and the inner loop draws, waits for
// input and either sets a result or names another menu to open. The selection belongs to one
// opening of a box, so it starts afresh at the first selectable item whenever the menu changes.
// Clicks are captured for the whole run, and the bar row and the cursor's visibility are put back
// at the end.
constexpr int max_menus = 16;
constexpr int max_items = 16;
constexpr int title_gap = 1;

// The title and items point into the caller's table, which must stay in place until vMenuDD
// returns.
struct Menu {
    const char* title;
    std::vector<const v_menudd_box_def*> items;
    int col;    // where the title starts on the bar
    int width;  // of the title with its blanks
};

bool selectable(const v_menudd_box_def* item) { return item->text[0] != '\0' && item->mrc >= 0; }

// Titles are placed left to right from column 1: "File" takes columns 1 to 6 with its blanks, so
// after the gap the next title starts at column 8. A menu without a box is kept with no items.
std::vector<Menu> read_bar(const v_menudd_def* bar)
{
    std::vector<Menu> menus;
    int col = 1;
    for (int m = 0; bar != nullptr && m < max_menus && bar[m].title != nullptr; ++m) {
        Menu menu{bar[m].title, {}, col, std::min(text_width(bar[m].title), 20) + 2};
        for (int i = 0; bar[m].box != nullptr && i < max_items && bar[m].box[i].text != nullptr;
             ++i)
            menu.items.push_back(&bar[m].box[i]);
        // The first title that would cross the right edge ends the bar; later ones are dropped
        // even if they are shorter.
        if (col + menu.width > v_cols)
            break;
        col += menu.width + title_gap;
        menus.push_back(menu);
    }
    return menus;
}

// The next selectable item from `from` in direction `step`, wrapping; -1 when there is none.
int next_selectable(const Menu& m, int from, int step)
{
    int n = static_cast<int>(m.items.size());
    for (int k = 1; k <= n; ++k) {
        // Adding n before the second remainder keeps the index from going negative: with 5 items,
        // Up from item 0 gives -1, then 4. A start of -1 going down tries item 0 first, and a
        // start of n going up tries item n - 1. The last try is the starting item itself, so a
        // lone selectable item stays selected.
        int i = ((from + step * k) % n + n) % n;
        if (selectable(m.items[i]))
            return i;
    }
    return -1;
}

void draw_bar(const std::vector<Menu>& menus, int open)
{
    const Palette& pal = palette();
    fill(Rect{0, 0, 0, v_cols - 1}, ' ', pal.highlight);
    for (int m = 0; m < static_cast<int>(menus.size()); ++m) {
        const Menu& menu = menus[m];
        int attr = m == open ? pal.box : pal.highlight;
        // The width was cut from the title's own length, so width - 2 characters can be copied
        // without passing its end.
        std::string label = " " + std::string(menu.title, menu.width - 2) + " ";
        put_text(0, menu.col, v_cols - 1, attr, label.c_str());
    }
}

// The initial corners form an empty rectangle that contains no cell, so a menu without items has
// no area to click. An empty `under` tells the other functions that no box is on the screen.
struct Box {
    Rect frame{-1, -1, -2, -2};
    std::vector<ui::Cell> under;
};

Box open_box(const Menu& m)
{
    Box b;
    if (m.items.empty())
        return b;
    int inner = 0;
    for (const auto* item : m.items)
        inner = std::max(inner, std::min(text_width(item->text), 40));
    int width = inner + 4, height = static_cast<int>(m.items.size()) + 2;
    // The box starts one column left of the title's cells, which puts item texts right under the
    // title's first letter. It moves left when it would cross the edge: a title at column 70 with
    // a box 24 wide gives left 56 and right 79.
    int left = std::clamp(m.col - 1, 0, v_cols - width);
    b.frame = Rect{1, left, height, left + width - 1};
    b.under = save_rect(b.frame);
    return b;
}

void close_box(const Box& b)
{
    if (!b.under.empty())
        restore_rect(b.frame, b.under);
}

void draw_box(const Menu& m, const Box& b, int sel)
{
    if (b.under.empty())
        return;
    const Palette& pal = palette();
    fill(b.frame, ' ', pal.box);
    draw_border(b.frame, double_rules, pal.box);
    for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
        int row = b.frame.top + 1 + i;
        const v_menudd_box_def* item = m.items[i];
        if (item->text[0] == '\0') {
            // A separator joins the double border with a single line.
            fill(Rect{row, b.frame.left + 1, row, b.frame.right - 1}, 0xC4, pal.box);
            set_cell(row, b.frame.left, 0xC7, pal.box);
            set_cell(row, b.frame.right, 0xB6, pal.box);
            continue;
        }
        bool can = selectable(item);
        int attr = i == sel ? pal.highlight : (can ? pal.text : pal.dim);
        fill(Rect{row, b.frame.left + 1, row, b.frame.right - 1}, ' ', attr);
        put_text(row, b.frame.left + 2, b.frame.right - 2, attr, item->text);
        int hot = hot_key_of(item->text);
        // The highlighted row keeps a single colour, so its hot letter is not marked. The search
        // below ends because hot_key_of took the character from this same text.
        if (can && i != sel && hot != 0) {
            const char* at = item->text;
            while (*at != hot)
                ++at;
            set_cell(row, b.frame.left + 2 + static_cast<int>(at - item->text), hot, pal.hot);
        }
    }
}

int item_hot_key(const Menu& m, int k)
{
    // When two items share a hot key, the upper one answers.
    for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
        if (selectable(m.items[i]) && is_hot_key(k, hot_key_of(m.items[i]->text)))
            return i;
    return -1;
}

// A menu opened by its title's hot key, typed alone or with Alt.
int title_hot_key(const std::vector<Menu>& menus, int k)
{
    for (int m = 0; m < static_cast<int>(menus.size()); ++m) {
        int hot = hot_key_of(menus[m].title);
        // The test for 0 keeps a title without a hot key from being turned into an Alt code.
        if (is_hot_key(k, hot) || (hot != 0 && k == key::alt_of(hot)))
            return m;
    }
    return -1;
}

// The function runs while the box is still open and clicks are still captured; whatever it draws
// under the box or on the bar is overwritten when those cells are restored. Callers pass only
// selectable items, so the code returned is 0 or more and ends both loops.
int choose(const v_menudd_box_def* item)
{
    if (item->function != nullptr)
        item->function();
    return item->mrc;
}

}  // namespace

// Returns the chosen item's code, or 0 when the bar is left with Esc or by a click outside it, or
// has no menus. An item whose code is 0 therefore looks the same as leaving.
int vMenuDD(const v_menudd_def* bar, int first)
{
    std::vector<Menu> menus = read_bar(bar);
    if (menus.empty())
        return 0;
    int n = static_cast<int>(menus.size());
    std::vector<ui::Cell> bar_under = save_rect(Rect{0, 0, 0, v_cols - 1});
    bool cursor_was = screen.cursor_visible;
    screen.cursor_visible = false;
    capture_clicks(true);

    // `first` counts from 1; a value out of range opens the first menu.
    int open = (first >= 1 && first <= n) ? first - 1 : 0;
    int result = -1;
    while (result < 0) {
        const Menu& m = menus[open];
        Box box = open_box(m);
        int sel = m.items.empty() ? -1 : next_selectable(m, -1, 1);
        int next = open;
        while (result < 0 && next == open) {
            draw_bar(menus, open);
            draw_box(m, box, sel);
            changed();
            Input in = read_input();
            int k = in.code;
            if (in.click) {
                if (in.row == 0) {
                    for (int i = 0; i < n; ++i)
                        if (in.col >= menus[i].col && in.col < menus[i].col + menus[i].width)
                            next = i;
                } else if (inside(box.frame, in.row, in.col)) {
                    // With the box top at row 1, a click on row 3 gives item 1. The border rows
                    // give -1 or the item count, and such a click leaves the menu open.
                    int i = in.row - box.frame.top - 1;
                    if (i >= 0 && i < static_cast<int>(m.items.size()) && selectable(m.items[i]))
                        result = choose(m.items[i]);
                } else {
                    result = 0;
                }
            } else if (k == key::esc) {
                result = 0;
            } else if (k == key::enter) {
                if (sel >= 0)
                    result = choose(m.items[sel]);
            } else if (k == key::left) {
                // Adding n - 1 steps back without a negative remainder: with 3 menus, Left from
                // menu 0 opens menu 2.
                next = (open + n - 1) % n;
            } else if (k == key::right) {
                next = (open + 1) % n;
            } else if (k == key::up || k == key::down) {
                if (sel >= 0)
                    sel = next_selectable(m, sel, k == key::up ? -1 : 1);
            } else if (k == key::home) {
                if (sel >= 0)
                    sel = next_selectable(m, -1, 1);
            } else if (k == key::end) {
                if (sel >= 0)
                    sel = next_selectable(m, static_cast<int>(m.items.size()), -1);
            } else if (int i = item_hot_key(m, k); i >= 0) {
                result = choose(m.items[i]);
            } else if (int t = title_hot_key(menus, k); t >= 0) {
                next = t;
            }
        }
        // The old box must go before the next one opens, or its cells would be saved as the
        // background of the new box.
        close_box(box);
        open = next;
    }

    capture_clicks(false);
    restore_rect(Rect{0, 0, 0, v_cols - 1}, bar_under);
    screen.cursor_visible = cursor_was;
    changed();
    return result;
}
