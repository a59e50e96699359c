// A whole edit: load the template, open a patch, change three fields (typed, chosen from the
// list, selected with the mouse), save, reopen, and find the values again.
#include "shell_fixture.h"

#include "shell/shell.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

using EditSessionTest = ShellTest;

TEST_F(EditSessionTest, ChangesSurviveSaveAndReopen)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    run({load_example(), keys({key::enter}), open("example"),
         text("Flute") + keys({key::enter}),  // typed into the name
         keys({key::tab, key::f4}),           // the waveform's list
         keys({key::down, key::enter}),       // Square -> Triangle
         click(6, 20),                        // the cutoff, by mouse
         text("100"),                         // full after three digits
         keys({key::f10}),                    // saved under its name, no question
         keys({key::f9}),                     // changes still marked: asked
         keys({'D'}), text("example") + keys({key::enter}), quit()});

    EXPECT_TRUE(shot(4).shows("Square"));
    EXPECT_TRUE(shot(4).shows("Triangle"));
    EXPECT_TRUE(shot(6).lines[23].find("Filter cutoff") != std::string::npos);
    EXPECT_EQ(shot(7).lines[6].substr(19, 3), "100");
    EXPECT_EQ(shot(8).patch_changed, 1);  // saving does not clear it
    EXPECT_TRUE(shot(9).shows("EXAMPLE.SYN has changed.  Save it?"));

    EXPECT_EQ(read_file("EXAMPLE.SYN"), example_patch("Flute", 2, 100));
    EXPECT_TRUE(shot(10).shows("Patch name [.SYN]:"));
    EXPECT_TRUE(shot(10).shows("EXAMPLE.SYN"));
    const Shot& reopened = shot(11);
    EXPECT_EQ(reopened.lines[2].substr(19, 10), "Flute     ");
    EXPECT_EQ(reopened.lines[4].substr(19, 1), "2");
    EXPECT_EQ(reopened.lines[6].substr(19, 3), "100");
    EXPECT_EQ(reopened.patch_changed, 0);
    EXPECT_EQ(reopened.patch_loaded, 1);
}

TEST_F(EditSessionTest, SavingFromTheQuestionWritesTheChanges)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    EXPECT_EQ(run({load_example(), keys({key::enter}), open("example"),
                   text("Organ") + keys({key::enter}), keys({key::f3}), keys({'S'}),
                   keys({key::enter})}),
              0);
    EXPECT_TRUE(shot(4).shows("EXAMPLE.SYN has changed.  Save it?"));
    EXPECT_TRUE(shot(5).shows("Do you want to end the program?"));
    EXPECT_EQ(read_file("EXAMPLE.SYN"), example_patch("Organ", 1, 64));
}

}  // namespace
}  // namespace shell_test
