// The field mark and the moves between fields.
#include "screen/cursor.h"
#include "screen_test.h"

namespace {

const video_struct& V = TestTemplate::colour;

// Fields in reading order, with a hidden position between two fields of row 6:
//   row 2:          1@35
//   row 4:  2@10    3@30     4@50
//   row 6:          5@30     (6 hidden)   7@60
//   row 8:  8@10      9@35
//   row 10: 10@5
class MoveTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        tt.field(2, 35, 3);
        tt.field(4, 10, 3);
        tt.field(4, 30, 3);
        tt.field(4, 50, 3);
        tt.field(6, 30, 3);
        tt.hidden();
        tt.field(6, 60, 3);
        tt.field(8, 10, 3);
        tt.field(8, 35, 3);
        tt.field(10, 5, 3);
        t = paint();
    }
    template_struct* t = nullptr;
};

TEST_F(MoveTest, EveryMoveReachesTheExpectedField)
{
    struct Case {
        int from;
        int key;
        int to;
        // clang-format off
    } cases[] = {
        {1, key::tab, 2},        {4, key::right, 5},     {5, key::tab, 7},  // skips hidden 6
        {10, key::tab, 1},       {1, key::shift_tab, 10}, {7, key::left, 5},
        {1, key::down, 4},       // column 35 down to a row of 10/30/50: the one at 50
        {9, key::up, 5},         // column 35 up to a row of 30/60: the one at 30
        {5, key::up, 3},         // straight above at the same column, not the field left of it
        {3, key::down, 5},       // straight below at the same column, not the field right of it
        {10, key::up, 8},        // column 5 up to a row of 10/30: leftmost
        {7, key::down, 9},       // column 60 down to that row: rightmost
        {1, key::up, 10},        // top row wraps to the bottom row
        {10, key::down, 1},      // and back
        {2, key::down, 5},       {4, key::down, 7},   {8, key::up, 5},
        {2, key::up, 1},
        {1, 176, 4},             // the character 176 has the low byte of Down
    };
    // clang-format on
    for (const Case& c : cases) {
        screen::clearcursor(t->current_field);
        t->current_field = static_cast<int16_t>(c.from);
        screen::placecursor(c.from);
        kE_key_press(t, c.key);
        EXPECT_EQ(t->current_field, c.to) << "from " << c.from << " key " << c.key;

        const screen_field_struct& to = tt.at(c.to);
        const screen_field_struct& from = tt.at(c.from);
        EXPECT_EQ(cursor(), (std::pair<int, int>{to.fr, to.fc})) << "from " << c.from;
        EXPECT_EQ(cells(to.fr, to.fc - 1, 1), "[");
        EXPECT_EQ(cells(to.fr, to.fc + 3, 1), "]");
        EXPECT_EQ(attr_at(to.fr, to.fc), V.v_input_selected);
        EXPECT_EQ(cells(from.fr, from.fc - 1, 5), "   0 ") << "old mark left on " << c.from;
        EXPECT_EQ(attr_at(from.fr, from.fc), V.v_input);
        EXPECT_EQ(attr_at(from.fr, from.fc - 1), V.v_cursor);
    }
    EXPECT_EQ(backend.bells(), 0);
}

TEST_F(ScreenTest, UpAndDownStayOnARowThatIsTheOnlyOne)
{
    tt.field(5, 10, 3);
    tt.hidden();
    tt.field(5, 30, 3);
    template_struct* t = paint();
    for (int key : {key::up, key::down}) {
        kE_key_press(t, key);
        EXPECT_EQ(t->current_field, 1);
    }
    kE_key_press(t, key::tab);
    EXPECT_EQ(t->current_field, 3);
    for (int key : {key::up, key::down}) {
        kE_key_press(t, key);
        EXPECT_EQ(t->current_field, 3);
    }
    EXPECT_EQ(cursor(), std::make_pair(5, 30));
}

