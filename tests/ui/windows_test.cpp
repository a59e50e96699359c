/*
 * Drives the kit's text windows and checks the characters, attributes and cursor position they
 * leave on the screen. A window is added, optionally given a border, and made current with
 * vWindowGoto; from then on vPut counts from that window's corner. Deleting it brings back what it
 * covered and the window before it. The current window and cursor are shared state, so the order
 * of calls within a test matters.
 */
#include <cstring>

#include "kit_fixture.h"

using WindowTest = KitTest;

TEST_F(WindowTest, StartsBlankWithWholeScreenCurrent)
{
    EXPECT_EQ(v_normal, 0x07);
    EXPECT_EQ(w_trow, 0);
    EXPECT_EQ(hb.line(0), std::string(80, ' '));
    EXPECT_EQ(hb.attr(24, 79), 0x07);
    // Only five of the eight letters fit in columns 75 to 79.
    vPut(24, 75, 0x1F, "%s", "ABCDEFGH");  // the whole screen is the window
    EXPECT_EQ(text(24, 75, 5), "ABCDE");
    EXPECT_EQ(hb.attr(24, 79), 0x1F);
}

TEST_F(WindowTest, AddRefusesBadRectangles)
{
    // Covers negative edges, one past the last row (24) and column (79), and top or left beyond
    // its opposite edge.
    struct Case {
        int top, left, bottom, right;
        // clang-format off
    } bad[] = {{-1, 0, 5, 5}, {0, -1, 5, 5}, {0, 0, 25, 5}, {0, 0, 5, 80},
               {6, 0, 5, 5},  {0, 6, 5, 5},  {-9999, -9999, 99999, 99999}};
    // clang-format on
    for (const Case& c : bad)
        EXPECT_EQ(vWindowAdd(c.top, c.left, c.bottom, c.right), 0);
    EXPECT_GT(vWindowAdd(0, 0, 24, 79), 0);
}

TEST_F(WindowTest, AddFailsWhenAllWindowsAreTaken)
{
    // Starts non-zero so that the loop runs; 200 is only a cap in case no call ever fails.
    int last = 1;
    for (int i = 0; i < 200 && last != 0; ++i)
        last = vWindowAdd(1, 1, 2, 2);
    EXPECT_EQ(last, 0);
}

TEST_F(WindowTest, BorderedWindowDrawsDoubleLineAndWritesInside)
{
    // Lies inside the coming window, to be cleared by vWindowGoto and brought back by the delete.
    vPut(10, 10, 0x07, "%s", "under");
    int w = vWindowAdd(4, 5, 20, 75);
    ASSERT_GT(w, 0);
    vWindowSetRules(w, 0x8A);
    vWindowGoto(w);
    EXPECT_EQ(w_trow, 4);
    EXPECT_EQ(text(4, 5, 3), "╔══");
    EXPECT_EQ(text(4, 74, 2), "═╗");
    EXPECT_EQ(text(20, 5, 2), "╚═");
    EXPECT_EQ(text(20, 75, 1), "╝");
    EXPECT_EQ(text(12, 5, 1), "║");
    EXPECT_EQ(text(10, 10, 5), "     ");  // cleared inside

    // Row 2, column 2 of the window is two cells in from its corner.
    vPut(2, 2, 0x1E, "%s", "Loading");
    EXPECT_EQ(text(6, 7, 7), "Loading");
    EXPECT_EQ(hb.attr(6, 7), 0x1E);
    // The position is kept in screen coordinates, just after the text: row 4 + 2, column 5 + 2 + 7
    // = 14.
    EXPECT_EQ(v_real_row, 6);
    EXPECT_EQ(v_real_col, 14);

    // Clipped at the inside's right edge, the border stays.
    vPut(3, 60, 0x07, "%s", "0123456789ABCDEFGHIJ");
    // Window column 60 is screen column 65, and the inside ends at 74, so ten of the twenty
    // characters fit.
    EXPECT_EQ(text(7, 65, 10), "0123456789");
    EXPECT_EQ(text(7, 75, 1), "║");
    // Rows on or outside the border write nothing.
    vPut(0, 2, 0x07, "%s", "top");
    // Window row 16 is screen row 20, the bottom border.
    vPut(16, 2, 0x07, "%s", "bottom");
    vPut(30, 2, 0x07, "%s", "far");
    EXPECT_EQ(text(4, 7, 3), "═══");
    EXPECT_EQ(text(20, 7, 6), "══════");

    vWindowDelete(w);
    EXPECT_EQ(w_trow, 0);
    EXPECT_EQ(text(10, 10, 5), "under");
    EXPECT_EQ(text(4, 5, 1), " ");
    vPut(0, 0, 0x07, "%s", "back");  // window 0 is current again
    EXPECT_EQ(text(0, 0, 4), "back");
}

TEST_F(WindowTest, GotoClearsEachTimeAndDeleteReturnsToThePreviousWindow)
{
    int outer = vWindowAdd(2, 2, 12, 40);
    int inner = vWindowAdd(5, 5, 8, 30);
    vWindowSetRules(outer, 0x8A);
    vWindowGoto(outer);
    vPut(1, 1, 0x07, "%s", "outer");
    vWindowGoto(inner);
    vPut(0, 0, 0x07, "%s", "inner");  // no border: the corner is inside
    EXPECT_EQ(text(5, 5, 5), "inner");
    // Going to the window that is already current clears it again.
    vWindowGoto(inner);
    EXPECT_EQ(text(5, 5, 5), "     ");
    vWindowDelete(inner);
    EXPECT_EQ(w_trow, 2);
    EXPECT_EQ(text(3, 3, 5), "outer");
    vWindowDelete(outer);
    EXPECT_EQ(w_trow, 0);
    EXPECT_EQ(text(2, 2, 1), " ");
}

TEST_F(WindowTest, SaveAndRestoreNest)
{
    vPut(0, 0, 0x07, "%s", "first");
    xLocate(3, 4);
    vWindowSave(0);
    vPut(0, 0, 0x4F, "%s", "second");
    xLocate(7, 8);
    vWindowSave(0);
    vClear();
    // Saves come back last in, first out, with attributes and cursor.
    vWindowRest(0);
    EXPECT_EQ(text(0, 0, 6), "second");
    EXPECT_EQ(hb.attr(0, 0), 0x4F);
    EXPECT_EQ(v_real_row, 7);
    vWindowRest(0);
    // The trailing blank shows that the longer "second" is wholly gone.
    EXPECT_EQ(text(0, 0, 6), "first ");
    EXPECT_EQ(hb.attr(0, 0), 0x07);
    EXPECT_EQ(v_real_row, 3);
    EXPECT_EQ(v_real_col, 4);
    EXPECT_EQ(hb.screen().cursor_col, 4);
    vWindowRest(0);  // nothing left to restore: no change
    EXPECT_EQ(text(0, 0, 5), "first");
}
