// Choosing a value by name from the field's list.
#include "screen/popup.h"
#include "screen_test.h"

namespace {

class PopupTest : public ScreenTest {
protected:
    // Field 1 with a table of three waves, field 2 without a table.
    template_struct* wave_fields(int value)
    {
        tt.message("Wave");
        int n = tt.field(5, 10, 3, 'D', value);
        tt.messages(n, 1, 0);
        tt.table(n, {{"Saw", 0}, {"Square", 1}, {"Pulse", 2}, {"Also saw", 0}}, 8, 40);
        tt.field(6, 10, 3);
        return paint();
    }
    std::vector<std::string> screen_lines()
    {
        vRefresh();
        return backend.lines();
    }
};

TEST_F(PopupTest, F4WithoutATableOnlyRingsTheBell)
{
    template_struct* t = wave_fields(1);
    kE_key_press(t, key::tab);
    const auto before = screen_lines();
    kE_key_press(t, key::f4);
    EXPECT_EQ(backend.bells(), 1);
    EXPECT_EQ(screen_lines(), before);
    EXPECT_EQ(t->patch_changed, 0);
}

// An empty table has nothing to choose from: F4 on it rings the bell like F4 without one.
TEST_F(PopupTest, F4OnAnEmptyTableOnlyRingsTheBell)
{
    int n = tt.field(5, 10, 3, 'D', 4);
    tt.table(n, {}, 8, 40);
    template_struct* t = paint();
    const auto before = screen_lines();
    kE_key_press(t, key::f4);
    EXPECT_EQ(backend.bells(), 1);
    EXPECT_EQ(screen_lines(), before);
    EXPECT_EQ(tt.at(n).fnum, 4);
}

// Enter takes the highlighted entry, so the first Enter shows which one the list opened on.
TEST_F(PopupTest, ChoicesStoreTheValueAndMarkThePatch)
{
    struct Case {
        const char* name;
        int old;
        std::vector<int> keys;
        int fnum;
        const char* value_name;
        int changed;
    } cases[] = {
        {"opens on the current value", 2, {13}, 2, "Pulse", 1},
        {"not in the table opens on the first", 7, {13}, 0, "Saw", 1},
        {"moving down", 0, {key::down, 13}, 1, "Square", 1},
        {"Esc keeps", 1, {27}, 1, "Square", 0},
        {"Esc keeps an undefined value", 7, {key::down, 27}, 7, "***UNDEFINED***", 0},
        {"a second name for a value", 1, {key::down, key::down, 13}, 0, "Saw", 1},
    };
    for (const Case& c : cases) {
        TestTemplate one;
        one.message("Wave");
        int n = one.field(5, 10, 3, 'D', c.old);
        one.messages(n, 1, 0);
        one.table(n, {{"Saw", 0}, {"Square", 1}, {"Pulse", 2}, {"Also saw", 0}}, 8, 40);
        template_struct* t = paint(one);
        for (int k : c.keys)
            backend.push_key(k);
        kE_key_press(t, key::f4);
        EXPECT_EQ(backend.pending(), 0u) << c.name;
        EXPECT_EQ(one.at(n).fnum, c.fnum) << c.name;
        EXPECT_EQ(t->patch_changed, c.changed) << c.name;
        std::string shown = cells(23, 59, 20);
        EXPECT_EQ(shown.substr(0, std::strlen(c.value_name)), c.value_name) << c.name;
        EXPECT_EQ(cells(5, 9, 1), "[") << c.name;
        EXPECT_EQ(cursor(), std::make_pair(5, 10)) << c.name;
    }
    EXPECT_EQ(backend.bells(), 0);
}

}  // namespace

namespace {

// With the list at row 5, 13 names still fit above row 19 in one column; 14 do not and are
// spread over columns.
TEST_F(ScreenTest, LongTablesAreSpreadOverColumns)
{
    for (int count : {13, 14}) {
        TestTemplate one;
        int n = one.field(3, 10, 3);
        std::vector<std::pair<std::string, int>> names;
        for (int i = 1; i <= count; ++i)
            names.push_back({"Name" + std::to_string(100 + i), i});
        one.table(n, names, 5, 10);
        template_struct* t = paint(one);
        int rows_with_names = -1;
        backend.set_on_idle([&] {
            if (rows_with_names >= 0)
                return;
            rows_with_names = 0;
            for (const std::string& l : backend.lines())
                if (l.find("Name1") != std::string::npos)
                    ++rows_with_names;
            backend.push_key(27);
        });
        kE_key_press(t, key::f4);
        backend.set_on_idle(nullptr);
        if (count == 13)
            EXPECT_EQ(rows_with_names, 13);
        else
            EXPECT_LT(rows_with_names, 14);
        EXPECT_EQ(one.at(n).fnum, 0);
    }
}

}  // namespace
