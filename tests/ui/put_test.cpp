/*
 * Checks the drawing calls at cell level: text, single cells, fills, clearing and cursor moves,
 * first with ordinary arguments and then with extreme ones. Most positions are relative to the
 * current window, and v_real_row and v_real_col give the cursor's place on the whole 25 by 80
 * screen. The extreme cases compare the screen with an earlier copy, so a stray write shows up
 * wherever it lands.
 */
#include <climits>
#include <cstring>

#include "kit_fixture.h"

using PutTest = KitTest;

TEST_F(PutTest, PutFormatsAndMovesTheCursorAfterTheText)
{
    // "ab" padded to four, the bar and 7 padded to three make 8 cells, so the cursor goes from
    // column 10 to 18.
    int n = vPut(3, 10, 0x1F, "%-4s|%3d", "ab", 7);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(text(3, 10, 8), "ab  |  7");
    EXPECT_EQ(v_real_row, 3);
    EXPECT_EQ(v_real_col, 18);
}

TEST_F(PutTest, CellWritesFillsAndClears)
{
    // The character is a CP437 byte, read back as its Unicode form. Unlike vPut, this call leaves
    // the cursor on the cell it wrote, which is why the write at row -1 below replaces it.
    vWriteAttrCh(5, 6, 0x70, 0xDD);
    EXPECT_EQ(text(5, 6, 1), "▌");
    EXPECT_EQ(hb.attr(5, 6), 0x70);
    EXPECT_EQ(v_real_row, 5);
    EXPECT_EQ(v_real_col, 6);
    vWriteAttrCh(-1, 0, 0x07, 'x');  // at the cursor
    EXPECT_EQ(text(5, 6, 1), "x");

    // Both corners are included: rows 1 to 2, columns 1 to 3.
    vFillAttrCh(1, 1, 2, 3, 0x2A, '#');
    EXPECT_EQ(text(1, 0, 5), " ### ");
    EXPECT_EQ(text(2, 1, 3), "###");
    EXPECT_EQ(hb.attr(2, 3), 0x2A);
    vClearLine(1);
    EXPECT_EQ(text(1, 0, 5), "     ");
    EXPECT_EQ(text(2, 1, 3), "###");
    vClear();
    EXPECT_EQ(text(2, 1, 3), "   ");
    EXPECT_EQ(hb.attr(2, 3), 0x07);
}

TEST_F(PutTest, CursorCallsAreWindowRelativeOrAbsolute)
{
    int w = vWindowAdd(10, 20, 15, 60);
    vWindowGoto(w);
    // Window row 1, column 2 is screen row 10 + 1, column 20 + 2. xLocate ignores the window, so
    // its row 3 stays 3.
    vLocate(1, 2);
    EXPECT_EQ(v_real_row, 11);
    EXPECT_EQ(v_real_col, 22);
    xLocate(3, 4);
    EXPECT_EQ(v_real_row, 3);
    vCursorOff();
    EXPECT_FALSE(hb.screen().cursor_visible);
    vCursorOn();
    EXPECT_TRUE(hb.screen().cursor_visible);
    vBell();
    EXPECT_EQ(hb.bells(), 1);
}

// Whatever a caller hands in, nothing lands outside the window's inside (and, under the
// address sanitizer, nothing outside the cell array).
TEST_F(PutTest, HostileArgumentsNeverWriteOutsideTheWindow)
{
    // The values lie at and just past the screen's edges, with the int limits added because a
    // window offset added to INT_MAX would overflow.
    const int hostile[] = {INT_MIN, -100000, -81, -26, -2, -1,   0,      1,
                           24,      25,      79,  80,  81, 1000, 100000, INT_MAX};
    // Longer than the 2000 cells of the whole screen, so running on past any edge would show.
    std::string long_text(5000, 'X');
    for (int bordered = 0; bordered < 2; ++bordered) {
        vInit();
        vFillAttrCh(0, 0, 24, 79, 0x07, '.');
        int w = vWindowAdd(5, 10, 15, 50);
        vWindowSetRules(w, bordered ? 0x8A : 0);
        vWindowGoto(w);
        int in_top = bordered ? 6 : 5, in_left = bordered ? 11 : 10;
        int in_bottom = bordered ? 14 : 15, in_right = bordered ? 49 : 50;
        // Copied after the window is set up, so that a frame counts as outside and must survive
        // too.
        ui::Screen before = hb.screen();
        for (int a : hostile) {
            for (int b : hostile) {
                vPut(a, b, 0x4E, "%s", long_text.c_str());
                vWriteAttrCh(a, b, 0x4E, '@');
                // Whenever a and b differ, one pair of edges is reversed here; the next call
                // reverses both or neither.
                vFillAttrCh(a, b, b, a, 0x4E, '#');
                vFillAttrCh(a, a, b, b, 0x4E, '#');
                vClearLine(a);
                vLocate(a, b);
                xLocate(a, b);
                // xLocate may have left the cursor outside the window, and a write there must not
                // land.
                vWriteAttrCh(-1, 0, 0x4E, '@');
                vMouseAddZone(a, b, a, b, 1, nullptr);
                vMouseClearZone(b, a, a, b);
                EXPECT_GE(v_real_row, 0);
                EXPECT_LT(v_real_row, 25);
                EXPECT_GE(v_real_col, 0);
                EXPECT_LT(v_real_col, 80);
            }
        }
        const ui::Screen& after = hb.screen();
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                bool in = r >= in_top && r <= in_bottom && c >= in_left && c <= in_right;
                if (in)
                    continue;
                ASSERT_EQ(after.cells[r][c].ch, before.cells[r][c].ch) << r << "," << c;
                ASSERT_EQ(after.cells[r][c].attr, before.cells[r][c].attr) << r << "," << c;
            }
        vWindowDelete(w);
    }
}

TEST_F(PutTest, HostilePopUpPositionsStayOnTheScreen)
{
    const int hostile[] = {INT_MIN, -1000, -1, 0, 24, 79, 1000, INT_MAX};
    const char* names[] = {"One", "Two", nullptr};
    const char* buttons[] = {"Yes", "No", nullptr};
    for (int r : hostile)
        for (int c : hostile) {
            char buf[8] = "abc";
            // Each pop-up waits for input, so the key that closes it is queued just before the
            // call.
            hb.push_key(key::esc);
            EXPECT_EQ(vPopGetStr(r, c, "Prompt", buf, 7), key::esc);
            hb.push_key(key::esc);
            EXPECT_EQ(vPopMenuSL(r, c, names, 1, v_std_esc, "T"), 0);
            hb.push_key(key::esc);
            EXPECT_EQ(vPopMenuRL(r, c, names, 1, v_std_esc, ""), 0);
            hb.push_key(key::esc);
            EXPECT_EQ(vPopMsgButtons(r, c, "Sure?", buttons, 1), 0);
            hb.push_key(key::enter);
            vPopMsg(r, c, "Note");
        }
    EXPECT_EQ(hb.line(12), std::string(80, ' '));
}
