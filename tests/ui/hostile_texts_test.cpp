// Texts longer than any screen line, and many of them, in every pop-up: the boxes stay on the
// screen, nothing is written outside the cell array, and the screen below comes back.
#include <string>
#include <vector>

#include "kit_fixture.h"

using HostileTextTest = KitTest;

TEST_F(HostileTextTest, LongTextsAndManyEntries)
{
    std::string huge(3000, 'W');
    std::vector<std::string> many;
    // Lengths run from 1 to 90 characters, as i % 90 gives 0 to 89 and the "x" adds one, so short
    // names mix with names wider than the screen. `names` points into these strings, so `many`
    // must not change once it is filled.
    for (int i = 0; i < 600; ++i)
        many.push_back(huge.substr(0, static_cast<size_t>(i % 90)) + "x");
    std::vector<const char*> names;
    for (const std::string& s : many)
        names.push_back(s.c_str());
    names.push_back(nullptr);
    std::vector<const char*> buttons(20, huge.c_str());
    buttons.push_back(nullptr);
    std::vector<const char*> lines(40, huge.c_str());
    lines.push_back(nullptr);

    // With dots under the pop-ups, a cell left over or blanked shows up in the comparison at the
    // end.
    vFillAttrCh(0, 0, 24, 79, 0x07, '.');
    ui::Screen before = hb.screen();

    // The list opens on entry 600, its last, so End, Right and Page Down must all stay there.
    hb.push_keys({key::end, key::right, key::page_down, key::enter});
    EXPECT_EQ(vPopMenuSL(-1, -1, names.data(), 600, v_std_esc, huge.c_str()), 600);
    hb.push_keys({key::end, key::right, key::enter});
    EXPECT_EQ(vPopMenuRL(3, 3, names.data(), 0, v_std_esc, huge.c_str()), 600);
    hb.push_keys({key::left, key::enter});
    EXPECT_EQ(vPopMsgButtons(-1, -1, huge.c_str(), buttons.data(), 1), 10);
    hb.push_key(key::enter);
    vPopMsgN(-1, -1, 0, lines.data());
    hb.push_key(key::enter);
    vPopMsg(-1, -1, huge.c_str());
    // One byte more than the 2000 characters allowed, for the closing NUL. Of the 2500 characters
    // typed, the last 500 must be dropped.
    char buf[2001] = {};
    hb.push_text(huge.substr(0, 2500));
    hb.push_key(key::enter);
    EXPECT_EQ(vPopGetStr(-1, -1, huge.c_str(), buf, 2000), 13);
    EXPECT_EQ(std::string(buf), huge.substr(0, 2000));

    // Every entry answers 5, so the result tells that one was chosen but not which.
    std::vector<v_menudd_box_def> box(30, v_menudd_box_def{huge.c_str(), nullptr, 5});
    box.push_back({nullptr, nullptr, 0});
    std::vector<v_menudd_def> bar(30, v_menudd_def{huge.c_str(), box.data()});
    bar.push_back({nullptr, nullptr});
    hb.push_keys({key::left, key::up, key::enter});
    EXPECT_EQ(vMenuDD(bar.data(), 30), 5);

    const ui::Screen& after = hb.screen();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            ASSERT_EQ(after.cells[r][c].ch, before.cells[r][c].ch);
}

TEST(MonochromeKit, PlainAttributesAndTheDisplayClass)
{
    ui::HeadlessBackend mono(0);
    vSetBackend(&mono);
    vInit();
    EXPECT_EQ(v_display_class, 0);
    const v_menudd_box_def box[] = {{"Load", nullptr, 1},
                                    {"Change", nullptr, -2},
                                    {nullptr, nullptr, 0}};
    const v_menudd_def bar[] = {{"Template", box}, {nullptr, nullptr}};
    bool seen = false;
    // The hook runs while the menu waits for a key. The attributes have to be checked there, since
    // the menu is closed once vMenuDD returns; Esc then ends it with 0.
    mono.set_on_idle([&] {
        if (seen)
            return;
        seen = true;
        EXPECT_EQ(mono.attr(2, 2), 0x70);  // highlighted: reverse
        EXPECT_EQ(mono.attr(3, 2), 0x07);  // not selectable: plain
        mono.push_key(key::esc);
    });
    EXPECT_EQ(vMenuDD(bar, 1), 0);
    vExit();
    vSetBackend(nullptr);
}
