/*
 * Runs the drop-down menu bar through vMenuDD and checks what it returns, what it draws and what
 * it puts back. The call blocks while a menu is open, so input is either queued on hb beforehand
 * or pushed from an idle hook once the menu is on the screen. The tests share the tables below:
 * changing an id, a capital letter or the order of items changes their expected results.
 */
#include <vector>

#include "kit_fixture.h"

using MenuTest = KitTest;

namespace {
// A positive id is what vMenuDD returns for the item, a negative one disables it, an empty name is
// a separator and a null name ends the box. The capital letter is the hot key: 'a' belongs to
// "store As...", 'c' to "Change".
const v_menudd_box_def file_box[] = {{"Load", nullptr, 11},         {"Change", nullptr, -12},
                                     {"store As...", nullptr, -14}, {"", nullptr, 0},
                                     {"Quit", nullptr, 13},         {nullptr, nullptr, 0}};
const v_menudd_box_def lib_box[] = {{"Create...", nullptr, -31},
                                    {"", nullptr, 0},
                                    {"Import...", nullptr, -34},
                                    {nullptr, nullptr, 0}};
const v_menudd_box_def midi_box[] = {{"Transmit", nullptr, 41},
                                     {"Receive...", nullptr, 42},
                                     {"", nullptr, 0},
                                     {"reCord", nullptr, 43},
                                     {nullptr, nullptr, 0}};
const v_menudd_def bar[] = {{"Template", file_box},
                            {"Librarian", lib_box},
                            {"MIDI", midi_box},
                            {nullptr, nullptr}};
}  // namespace

TEST_F(MenuTest, KeysChooseOnlySelectableItems)
{
    struct Case {
        std::vector<int> keys;
        int result;
    } cases[] = {
        {{key::enter}, 11},
        {{key::down, key::enter}, 13},  // skips disabled items and the separator
        {{key::up, key::enter}, 13},    // wraps
        {{key::down, key::down, key::enter}, 11},
        {{'q'}, 13},
        {{'c', 'a', key::esc}, 0},  // hot keys of disabled items do nothing
        {{key::right, key::enter, key::down, key::esc}, 0},  // a box with nothing to choose
        {{key::left, key::enter}, 41},                       // wraps to the last menu
        {{key::right, key::right, 'C'}, 43},
        {{key::left, key::down, key::down, key::enter}, 43},
        {{key::alt_m, 'r'}, 42},  // Alt and the title's letter
        {{'M', key::enter}, 41},
        {{key::esc}, 0},
    };
    for (const Case& c : cases) {
        for (int k : c.keys)
            hb.push_key(k);
        EXPECT_EQ(vMenuDD(bar, 1), c.result);
        // A leftover key means the menu closed too early: if Enter closed the Librarian box, Down
        // and Esc would still be queued.
        EXPECT_EQ(hb.pending(), 0u);
    }
}

TEST_F(MenuTest, BarAndBoxAreDrawnAndTheScreenRestored)
{
    vPut(0, 0, 0x1E, "%s", "Kelvo headline");
    vPut(3, 0, 0x07, "%s", "field row");
    bool seen = false;
    hb.set_on_idle([&] {
        if (seen)
            return;
        seen = true;
        auto [tr, tc] = find("Template");
        EXPECT_EQ(tr, 0);
        auto [lr, lc] = find("Librarian");
        EXPECT_EQ(lr, 0);
        EXPECT_GT(lc, tc);
        EXPECT_EQ(find("Load"), std::make_pair(2, tc));  // under the title
        EXPECT_EQ(hb.attr(2, tc), 0x70);                 // the first selectable item is highlighted
        // The bar is row 0 and the frame's top row 1, so Load is on row 2, Change on 3, "store
        // As..." on 4 and the separator on 5.
        auto [cr, cc] = find("Change");
        EXPECT_EQ(cr, 3);
        EXPECT_EQ(hb.attr(cr, cc), 0x17);  // dimmed
        EXPECT_EQ(text(1, tc - 2, 1), "╔");
        EXPECT_EQ(text(5, tc - 2, 2), "╟─");  // separator
        hb.push_key(key::esc);
    });
    EXPECT_EQ(vMenuDD(bar, 1), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(hb.line(0).substr(0, 14), "Kelvo headline");
    EXPECT_EQ(hb.attr(0, 0), 0x1E);
    EXPECT_EQ(hb.line(3).substr(0, 9), "field row");
}

TEST_F(MenuTest, ClicksOnTitlesAndItems)
{
    bool seen = false;
    hb.set_on_idle([&] {
        if (seen)
            return;
        seen = true;
        auto [r, c] = find("MIDI");
        hb.push_click(r, c);
        // The item's cell is known only once its box is drawn, so a second hook takes over and
        // looks for it at each idle call.
        hb.set_on_idle([&] {
            auto [ir, ic] = find("Receive...");
            if (ir < 0)
                return;  // the MIDI box is not open yet
            hb.set_on_idle(nullptr);
            hb.push_click(ir, ic + 2);
        });
    });
    EXPECT_EQ(vMenuDD(bar, 1), 42);
}

TEST_F(MenuTest, FirstOpensThatMenu)
{
    // Menus count from 1: 3 opens MIDI, and 7, past the last title, falls back to Template. The
    // empty bar gets no key and must return 0 without waiting.
    hb.push_key(key::enter);
    EXPECT_EQ(vMenuDD(bar, 3), 41);
    hb.push_key(key::enter);
    EXPECT_EQ(vMenuDD(bar, 7), 11);
    const v_menudd_def empty[] = {{nullptr, nullptr}};
    EXPECT_EQ(vMenuDD(empty, 1), 0);
}
