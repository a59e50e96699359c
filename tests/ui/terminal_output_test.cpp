// What the terminal backend writes for a screen: the difference only, attributes as one
// sequence when they change, the cursor the short way.
#include <gtest/gtest.h>

#include <string>

#include "ui/terminal_notice.h"
#include "ui/terminal_output.h"

namespace {

using ui::Cell;
using ui::ColourDepth;
using ui::Screen;
using ui::TerminalOutput;

// Every cell becomes a space in the given attribute, 0x07 being light grey on black. The cursor is
// hidden, so the expected bytes of a later frame need not end with a sequence that places or shows
// it.
Screen blank(uint8_t attr = 0x07)
{
    Screen s{};
    for (auto& row : s.cells)
        for (Cell& c : row)
            c = Cell{' ', attr};
    s.cursor_visible = false;
    return s;
}

// Text goes in as raw character codes, one per cell. The column is not checked, so the caller must
// keep col plus the length within 80. The screen's own cursor fields stay as they were.
void put(Screen& s, int row, int col, const std::string& text, uint8_t attr)
{
    for (char ch : text)
        s.cells[row][col++] = Cell{static_cast<uint8_t>(ch), attr};
}

// An output that has shown `s` already.
TerminalOutput shown(const Screen& s, ColourDepth depth = ColourDepth::sixteen)
{
    ui::OutputSettings settings;
    settings.depth = depth;
    TerminalOutput out(settings);
    // The bytes are dropped on purpose: the call is made for what the output remembers, so that
    // the next frame is measured against `s`.
    out.frame(s);
    return out;
}

TEST(TerminalOutput, TheFirstFrameClearsAndWritesEveryCell)
{
    Screen s = blank(0x1F);
    put(s, 0, 0, "Kelvo", 0x1F);
    TerminalOutput out;
    std::string bytes = out.frame(s);
    // Searching with rfind from position 0 can match only at the start, so this tests a prefix.
    // Attribute 0x1F is bright white on blue: foreground 15 gives 97, and background 1 gives 44
    // because the PC and ANSI number the colours differently.
    EXPECT_EQ(bytes.rfind("\033[0;37;40m\033[H\033[2J\033[97;44mKelvo ", 0), 0u) << bytes;
    // 2000 cells, and a position for each row after the first.
    EXPECT_LT(bytes.size(), 2000u + 24 * 8 + 40);
    // Hiding the cursor takes six bytes, and they must be the very last ones of the frame.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "\033[?25l");
}

TEST(TerminalOutput, NothingChangedWritesNothing)
{
    Screen s = blank();
    TerminalOutput out = shown(s);
    // Even the hidden cursor is not stated again when it was hidden before.
    EXPECT_EQ(out.frame(s), "");
}

TEST(TerminalOutput, AClearFollowedByARepaintIsTheDifferenceOnly)
{
    Screen before = blank(0x17);
    put(before, 0, 0, "Kelvo 2.00 - Generic File Editor", 0x1F);
    put(before, 5, 10, "Cutoff  17", 0x17);
    TerminalOutput out = shown(before);
    Screen after = blank(0x17);  // cleared, then painted again with one value changed
    put(after, 0, 0, "Kelvo 2.00 - Generic File Editor", 0x1F);
    put(after, 5, 10, "Cutoff  71", 0x17);
    // The value starts at column 10 + 8 = 18, which is 19 when counted from 1, and row 5 becomes
    // 6. Both digits differ, so both are written. No attribute is sent because the previous frame
    // ended in 0x17 cells.
    EXPECT_EQ(out.frame(after), "\033[6;19H71");
}

// Each case: a run of cells written over a known state; what goes out for it.
TEST(TerminalOutput, AttributesAreOneSequenceWithWhatChanges)
{
    struct Case {
        const char* what;
        ColourDepth depth;
        uint8_t from, to;
        std::string bytes;
    };
    // Red is 4 on the PC and 1 in ANSI, so background 4 goes out as 41. With eight colours
    // brightness is carried by bold: 1 turns it on, 22 off. In mono, 0x70 is reverse (7, off with
    // 27) and 0x01 is underline (4, off with 24); going from one to the other needs both codes in
    // a single sequence.
    const Case cases[] = {
        {"foreground only", ColourDepth::sixteen, 0x17, 0x1E, "\033[3;4H\033[93mX"},
        {"background only", ColourDepth::sixteen, 0x17, 0x47, "\033[3;4H\033[41mX"},
        {"both", ColourDepth::sixteen, 0x17, 0x70, "\033[3;4H\033[30;47mX"},
        {"bright as bold", ColourDepth::eight, 0x17, 0x1F, "\033[3;4H\033[1mX"},
        {"bold off", ColourDepth::eight, 0x1F, 0x17, "\033[3;4H\033[22mX"},
        {"mono reverse", ColourDepth::mono, 0x07, 0x70, "\033[3;4H\033[7mX"},
        {"mono underline for blue", ColourDepth::mono, 0x07, 0x01, "\033[3;4H\033[4mX"},
        {"mono underline off", ColourDepth::mono, 0x01, 0x07, "\033[3;4H\033[24mX"},
        {"mono reverse off", ColourDepth::mono, 0x70, 0x07, "\033[3;4H\033[27mX"},
        {"mono underline to reverse", ColourDepth::mono, 0x01, 0x70, "\033[3;4H\033[24;7mX"},
    };
    for (const Case& c : cases) {
        Screen s = blank(c.from);
        TerminalOutput out = shown(s, c.depth);
        // A single cell differs, so the bytes are one position, one attribute sequence and the
        // character.
        put(s, 2, 3, "X", c.to);
        EXPECT_EQ(out.frame(s), c.bytes) << c.what;
    }
}

TEST(TerminalOutput, AttributesStandAfterAFrame)
{
    Screen s = blank();
    TerminalOutput out = shown(s);
    put(s, 2, 3, "A", 0x1E);
    // Going from 0x07 to 0x1E changes both halves, so foreground and background are both sent. No
    // reset follows the A, which is what the next frame relies on.
    EXPECT_EQ(out.frame(s), "\033[3;4H\033[93;44mA");
    put(s, 7, 3, "B", 0x1E);  // the same attribute: no sequence for it
    EXPECT_EQ(out.frame(s), "\033[8;4HB");
}

TEST(TerminalOutput, TheCursorGoesTheShortWay)
{
    struct Case {
        const char* what;
        int second_col;
        std::string bytes;
    };
    // After X the cursor stands at column 11. Y at column 14 leaves three blanks, and writing them
    // costs three bytes against four for a move. Y at column 20 leaves nine, so the four bytes of
    // "\033[9C" win. The cells between share X's attribute, so rewriting them needs no attribute
    // sequence.
    const Case cases[] = {
        {"next cell", 11, "\033[3;11HXY"},
        {"one between: written again", 12, "\033[3;11HX Y"},
        {"three between: written again", 14, "\033[3;11HX   Y"},
        {"farther: moved right", 20, "\033[3;11HX\033[9CY"},
    };
    for (const Case& c : cases) {
        Screen s = blank();
        TerminalOutput out = shown(s);
        put(s, 2, 10, "X", 0x07);
        put(s, 2, c.second_col, "Y", 0x07);
        EXPECT_EQ(out.frame(s), c.bytes) << c.what;
    }
}

TEST(TerminalOutput, TheCursorIsPlacedAndShownAtTheEnd)
{
    Screen s = blank();
    TerminalOutput out = shown(s);
    s.cursor_visible = true;
    s.cursor_row = 4;
    s.cursor_col = 20;
    // Position comes before visibility, and both count from 1 on the wire: row 4, column 20 goes
    // out as 5;21.
    EXPECT_EQ(out.frame(s), "\033[5;21H\033[?25h");
    put(s, 4, 20, "7", 0x07);
    s.cursor_col = 21;
    EXPECT_EQ(out.frame(s), "7");  // the cursor is already where it belongs after it
}

TEST(TerminalOutput, GlyphsBeyondAscii)
{
    Screen s = blank();
    TerminalOutput out = shown(s);
    s.cells[0][0] = Cell{0xCD, 0x07};
    EXPECT_EQ(out.frame(s), "\033[1;1H\u2550");

    ui::OutputSettings ascii;
    // Without UTF-8 the line-drawing and block characters go out as plain ASCII look-alikes, still
    // one character per cell so that columns stay aligned.
    ascii.utf8 = false;
    TerminalOutput plain(ascii);
    Screen t = blank();
    // Uses up the full first frame, so that the next call returns only the four changed cells.
    plain.frame(t);
    t.cells[0][0] = Cell{0xCD, 0x07};
    t.cells[0][1] = Cell{0xBA, 0x07};
    t.cells[0][2] = Cell{0xC9, 0x07};
    t.cells[0][3] = Cell{0xDB, 0x07};
    EXPECT_EQ(plain.frame(t), "\033[1;1H-|+#");
}

// A run of one ASCII cell is the character and its repeat count where the terminal repeats;
// a glyph beyond ASCII is written out, since not every terminal repeats those.
TEST(TerminalOutput, ARunOfOneCellIsRepeatedWhereTheTerminalCan)
{
    struct Case {
        const char* what;
        bool repeat;
        uint8_t ch;
        std::string run;
    };
    std::string blanks(12, ' ');
    std::string line;
    // The glyph takes several bytes in UTF-8, so the run is built by appending; the string
    // constructor used for the blanks repeats a single char.
    for (int i = 0; i < 12; ++i)
        line += "\u2550";
    // The repeat sequence counts copies after the character already written: one blank plus 11
    // more makes the 12 cells.
    const Case cases[] = {
        {"blanks, no repeat", false, ' ', blanks},
        {"blanks repeated", true, ' ', " \033[11b"},
        {"a frame line is not", true, 0xCD, line},
    };
    for (const Case& c : cases) {
        ui::OutputSettings settings;
        settings.repeat = c.repeat;
        TerminalOutput out(settings);
        Screen s = blank();
        out.frame(s);
        for (int col = 10; col < 22; ++col)
            s.cells[3][col] = Cell{c.ch, 0x1F};
        // Ends the run before the edge of the row. The x is expected with no position before it,
        // so the output must know where a repeat leaves the cursor.
        s.cells[3][22] = Cell{'x', 0x1F};
        EXPECT_EQ(out.frame(s), "\033[4;11H\033[97;44m" + c.run + "x") << c.what;
        // An empty second frame shows that repeated cells were also remembered as written.
        EXPECT_EQ(out.frame(s), "") << c.what;
    }
}

// The rest of a row blanked in one attribute is erased where the terminal erases in the
// background colour and that is shorter; a blank that erasing cannot give is written.
TEST(TerminalOutput, ABlankedRestOfARowIsErased)
{
    struct Case {
        const char* what;
        ColourDepth depth;
        int from_col;
        uint8_t attr;
        // When false, an x is put at column 75, so blanks 70 to 74 must be written and only the
        // four cells after it can be erased.
        bool to_end;
        std::string bytes;
        std::string after;  // for a "y" then written at from_col
    };
    // clang-format off
    const Case cases[] = {
        {"to the end", ColourDepth::sixteen, 10, 0x1F, true, "\033[4;11H\033[97;44m\033[K", "y"},
        {"the last four cells", ColourDepth::sixteen, 76, 0x1F, true,
         "\033[4;77H\033[97;44m\033[K", "y"},
        {"the last three: written", ColourDepth::sixteen, 77, 0x1F, true,
         "\033[4;78H\033[97;44m   ", "\033[4;78Hy"},
        {"after a character", ColourDepth::sixteen, 70, 0x1F, false,
         "\033[4;71H\033[97;44m     x\033[K", "\033[4;71Hy"},
        {"reverse in mono: written", ColourDepth::mono, 74, 0x70, true,
         "\033[4;75H\033[7m      ", "\033[4;75Hy"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ui::OutputSettings settings;
        settings.depth = c.depth;
        settings.erase_line = true;
        TerminalOutput out(settings);
        Screen s = blank();
        // Filling the row with another character makes each later blank a real change. The erase
        // sequence is three bytes, so four blanks are erased while three are simply written.
        put(s, 3, 0, std::string(80, 'o'), 0x07);
        out.frame(s);
        for (int col = c.from_col; col < 80; ++col)
            s.cells[3][col] = Cell{' ', c.attr};
        if (!c.to_end)
            s.cells[3][75] = Cell{'x', c.attr};
        EXPECT_EQ(out.frame(s), c.bytes) << c.what;
        EXPECT_EQ(out.frame(s), "") << c.what;
        // Where erasing began, the cursor stayed.
        put(s, 3, c.from_col, "y", c.attr);
        EXPECT_EQ(out.frame(s), c.after) << c.what;
    }
}

TEST(TerminalOutput, TheLastCellIsLeftAloneWhereWritingItWouldScroll)
{
    Screen s = blank();
    ui::OutputSettings settings;
    settings.avoid_corner = true;
    TerminalOutput out(settings);
    out.frame(s);
    // Both cells of the last row change, but only the A at column 78 goes out; the B in the bottom
    // right corner is held back.
    put(s, 24, 78, "AB", 0x07);
    EXPECT_EQ(out.frame(s), "\033[25;79HA");
}

TEST(TerminalOutput, AfterANoticeTheNextFrameIsWhole)
{
    Screen s = blank();
    TerminalOutput out = shown(s);
    std::string notice = out.notice({"small"}, 3, {2});
    // Row 3 and column 2 count from 0 and become 4;3. Attributes are reset before the clear, so
    // the notice does not inherit the last frame's colours.
    EXPECT_EQ(notice, "\033[0m\033[H\033[2J\033[?25l\033[4;3Hsmall");
    // The screen itself has not changed since it was shown, yet the notice overwrote the display,
    // so the next frame must clear and start afresh.
    EXPECT_NE(out.frame(s).find("\033[2J"), std::string::npos);
}

TEST(TooSmallNotice, BreaksBetweenPhrasesToFitTheWindow)
{
    struct Case {
        int cols, rows;
        std::vector<std::string> lines;
    };
    // The whole sentence is 64 characters, so it fits in 79 columns but not in 60. At 30 columns
    // the word "of" would still fit on the first line (25 characters), but "of at least" is kept
    // together and moves down.
    const Case cases[] = {
        {79, 25, {"Kelvo needs a terminal of at least 80 x 25; this one is 79 x 25."}},
        {60, 20, {"Kelvo needs a terminal of at least 80 x 25;", "this one is 60 x 20."}},
        {30, 10, {"Kelvo needs a terminal", "of at least 80 x 25;", "this one is 30 x 10."}},
        {12, 5, {"Kelvo needs", "a terminal", "of at least", "80 x 25;", "this one is", "12 x 5."}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = ui::too_small_notice(c.cols, c.rows);
        EXPECT_EQ(lines, c.lines) << c.cols << " x " << c.rows;
        for (const std::string& line : lines)
            EXPECT_LE(static_cast<int>(line.size()), c.cols) << line;
    }
}

}  // namespace
