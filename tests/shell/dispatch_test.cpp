// What a key reaches in each state: a command, the editing screen or the bell.
#include "shell_fixture.h"

#include "shell/shell.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

using DispatchTest = ShellTest;

TEST_F(DispatchTest, WithoutATemplateOnlyItsFourCommandsAnswer)
{
    // Patch and MIDI commands, editing keys and stray characters: each one bell, nothing else.
    const int refused[] = {key::f9,  key::f10,       key::alt_f9, key::alt_f10, key::f5,
                           key::f6,  key::shift_f10, key::alt_o,  key::alt_r,   key::alt_x,
                           key::tab, key::up,        key::f4,     'x',          key::enter};
    Step presses;
    for (int k : refused)
        presses = presses + keys({k});
    EXPECT_EQ(run({{}, presses, quit()}), 0);

    EXPECT_EQ(shot(1).bells, static_cast<int>(std::size(refused)));
    EXPECT_EQ(shot(1).lines, shot(0).lines);
    EXPECT_EQ(shot(1).template_loaded, 0);
}

TEST_F(DispatchTest, AFieldClickWithNoFieldsChangesNothing)
{
    // The click code also comes from a typed character 254, and from a click on a zone of a
    // template that is gone.
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    // clang-format off
    run({{}, keys({key::field_click}), load_example(), keys({key::enter}), open("example"),
         load_example(), keys({key::enter}), click(2, 20), quit()});
    // clang-format on
    EXPECT_EQ(shot(1).lines, shot(0).lines);
    EXPECT_EQ(shot(7).template_loaded, 1);
}

TEST_F(DispatchTest, WithATemplateButNoPatchFileEditingKeysRing)
{
    run({load_example(), keys({key::enter}),
         keys({key::tab, key::up, key::down, key::left, key::right, '5'}), quit()});

    EXPECT_EQ(shot(2).bells - shot(1).bells, 6);
    EXPECT_EQ(shot(2).lines, shot(1).lines);
}

TEST_F(DispatchTest, MenuLeftWithEscRepaintsTheHeadlineThenRings)
{
    run({{}, keys({key::esc}), keys({key::esc}), quit()});

    EXPECT_TRUE(shot(1).lines[0].find("Template") != std::string::npos);  // the bar is up
    EXPECT_EQ(shot(2).lines, shot(0).lines);
    EXPECT_EQ(shot(2).bells, 1);
}

TEST_F(DispatchTest, EditingKeysReachAnOpenPatch)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    run({load_example(), keys({key::enter}), open("example"), keys({key::tab}), quit()});

    // Tab moved the brackets from the name to the waveform.
    EXPECT_EQ(shot(3).bells, shot(2).bells);
    EXPECT_TRUE(shot(2).lines[23].find("Name of the voice") != std::string::npos);
    EXPECT_TRUE(shot(3).lines[23].find("Oscillator waveform") != std::string::npos);
}

}  // namespace
}  // namespace shell_test
