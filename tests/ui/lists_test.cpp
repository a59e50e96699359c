/*
 * Checks the pop-up lists in one column (vPopMenuSL) and in several (vPopMenuRL): which entry the
 * keys or a click choose, and where the box is drawn. Entries count from 1, and 0 means that the
 * list was closed without a choice. Keys are either queued before the call or pushed by an idle
 * hook, which runs while the list is open and so can look at the screen. Such a hook sets `seen`
 * to do its work once and must supply the input that ends the list, as the call doesn't return
 * before that.
 */
#include <string>
#include <vector>

#include "kit_fixture.h"

using ListTest = KitTest;

namespace {
const char* waves[] = {"Saw", "Square", "Triangle", "Noise", "Pulse 25", nullptr};

std::vector<std::string> numbers(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("N" + std::to_string(i + 1));
    return out;
}
// The pointers lead into the strings of `s`, so the caller keeps that vector in a variable,
// unchanged, while the list is in use. The null marks the end of the list.
std::vector<const char*> pointers(const std::vector<std::string>& s)
{
    std::vector<const char*> out;
    for (const std::string& x : s)
        out.push_back(x.c_str());
    out.push_back(nullptr);
    return out;
}
}  // namespace

TEST_F(ListTest, SingleColumnKeys)
{
    // Keys that close the list with 0; the last 0 ends the array.
    const int arrows_only[] = {27, key::f4, 0};
    // An initial entry outside 1 to 5 falls back to 1. Up stays on the first entry, and End then
    // Up gives 5 - 1 = 4. Only "Noise" starts with N, so that key chooses it without Enter; "Saw"
    // and "Square" share S, so from entry 1 it moves to 2 and Enter is still needed.
    struct Case {
        std::vector<int> keys;
        int initial;
        int result;
    } cases[] = {
        {{key::enter}, 3, 3},
        {{key::enter}, 0, 1},
        {{key::enter}, 99, 1},
        {{key::down, key::down, key::enter}, 1, 3},
        {{key::up, key::enter}, 1, 1},
        {{key::end, key::up, key::enter}, 1, 4},
        {{'n'}, 1, 4},              // hot key held by one name only
        {{'s', key::enter}, 1, 2},  // shared: moves to the next holder
        {{key::esc}, 2, 0},
        {{key::f4}, 2, 0},
    };
    for (const Case& c : cases) {
        for (int k : c.keys)
            hb.push_key(k);
        EXPECT_EQ(vPopMenuSL(5, 30, waves, c.initial, arrows_only, ""), c.result);
        EXPECT_EQ(hb.pending(), 0u);
        // Row 7 held the second name, so a blank row shows that the box was taken away.
        EXPECT_EQ(hb.line(7), std::string(80, ' '));
    }
}

TEST_F(ListTest, SingleColumnShowsAtRowAndColumnWithInitialHighlighted)
{
    bool seen = false;
    hb.set_on_idle([&] {
        if (seen)
            return;
        seen = true;
        EXPECT_EQ(text(5, 30, 1), "╔");
        // The border takes row 5 and the names start one row below it, so entry 3 stands on row 6
        // + 2 = 8.
        EXPECT_EQ(find("Saw"), std::make_pair(6, 32));
        EXPECT_EQ(find("Triangle"), std::make_pair(8, 32));
        EXPECT_EQ(hb.attr(8, 32), 0x70);
        EXPECT_NE(hb.attr(6, 32), 0x70);
        hb.push_click(9, 33);  // "Noise"
    });
    EXPECT_EQ(vPopMenuSL(5, 30, waves, 3, v_std_esc, ""), 4);
}

TEST_F(ListTest, LongSingleColumnScrollsAndIsMovedOnScreen)
{
    std::vector<std::string> names = numbers(30);
    std::vector<const char*> list = pointers(names);
    bool seen = false;
    hb.set_on_idle([&] {
        if (seen)
            return;
        seen = true;
        // The blank after the number keeps this from matching N10 to N19.
        auto [r, c] = find("N1 ");
        EXPECT_GE(r, 1);
        EXPECT_LE(r + 18, 24);  // 18 rows and the bottom border fit
        EXPECT_LE(c + 5, 79);
        EXPECT_EQ(find("N19"), std::make_pair(-1, -1));
        hb.push_keys({key::end});
        hb.set_on_idle(nullptr);
        hb.push_key(key::enter);
    });
    EXPECT_EQ(vPopMenuSL(20, 78, list.data(), 1, v_std_esc, "Values"), 30);
}

