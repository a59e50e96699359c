// Painting: headline, literals, key line, field values and the message line.
#include "screen/paint.h"
#include "screen_test.h"

namespace {

// Compares what painting leaves on the headless screen, characters and attributes alike, with rows
// spelled out in the tests. Most tests fill a template by hand, paint it and read back rows or
// spans of cells; the formatting test calls fieldf directly instead. V refers to the same colour
// set that the hand-built templates carry, so expected attributes follow any change to it.
const video_struct& V = TestTemplate::colour;

std::string padded(std::string s)
{
    // resize cuts as well as pads, so a text longer than 80 would lose its end unnoticed.
    s.resize(80, ' ');
    return s;
}

// The wide gap leaves columns 18 to 26 free for F4=Prompt, which shows only while the current
// field has a table.
const std::string key_line =
    "F1=Help  F3=Exit             F7=Load  F9/F10=Open/Save  Alt-F9/F10=Receive/Send";

using PaintTest = ScreenTest;

TEST_F(PaintTest, EmptyScreenHasHeadlineAndKeyLineOnly)
{
    template_struct* t = tt.record();
    t->template_loaded = 0;
    tt.literal(3, 3, "not shown without a template");
    // record() is called again because adding a literal can move the array and changes its count.
    // It returns the same struct, so template_loaded is still 0.
    kE_display_literals(tt.record());

    std::string headline = padded("Kelvo 2.00 - Generic File Editor");
    headline.replace(34, 9, "Template:");
    headline.replace(44, 5, "*NONE");
    headline.replace(59, 5, "File:");
    headline.replace(65, 5, "*NONE");
    EXPECT_EQ(line(0), headline);
    for (int r = 1; r < 24; ++r)
        EXPECT_EQ(line(r), padded("")) << "row " << r;
    EXPECT_EQ(line(24), padded(key_line));

    EXPECT_EQ(attr_at(0, 0), V.v_literal);
    EXPECT_EQ(attr_at(0, 34), V.v_literal);
    EXPECT_EQ(attr_at(0, 44), V.v_output);
    EXPECT_EQ(attr_at(0, 59), V.v_literal);
    EXPECT_EQ(attr_at(0, 65), V.v_output);
    EXPECT_EQ(attr_at(12, 40), V.v_literal);  // the background
    EXPECT_EQ(attr_at(24, 0), V.v_command_keys);
}

TEST_F(PaintTest, LongNamesAreCutByTheFileLabelAndTheScreenEdge)
{
    template_struct* t = tt.record();
    std::strcpy(t->template_file_name, "ABCDEFGHIJKLMNO.TEM");
    std::strcpy(t->patch_file_name, "PQRSTUVWXYZ0123.SYX");
    kE_display_headline(t);
    // The template name starts at column 44 and the label at 59, which leaves 15 cells; the patch
    // name has 15 more from column 65 to the edge. Both names have 19 characters and so lose their
    // last four.
    EXPECT_EQ(line(0),
              "Kelvo 2.00 - Generic File Editor  Template: ABCDEFGHIJKLMNOFile: "
              "PQRSTUVWXYZ0123");
}

TEST_F(PaintTest, LiteralsAreShownAsTyped)
{
    // The percent signs would be altered if the text were ever used as a printf format.
    tt.literal(2, 5, "Level 100% %s %d");
    tt.literal(3, 0, "Edge");
    tt.literal(0, 0, "");  // an empty position
    kE_display_literals(tt.record());
    EXPECT_EQ(line(2), padded("     Level 100% %s %d"));
    EXPECT_EQ(line(3), padded("Edge"));
    EXPECT_EQ(attr_at(2, 5), V.v_literal);
}

// For numbers the width is a minimum: 5 in width 3 gets two leading blanks, while 1000 keeps its
// four digits. Text comes back as stored, without padding to the width.
TEST_F(PaintTest, FieldValuesAreFormattedByTypeAndWidth)
{
    struct Case {
        char type;
        int width;
        int fnum;
        const char* falp;
        const char* shown;
    } cases[] = {
        {'D', 3, 5, "", "  5"},
        {'D', 3, -12, "", "-12"},
        {'D', 3, 1000, "", "1000"},
        {'D', 1, 7, "", "7"},
        {'D', 0, 42, "", "42"},
        {'D', 12, -5, "", "          -5"},
        {'D', 20, 32767, "", "               32767"},
        {'D', 5, -32768, "", "-32768"},
        {'X', 3, 9, "ignored", "  9"},  // any letter but "A" shows the number
        {'A', 8, 0, "50% %s", "50% %s"},
        {'A', 4, 0, "", ""},
    };
    for (const Case& c : cases) {
        TestTemplate one;
        int n = one.field(5, 10, c.width, c.type, c.fnum);
        one.text(n, c.falp);
        // fieldf takes only a buffer and a field number and finds the field through this pointer,
        // which has to be set here because nothing is painted.
        screen::template_ptr = one.record();
        char work[80];
        EXPECT_STREQ(screen::fieldf(work, n), c.shown) << c.type << c.width << " " << c.fnum;
    }
}

TEST_F(PaintTest, FieldsArePaintedInTheirAttributes)
{
    tt.field(5, 10, 3, 'D', 5);
    tt.field(5, 20, 3, 'D', -12);
    tt.field(6, 10, 3, 'D', 1000);
    int text = tt.field(7, 10, 6, 'A');
    tt.text(text, "abc   ");
    tt.hidden();
    paint();
    // Only the current field, the first, has brackets; the cells on either side of the others stay
    // blank.
    EXPECT_EQ(cells(5, 9, 15), "[  5]      -12 ");
    EXPECT_EQ(cells(6, 9, 6), " 1000 ");
    EXPECT_EQ(cells(7, 10, 6), "abc   ");
    EXPECT_EQ(attr_at(5, 9), V.v_cursor);
    EXPECT_EQ(attr_at(5, 10), V.v_input_selected);
    EXPECT_EQ(attr_at(5, 13), V.v_cursor);
    EXPECT_EQ(attr_at(5, 20), V.v_input);
    EXPECT_EQ(attr_at(6, 13), V.v_input);  // a number runs past its field's end
    EXPECT_EQ(cursor(), std::make_pair(5, 10));
}

// The message line of the current field, with the value name and the prompt hint.
TEST_F(PaintTest, MessageLineOfTheCurrentField)
{
    const std::string seventy(70, 'm');
    struct Case {
        const char* name;
        int fp1, fp2;
        std::string row23, row24_hint;
    } cases[] = {
        {"first only", 1, 0, padded("Cutoff frequency").substr(0, 79), "         "},
        {"joined", 1, 2, padded("Cutoff frequency of the filter").substr(0, 79), "         "},
        {"cut at 79", 3, 3, (seventy + seventy).substr(0, 79), "         "},
        {"no such first message", 9, 0, std::string(79, ' '), "         "},
        {"message 0", 0, 2, padded(" of the filter").substr(0, 79), "         "},
    };
    for (const Case& c : cases) {
        TestTemplate one;
        one.message("Cutoff frequency");
        one.message(" of the filter");
        one.message(seventy.c_str());
        int n = one.field(5, 10, 3);
        one.messages(n, c.fp1, c.fp2);
        paint(one);
        EXPECT_EQ(cells(23, 0, 79), c.row23) << c.name;
        EXPECT_EQ(cells(23, 79, 1), " ") << c.name;
        EXPECT_EQ(cells(24, 18, 9), c.row24_hint) << c.name;
        EXPECT_EQ(attr_at(23, 0), V.v_message) << c.name;
    }
}

TEST_F(PaintTest, ValueNameAndPromptForAFieldWithATable)
{
    tt.message("Wave");
    int wave = tt.field(5, 10, 3, 'D', 1);
    tt.messages(wave, 1, 0);
    // Two names share the value 1, and the first of them in the table is the one shown.
    tt.table(wave, {{"Saw", 0}, {"Square", 1}, {"Also square", 1}});
    int odd = tt.field(6, 10, 3, 'D', 7);
    tt.messages(odd, 1, 0);
    tt.table(odd, {{"Saw", 0}});
    int empty = tt.field(7, 10, 3, 'D', 0);
    tt.messages(empty, 1, 0);
    tt.table(empty, {});
    tt.field(8, 10, 3);
    template_struct* t = paint();

    // "Wave" and 48 blanks reach column 52, where the seven cells of the label begin; the value's
    // name follows at 59.
    EXPECT_EQ(cells(23, 0, 79), padded("Wave" + std::string(48, ' ') +
                                       "\xDE"
                                       "Value"
                                       "\xDD"
                                       "Square")
                                    .substr(0, 79));
    EXPECT_EQ(cells(24, 18, 9), "F4=Prompt");
    EXPECT_EQ(attr_at(23, 52), V.v_message);
    EXPECT_EQ(attr_at(23, 59), V.v_message);
    EXPECT_EQ(attr_at(24, 18), V.v_command_keys);
    // line() returns UTF-8, where cells() gives code page 437 bytes, so the half blocks are
    // spelled differently here. Cutting at byte 52 works because everything before it is ASCII.
    EXPECT_EQ(line(23).substr(52), "\u2590Value\u258CSquare" + std::string(15, ' '));

    kE_key_press(t, key::tab);
    EXPECT_EQ(cells(23, 59, 16), "***UNDEFINED*** ");
    EXPECT_EQ(cells(6, 10, 3), "  7");  // the value itself is still shown

    kE_key_press(t, key::tab);  // an empty table names no value, yet it is a table
    EXPECT_EQ(cells(23, 52, 23),
              "\xDE"
              "Value"
              "\xDD"
              "***UNDEFINED*** ");
    EXPECT_EQ(cells(24, 18, 9), "F4=Prompt");
    EXPECT_EQ(cells(7, 10, 3), "  0");

    kE_key_press(t, key::tab);  // to a field without a table
    // This field has no messages either, so the whole line must be cleared of the previous field's
    // text.
    EXPECT_EQ(cells(23, 0, 79), std::string(79, ' '));
    EXPECT_EQ(cells(24, 18, 9), "         ");
    EXPECT_EQ(line(24), padded(key_line));
}

}  // namespace
