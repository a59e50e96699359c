// Selecting fields with clicks.
#include "screen/mouse.h"
#include "screen_test.h"

namespace {

class MouseTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        tt.message("First");
        tt.message("Second");
        int a = tt.field(5, 10, 3, 'D', 1);
        tt.messages(a, 1, 0);
        tt.table(a, {{"Off", 0}, {"On", 1}}, 8, 40);
        tt.hidden();
        int b = tt.field(7, 20, 4, 'D', 42);
        tt.messages(b, 2, 0);
        t = paint();
    }
    // A click as the shell sees it: the kit turns it into the key 254, and the shell hands that
    // to the editing screen.
    // `then` are keys for what the selection opens.
    int click(int row, int col, std::initializer_list<int> then = {})
    {
        backend.push_click(row, col);
        backend.push_keys(then);
        backend.push_key('z');  // shows up first when the click hit no zone
        int k = vKeyRead();
        if (k == key::field_click) {
            kE_mouse_select(t);
            EXPECT_EQ(vKeyRead(), 'z');
        }
        return k;
    }
    std::vector<std::string> screen_lines()
    {
        vRefresh();
        return backend.lines();
    }
    template_struct* t = nullptr;
};

TEST_F(MouseTest, AClickSelectsTheField)
{
    EXPECT_EQ(click(7, 23), key::field_click);
    EXPECT_EQ(t->current_field, 3);
    EXPECT_EQ(screen::clicked_field, 3);
    EXPECT_EQ(cells(7, 19, 6), "[  42]");
    EXPECT_EQ(cells(5, 9, 5), "   1 ");
    EXPECT_EQ(cells(23, 0, 7), "Second ");
    EXPECT_EQ(cursor(), std::make_pair(7, 20));
    EXPECT_EQ(tt.at(3).fnum, 42);
    EXPECT_EQ(t->patch_changed, 0);
}

TEST_F(MouseTest, AClickOnTheCurrentFieldOpensItsList)
{
    EXPECT_EQ(click(5, 10, {key::up, 13}), key::field_click);  // from "On" up to "Off"
    EXPECT_EQ(tt.at(1).fnum, 0);
    EXPECT_EQ(t->patch_changed, 1);
    EXPECT_EQ(backend.bells(), 0);
}

TEST_F(MouseTest, AClickOnTheCurrentFieldWithoutAListRingsTheBell)
{
    click(7, 20);
    click(7, 20);
    EXPECT_EQ(backend.bells(), 1);
    EXPECT_EQ(t->current_field, 3);
}

TEST_F(MouseTest, ClicksBesideFieldsDoNothing)
{
    const auto before = screen_lines();
    for (auto [row, col] : {std::pair{5, 9}, {5, 13}, {7, 24}, {12, 40}, {0, 0}})
        EXPECT_EQ(click(row, col), 'z') << row << "," << col;
    EXPECT_EQ(screen_lines(), before);
    EXPECT_EQ(t->current_field, 1);
}

// Field numbers that the present template does not show: a typed 254 before any click, a
// zone of a hidden position, and a zone left by an earlier template with more fields.
TEST_F(MouseTest, SelectionsOutsideTheShownFieldsAreIgnored)
{
    const auto before = screen_lines();
    for (int clicked : {0, 2, 4, -1, 300}) {
        screen::clicked_field = static_cast<int16_t>(clicked);
        kE_mouse_select(t);
        EXPECT_EQ(t->current_field, 1) << clicked;
    }
    EXPECT_EQ(screen_lines(), before);
    EXPECT_EQ(backend.bells(), 0);
}

// Another template shows its fields elsewhere: a click where the earlier one had a field hits
// no zone, though the new template has fields of the same numbers (field 1 with a list, so a
// stale zone of field 1 would open it; field 3 elsewhere, so one of field 3 would select it).
TEST_F(MouseTest, ZonesOfAnEarlierTemplateAreGone)
{
    TestTemplate later;
    int first = later.field(3, 10, 3);
    later.table(first, {{"Off", 0}, {"On", 1}}, 8, 40);
    later.hidden();
    later.field(12, 40, 4);
    template_struct* now = later.record();
    kE_display_literals(now);
    kE_display_fields(now);
    t = now;
    const auto before = screen_lines();
    for (auto [row, col] : {std::pair{5, 11}, std::pair{7, 21}}) {
        EXPECT_EQ(click(row, col), 'z') << row << "," << col;
        EXPECT_EQ(now->current_field, 1);
    }
    EXPECT_EQ(screen_lines(), before);
    EXPECT_EQ(click(12, 41), key::field_click);  // the new fields answer
    EXPECT_EQ(now->current_field, 3);
}

// Every painting of the fields registers the zones of the fields it shows and no others, and
// painting the literals alone (a template loaded, no patch yet) leaves no zone at all.
TEST_F(MouseTest, EachPaintingLeavesOnlyTheZonesOfTheFieldsShown)
{
    tt.at(3).fr = 9;
    kE_display_fields(t);
    EXPECT_EQ(click(7, 21), 'z');
    EXPECT_EQ(click(9, 21), key::field_click);
    EXPECT_EQ(t->current_field, 3);

    kE_display_literals(t);
    EXPECT_EQ(click(9, 21), 'z');
    EXPECT_EQ(click(5, 11), 'z');
}

}  // namespace
