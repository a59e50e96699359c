// The menu bar that Esc opens: its items reach the commands, its placeholders cannot be chosen.
#include "shell_fixture.h"

#include "shell/shell.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

using MenuBarTest = ShellTest;

TEST_F(MenuBarTest, ShowsTheFiveMenus)
{
    run({{}, keys({key::esc}), keys({key::esc}), quit()});
    const std::string& bar = shot(1).lines[0];
    size_t at = 0;
    for (const char* title : {"Template", "Patch", "Librarian", "MIDI", "Other"}) {
        size_t found = bar.find(title, at);
        ASSERT_NE(found, std::string::npos) << title;
        at = found;
    }
    EXPECT_TRUE(shot(1).shows("Load"));
    EXPECT_TRUE(shot(1).shows("store As..."));
}

TEST_F(MenuBarTest, PlaceholdersCannotBeChosen)
{
    // The hot keys of "Change", "Store", "store As...", of "New", and of the whole librarian
    // leave the bar open (Enter in the librarian has nothing to choose); only Esc closes it,
    // with nothing chosen (one bell each time).
    run({{},
         keys({key::esc, 'C', 'S', 'A'}),
         keys({key::esc}),
         keys({key::esc, 'P', 'N'}),
         keys({key::esc}),
         keys({key::esc, key::right, key::right, 'C', 'E', 'I', key::down, key::enter}),
         keys({key::esc}),
         quit()});

    EXPECT_TRUE(shot(1).shows("store As..."));  // the Template box stays open
    EXPECT_TRUE(shot(3).shows("save As..."));
    EXPECT_TRUE(shot(5).shows("Extract..."));
    for (size_t i : {1u, 3u, 5u})
        EXPECT_EQ(shot(i).bells, shot(i - 1).bells) << "step " << i;
    for (size_t i : {2u, 4u, 6u}) {
        EXPECT_EQ(shot(i).bells, shot(i - 1).bells + 1) << "step " << i;
        EXPECT_EQ(shot(i).lines, shot(0).lines) << "step " << i;
    }
}

TEST_F(MenuBarTest, CommandsOfTheOtherMenusNeedATemplate)
{
    // "Open", "Transmit" and "reCord" ring without a template; "Help" works in every state.
    run({{},
         keys({key::esc, 'P', 'O'}),
         keys({key::esc, 'M', 'T'}),
         keys({key::esc, 'M', 'C'}),
         keys({key::esc, 'O', 'H'}),
         keys({key::esc}),
         quit()});

    EXPECT_EQ(shot(1).bells, 1);
    EXPECT_EQ(shot(2).bells, 2);
    EXPECT_EQ(shot(3).bells, 3);
    EXPECT_TRUE(shot(4).shows("Shortcut Keys"));
    EXPECT_EQ(shot(5).lines, shot(0).lines);
}

TEST_F(MenuBarTest, LoadAndQuitFromTheMenu)
{
    EXPECT_EQ(run({keys({key::esc, 'T', 'L'}) + text("example") + keys({key::enter}),
                   keys({key::enter}), keys({key::esc, 'O', 'Q', key::enter})}),
              0);
    EXPECT_TRUE(shot(1).lines[0].find("EXAMPLE.TEM") != std::string::npos);
}

}  // namespace
}  // namespace shell_test
