// Every value list of every shipped template opens where it leaves its own field in sight: the
// list is opened with F4 as the user opens it, and the screen the kit draws while it waits for
// a key is compared with the screen before, over the field and its brackets.
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "screen_test.h"
#include "template/template.h"
#include "tests/support/shipped_templates.h"

namespace {

struct Cell {
    uint8_t ch, attr;
    bool operator==(const Cell&) const = default;
};

class ShippedListsTest : public ScreenTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        cwd = here;
        ASSERT_EQ(chdir(KELVO_TEMPLATES_DIR), 0);
        std::snprintf(t.template_file_name, sizeof t.template_file_name, "%s", GetParam().c_str());
        std::strcpy(t.patch_file_name, "*NONE");
        ASSERT_EQ(kT_load_template_quiet(&t, nullptr, 1), 1);
        kE_display_literals(&t);
        kE_display_fields(&t);
    }
    void TearDown() override
    {
        if (t.template_loaded)
            kT_free_template(&t);
        if (!cwd.empty()) {
            EXPECT_EQ(chdir(cwd.c_str()), 0);
        }
        ScreenTest::TearDown();
    }

    std::vector<Cell> screen_cells()
    {
        vRefresh();
        std::vector<Cell> cells;
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                cells.push_back({backend.ch(r, c), backend.attr(r, c)});
        return cells;
    }

    std::string cwd;
    template_struct t{};
};

// The rectangle of the cells that differ between two screens, as "rows a-b, columns c-d".
std::string changed_area(const std::vector<Cell>& before, const std::vector<Cell>& during)
{
    int top = 25, bottom = -1, left = 80, right = -1;
    for (int i = 0; i < 25 * 80; ++i) {
        if (before[static_cast<size_t>(i)] == during[static_cast<size_t>(i)])
            continue;
        top = std::min(top, i / 80);
        bottom = std::max(bottom, i / 80);
        left = std::min(left, i % 80);
        right = std::max(right, i % 80);
    }
    std::ostringstream s;
    s << "rows " << top << "-" << bottom << ", columns " << left << "-" << right;
    return s.str();
}

TEST_P(ShippedListsTest, EveryListLeavesItsFieldInSight)
{
    int lists = 0;
    for (int x = 1; x <= t.fcnt; ++x) {
        const screen_field_struct& f = t.fsa[x];
        if (f.fr == 0 || f.fv == nullptr || f.fv->vn < 1)
            continue;
        ++lists;
        // A click makes the field current, as a user would; on the current field (the first
        // one, at the start) it would open the list already.
        if (t.current_field != x) {
            screen::clicked_field = static_cast<int16_t>(x);
            kE_mouse_select(&t);
        }
        ASSERT_EQ(t.current_field, x);
        const std::vector<Cell> before = screen_cells();
        std::vector<Cell> during;
        backend.set_on_idle([&] {
            if (!during.empty())
                return;
            during = screen_cells();
            backend.push_key(key::esc);
        });
        kE_key_press(&t, key::f4);
        backend.set_on_idle(nullptr);
        ASSERT_FALSE(during.empty()) << "field " << x << ": no list opened";
        ASSERT_NE(during, before) << "field " << x << ": the list drew nothing";

        const int first = std::max(f.fc - 1, 0), last = std::min(f.fc + f.fl, 79);
        for (int col = first; col <= last; ++col) {
            const size_t at = static_cast<size_t>(f.fr * 80 + col);
            EXPECT_EQ(during[at], before[at])
                << "field " << x << " at row " << int{f.fr} << ", column " << col
                << " is covered by its list, drawn over " << changed_area(before, during)
                << " (@VALID " << int{f.fvr} << "," << int{f.fvc} << ")";
        }
    }
    RecordProperty("lists", lists);
}

INSTANTIATE_TEST_SUITE_P(Templates, ShippedListsTest,
                         ::testing::ValuesIn(kelvo_test::shipped_template_names()),
                         [](const ::testing::TestParamInfo<std::string>& param_info) {
                             std::string name = param_info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