TEST_F(ListTest, MultiColumnFillsColumnsAndMovesAcross)
{
    std::vector<std::string> names = numbers(100);
    std::vector<const char*> list = pointers(names);
    struct Case {
        std::vector<int> keys;
        int initial;
        int result;
    } cases[] = {
        {{key::enter}, 50, 50},
        {{key::down, key::enter}, 1, 2},
    };
    for (const Case& c : cases) {
        for (int k : c.keys)
            hb.push_key(k);
        EXPECT_EQ(vPopMenuRL(-1, -1, list.data(), c.initial, v_std_esc, ""), c.result);
    }
    // Right moves a full column down the list, Left back.
    bool seen = false;
    int rows = 0;
    hb.set_on_idle([&] {
        if (seen)
            return;
        seen = true;
        auto [r1, c1] = find("N1 ");
        auto [r2, c2] = find("N2 ");
        EXPECT_EQ(r2, r1 + 1);
        EXPECT_EQ(c2, c1);
        // Find the first name of the second column.
        for (int i = 2; i <= 100 && rows == 0; ++i)
            if (find("N" + std::to_string(i) + " ").first == r1)
                rows = i - 1;
        EXPECT_GT(rows, 1);
        // Two columns right and one left make one column in all, so from entry 1 the result is 1 +
        // rows. If N21 stood beside N1, rows would be 20 and the result 21.
        hb.push_keys({key::right, key::right, key::left, key::enter});
    });
    int got = vPopMenuRL(2, 0, list.data(), 1, v_std_esc, "");
    EXPECT_EQ(got, rows + 1);
}

TEST_F(ListTest, EmptyListReturnsAtOnce)
{
    const char* none[] = {nullptr};
    // No key is queued, so a list that waited for one would end the test with script_exhausted.
    EXPECT_EQ(vPopMenuSL(-1, -1, none, 1, v_std_esc, ""), 0);
    EXPECT_EQ(vPopMenuRL(-1, -1, nullptr, 1, nullptr, nullptr), 0);
}

// vPopMenuBox says where a list opens without opening it: its corners are those of the box the
// list draws, whether the list stays where it was asked or is moved to fit.
TEST_F(ListTest, BoxIsWhereTheListIsDrawn)
{
    const std::vector<std::string> many = numbers(60);
    const std::vector<const char*> many_names = pointers(many);
    struct Case {
        int row, col;
        const char* const* names;
        bool multi;
        int rows_shown, rows;
    } cases[] = {
        {5, 30, waves, false, 5, 5},
        {22, 76, waves, false, 5, 5},            // moved up and to the left
        {3, 48, many_names.data(), true, 4, 4},  // spread as wide as the screen
    };
    for (const Case& c : cases) {
        const vListBox box = vPopMenuBox(c.row, c.col, c.names, "", c.multi);
        EXPECT_EQ(box.rows_shown, c.rows_shown);
        EXPECT_EQ(box.rows, c.rows);
        bool seen = false;
        hb.set_on_idle([&] {
            if (seen)
                return;
            seen = true;
            EXPECT_EQ(text(box.top, box.left, 1), "╔") << c.row << "," << c.col;
            EXPECT_EQ(text(box.bottom, box.right, 1), "╝") << c.row << "," << c.col;
            // A blank to the left shows that the corner is the outer edge of the box. At column 0
            // there is no such cell.
            if (box.left > 0) {
                EXPECT_EQ(text(box.top, box.left - 1, 1), " ");
            }
            hb.push_key(key::esc);
        });
        if (c.multi)
            vPopMenuRL(c.row, c.col, c.names, 1, nullptr, "");
        else
            vPopMenuSL(c.row, c.col, c.names, 1, nullptr, "");
        // The hook refers to this round's `box` and `seen`, so it is removed before they go out of
        // scope.
        hb.set_on_idle(nullptr);
        EXPECT_TRUE(seen);
    }
}