// A template may number its fields up to 32767 with most positions empty; a move that finds no
// other row goes once round the shown fields, not once round the table for every step.
TEST_F(ScreenTest, UpAndDownOnTheOnlyRowOfAMostlyEmptyTableComeBack)
{
    tt.field(5, 10, 3);
    while (tt.record()->fcnt < 32766)
        tt.hidden();
    tt.field(5, 30, 3);
    template_struct* t = paint();
    for (int round = 0; round < 10; ++round) {
        for (int key : {key::up, key::down}) {
            kE_key_press(t, key);
            EXPECT_EQ(t->current_field, 1);
        }
    }
    kE_key_press(t, key::tab);
    EXPECT_EQ(t->current_field, 32767);
    kE_key_press(t, key::up);
    EXPECT_EQ(t->current_field, 32767);
    EXPECT_EQ(cursor(), std::make_pair(5, 30));
}

TEST_F(ScreenTest, MovesWithoutAShownFieldChangeNothing)
{
    for (int shape = 0; shape < 2; ++shape) {
        TestTemplate one;
        if (shape == 1) {
            one.hidden();
            one.hidden();
        }
        template_struct* t = paint(one);
        EXPECT_EQ(t->current_field, 1);
        const std::vector<std::string> before = (vRefresh(), backend.lines());
        for (int key : {key::tab, key::shift_tab, key::up, key::down, key::right, key::left}) {
            kE_key_press(t, key);
            EXPECT_EQ(t->current_field, 1) << "shape " << shape << " key " << key;
        }
        kE_key_press(t, '5');
        kE_key_press(t, key::f4);
        EXPECT_EQ((vRefresh(), backend.lines()), before);
        EXPECT_EQ(backend.bells(), 2 * (shape + 1));
        EXPECT_EQ(t->patch_changed, 0);
    }
}

TEST_F(ScreenTest, AHiddenFirstFieldIsCurrentButUnmarked)
{
    tt.hidden();
    tt.field(5, 10, 3);
    tt.field(7, 10, 3);
    template_struct* t = paint();
    EXPECT_EQ(t->current_field, 1);
    EXPECT_EQ(cells(5, 9, 5), "   0 ");

    kE_key_press(t, '5');  // nothing to type into
    kE_key_press(t, key::f4);
    EXPECT_EQ(backend.bells(), 2);

    kE_key_press(t, key::down);
    EXPECT_EQ(t->current_field, 2);
    EXPECT_EQ(cells(5, 9, 5), "[  0]");

    t->current_field = 1;  // and the previous move goes to the last shown field
    kE_key_press(t, key::shift_tab);
    EXPECT_EQ(t->current_field, 3);
}

TEST_F(ScreenTest, CurrentFieldOutsideTheTemplateMovesToAShownField)
{
    tt.field(5, 10, 3);
    tt.field(7, 10, 3);
    template_struct* t = paint();
    struct Case {
        int from, key, to;
    } cases[] = {{0, key::tab, 1}, {9, key::tab, 1}, {-4, key::shift_tab, 2}, {3, key::up, 1}};
    for (const Case& c : cases) {
        t->current_field = static_cast<int16_t>(c.from);
        kE_key_press(t, c.key);
        EXPECT_EQ(t->current_field, c.to) << c.from;
    }
    t->current_field = 9;
    kE_key_press(t, '1');
    EXPECT_EQ(backend.bells(), 1);
}

// No bracket is written outside the screen, and the cursor still lands on the field.
TEST_F(ScreenTest, BracketsAtTheScreenEdgesAreLeftOut)
{
    tt.field(5, 0, 3);
    tt.field(6, 76, 4);
    template_struct* t = paint();
    EXPECT_EQ(cells(5, 0, 4), "  0]");
    EXPECT_EQ(cursor(), std::make_pair(5, 0));
    EXPECT_EQ(cells(4, 79, 1), " ");

    kE_key_press(t, key::tab);
    EXPECT_EQ(cells(6, 75, 5), "[   0");
    EXPECT_EQ(cells(7, 0, 1), " ");
    EXPECT_EQ(cursor(), std::make_pair(6, 76));
    EXPECT_EQ(cells(5, 0, 4), "  0 ");
}

}  // namespace
