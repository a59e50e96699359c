// The help screen and the questions before the program ends.
#include "shell_fixture.h"

#include "shell/shell.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

using HelpExitTest = ShellTest;

const char* const help_lines[] = {
    "                 Kelvo 2.0 - Generic Patch Editor",
    "                          Shortcut Keys ",
    " ",
    " F1/Alt-H:  This screen             F3/Alt-Q:       Quit ",
    "                                    Shift-F3/Alt-D: DOS Shell ",
    " ",
    " F5/Alt-C:  Record Track            F6/Alt-P:       Playback Track ",
    " F7/Alt-L:  Load Template ",
    " F9/Alt-O:  Open Patch              Alt-F9/Alt-R:   Receive Patch ",
    " F10/Alt-S: Save Patch              Alt-F10/Alt-X:  Xmit Patch ",
    " Shift-F10/Alt-A: Save Patch As ",
};

TEST_F(HelpExitTest, HelpShowsTheElevenLinesAndEscClosesIt)
{
    run({{}, keys({key::f1}), keys({key::esc}), keys({key::alt_h}), keys({key::enter}), quit()});

    const Shot& help = shot(1);
    int top = help.row_of(help_lines[0]);
    ASSERT_GE(top, 0);
    size_t col = help.lines[top].find(help_lines[0]);
    for (int i = 0; i < 11; ++i) {
        // Every line, with its spaces, starts in the same column of consecutive rows.
        ASSERT_LT(top + i, 25);
        EXPECT_EQ(help.lines[top + i].find(help_lines[i], col), col) << "line " << i + 1;
    }
    EXPECT_EQ(shot(2).lines, shot(0).lines);
    EXPECT_TRUE(shot(3).shows(help_lines[3]));
    EXPECT_EQ(shot(4).lines, shot(0).lines);
    EXPECT_EQ(shot(4).bells, 0);
}

TEST_F(HelpExitTest, ExitAsksOnceAndEndsTheProgram)
{
    EXPECT_EQ(run({{}, keys({key::f3}), keys({'E'})}), 0);
    EXPECT_TRUE(shot(1).shows("Do you want to end the program?"));
    EXPECT_TRUE(shot(1).shows("Exit"));
    EXPECT_TRUE(shot(1).shows("Cancel"));
    // The program leaves a cleared screen.
    for (const std::string& line : backend.lines())
        EXPECT_EQ(line, std::string(80, ' '));
}

TEST_F(HelpExitTest, CancelAndEscAtTheExitQuestionGoOn)
{
    run({{},
         keys({key::f3, 'C'}),
         keys({key::alt_q, key::esc}),
         keys({key::esc, 'O', 'Q', key::right, key::enter}),
         quit()});
    for (size_t i : {1u, 2u, 3u})
        EXPECT_EQ(shot(i).lines, shot(0).lines) << "step " << i;
    EXPECT_EQ(shot(3).bells, 0);
}

TEST_F(HelpExitTest, ChangesAreAskedAboutBeforeTheExitQuestion)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    run({load_example(), keys({key::enter}), open("example"), text("Flute") + keys({key::enter}),
         keys({key::f3}), keys({'C'}),  // Cancel: no exit question, the changes stay
         keys({key::f3}), keys({'D'}),  // Discard: now the exit question
         keys({key::esc}),  // ...left with Esc: the program goes on, the changes forgotten
         quit()});

    EXPECT_TRUE(shot(4).shows("EXAMPLE.SYN has changed.  Save it?"));
    EXPECT_FALSE(shot(4).shows("Do you want to end the program?"));
    EXPECT_FALSE(shot(5).shows("Save it?"));
    EXPECT_FALSE(shot(5).shows("Do you want to end"));
    EXPECT_TRUE(shot(6).shows("EXAMPLE.SYN has changed.  Save it?"));
    EXPECT_TRUE(shot(7).shows("Do you want to end the program?"));
    EXPECT_FALSE(shot(8).shows("Do you want to end the program?"));
    // The file itself was never written.
    EXPECT_EQ(read_file("EXAMPLE.SYN"), example_patch("Brass", 1, 64));
}

}  // namespace
}  // namespace shell_test
