/*
 * Checks the pop-ups that ask for a line of text, show a message or offer buttons: their results,
 * their drawing and the screen they leave behind. A position of -1, -1 puts the box in the middle
 * of the screen, which is why row 12 is the one examined after closing. Keys are queued before a
 * call, and checks of an open box run in an idle hook that ends by pushing the input that closes
 * it.
 */
#include <cstring>

#include "kit_fixture.h"

using PopupTest = KitTest;

// A character or Backspace as the first key replaces the whole start text, while a cursor key
// first keeps it for editing. Thus 'a' after Backspace gives "a", not "OLa", and Left then
// Backspace turns "OLD" into "OD". Esc leaves the caller's buffer as it was.
TEST_F(PopupTest, EntryEditing)
{
    struct Case {
        const char* start;
        std::vector<int> keys;
        int result;
        const char* after;
    } cases[] = {
        {"OLD.SYX", {key::enter}, 13, "OLD.SYX"},
        {"OLD.SYX", {'n', 'e', 'w', key::enter}, 13, "new"},
        {"OLD", {key::end, 'X', key::enter}, 13, "OLDX"},
        {"OLD", {key::home, 'X', key::enter}, 13, "XOLD"},
        {"OLD", {key::left, key::backspace, key::enter}, 13, "OD"},
        {"OLD", {key::home, key::del, key::right, 'x', key::enter}, 13, "LxD"},
        {"OLD", {key::backspace, 'a', key::enter}, 13, "a"},
        {"OLD", {'a', 'b', key::esc}, 27, "OLD"},
        {"", {'1', '2', '3', '4', '5', '6', key::enter}, 13, "1234"},  // at most max
        {"ABCDEFGH", {key::enter}, 13, "ABCD"},  // a longer start is cut to max
    };
    for (const Case& c : cases) {
        char buf[16];
        // The filler makes a missing terminator visible: "1234" written without one would compare
        // as "1234!!!".
        std::memset(buf, '!', sizeof buf);
        std::strcpy(buf, c.start);
        int max = 4;
        if (std::strlen(c.start) > 4 && c.keys.size() == 1)
            buf[8] = '\0';
        // The seven characters of "OLD.SYX" would be cut to four under the usual limit.
        if (std::strcmp(c.start, "OLD.SYX") == 0)
            max = 12;
        for (int k : c.keys)
            hb.push_key(k);
        EXPECT_EQ(vPopGetStr(-1, -1, "File name:", buf, max), c.result) << c.start;
        EXPECT_STREQ(buf, c.after) << c.start;
        EXPECT_EQ(hb.line(12), std::string(80, ' '));  // closed and restored
    }
}

TEST_F(PopupTest, EntryShowsPromptAndTextCentred)
{
    char buf[20] = "K1.TEM";
    bool looked = false;
    hb.set_on_idle([&] {
        if (looked)
            return;
        looked = true;
        auto [r, c] = find("Template file:");
        EXPECT_GT(r, 8);
        EXPECT_LT(r, 14);
        auto [fr, fc] = find("K1.TEM");
        EXPECT_EQ(fr, r + 1);
        EXPECT_EQ(fc, c);
        EXPECT_NE(hb.attr(fr, fc), 0x07);
        hb.push_key(key::esc);
    });
    EXPECT_EQ(vPopGetStr(-1, -1, "Template file:", buf, 12), 27);
    EXPECT_TRUE(looked);
}

TEST_F(PopupTest, MessageWaitsForEnterOrEsc)
{
    vPut(12, 0, 0x07, "%s", std::string(80, '-').c_str());
    // Neither 'x' nor F1 may close the box; an early close would leave Enter pending.
    hb.push_keys({'x', key::f1, key::enter});
    vPopMsg(-1, -1, "Done");
    EXPECT_EQ(hb.pending(), 0u);
    EXPECT_EQ(hb.line(12), std::string(80, '-'));

    const char* lines[] = {"first line", "second", nullptr};
    bool seen = false;
    hb.set_on_idle([&] {
        if (seen)
            return;
        seen = true;
        auto [r, c] = find("first line");
        EXPECT_EQ(find("second"), std::make_pair(r + 1, c));
        EXPECT_EQ(text(r - 1, c - 2, 1), "╔");
        hb.push_key(key::esc);
    });
    vPopMsgN(-1, -1, 0, lines);
    EXPECT_TRUE(seen);
}

TEST_F(PopupTest, ButtonsByArrowsHotKeysAndEsc)
{
    const char* buttons[] = {"Yes", "No", "Cancel", nullptr};
    // Buttons count from 1 and Esc gives 0. A first button out of range, such as 9 of 3, starts at
    // button 1, and a letter that no button has is passed over.
    struct Case {
        std::vector<int> keys;
        int first;
        int result;
    } cases[] = {
        {{key::enter}, 1, 1},
        {{key::enter}, 2, 2},
        {{key::right, key::enter}, 1, 2},
        {{key::left, key::enter}, 1, 3},  // wraps
        {{key::tab, key::tab, key::tab, key::enter}, 1, 1},
        {{key::shift_tab, key::enter}, 2, 1},
        {{'n'}, 1, 2},
        {{'C'}, 1, 3},
        {{'z', 'y'}, 3, 1},
        {{key::esc}, 1, 0},
        {{key::enter}, 9, 1},
    };
    for (const Case& c : cases) {
        for (int k : c.keys)
            hb.push_key(k);
        EXPECT_EQ(vPopMsgButtons(-1, -1, "Save changes?", buttons, c.first), c.result);
        EXPECT_EQ(hb.pending(), 0u);
    }
}

TEST_F(PopupTest, ButtonsHighlightTheFirstAndAnswerClicks)
{
    const char* buttons[] = {"Yes", "No", nullptr};
    bool seen = false;
    hb.set_on_idle([&] {
        if (seen)
            return;
        seen = true;
        auto [yr, yc] = find(" Yes ");
        auto [nr, nc] = find(" No ");
        EXPECT_EQ(yr, nr);
        EXPECT_NE(hb.attr(nr, nc + 1), hb.attr(yr, yc + 1));
        EXPECT_EQ(hb.attr(nr, nc + 1), 0x70);
        // The highlight is on button 2 and the click on button 1, so the result of 1 can come only
        // from the click. The leading space in " Yes " makes yc + 1 the column of the Y.
        hb.push_click(yr, yc + 1);
    });
    EXPECT_EQ(vPopMsgButtons(-1, -1, "Overwrite?", buttons, 2), 1);
}
