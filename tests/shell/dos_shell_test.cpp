// The DOS shell command: the interpreter named by COMSPEC (or SHELL) runs with the terminal
// given back, and the editing screen is rebuilt afterwards.
#include "shell_fixture.h"

#include <cstdlib>
#include <cstring>

#include "shell/shell.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

// Presses the DOS shell keys in scripted editor runs and checks both the program's real output
// streams and the screens the test backend records. The fixture captures stdout and stderr around
// a run and puts back a SHELL value that a test replaced. The tests choose the interpreter through
// COMSPEC and SHELL before the run starts, then compare the screens before, during and after the
// command.
class DosShellTest : public ShellTest {
protected:
    void TearDown() override
    {
        if (had_shell_)
            setenv("SHELL", old_shell_.c_str(), 1);
        ShellTest::TearDown();
    }
    void set_shell(const char* value)
    {
        // The old value is copied before setenv or unsetenv can invalidate the pointer. Call this
        // once per test, since a second call would record the first call's value as the old one.
        if (const char* s = std::getenv("SHELL")) {
            had_shell_ = true;
            old_shell_ = s;
        }
        if (value != nullptr)
            setenv("SHELL", value, 1);
        else
            unsetenv("SHELL");
    }

    struct Output {
        std::string out, err;
    };
    Output run_shell_command(std::vector<Step> steps)
    {
        // Capture must start before the run and be collected after it, because the messages go to
        // the process's own streams and not to the backend's screen.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run(std::move(steps));
        Output o;
        o.out = testing::internal::GetCapturedStdout();
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }

private:
    bool had_shell_ = false;
    std::string old_shell_;
};

TEST_F(DosShellTest, RunsTheInterpreterAndRebuildsTheScreen)
{
    // Shot 1 is taken while the command waits for a key, 'x' is that key, and shot 2 shows the
    // screen after it.
    Output o = run_shell_command({{}, keys({key::shift_f3}), keys({'x'}), quit()});

    EXPECT_NE(o.out.find("\n\nType EXIT to return to Kelvo."), std::string::npos);
    EXPECT_NE(o.out.find("\nPress any key to continue."), std::string::npos);
    EXPECT_LT(o.out.find("Type EXIT"), o.out.find("Press any key"));
    EXPECT_EQ(o.err, "");
    // Cleared while the interpreter ran, rebuilt afterwards.
    for (const std::string& line : shot(1).lines)
        EXPECT_EQ(line, std::string(80, ' '));
    EXPECT_EQ(shot(2).lines, shot(0).lines);
    EXPECT_FALSE(backend.suspended());
}

TEST_F(DosShellTest, AnInterpreterThatCannotStartIsReported)
{
    setenv("COMSPEC", "/no/such/command.com", 1);
    Output o = run_shell_command({{}, keys({key::alt_d}), keys({'x'}), quit()});

    // The reason is the system's own text for ENOENT, so the expectation is built with strerror
    // rather than spelled out.
    EXPECT_EQ(o.err, "Error shelling to DOS: " + std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_NE(o.out.find("\nPress any key to continue."), std::string::npos);
    EXPECT_EQ(shot(2).lines, shot(0).lines);
}

TEST_F(DosShellTest, WithoutCOMSPECTheShellSettingNamesTheInterpreter)
{
    unsetenv("COMSPEC");
    set_shell("/bin/true");
    Output o = run_shell_command({{}, keys({key::shift_f3}), keys({'x'}), quit()});
    EXPECT_STREQ(shell::comspec, "/bin/true");
    EXPECT_EQ(o.err, "");
    // A POSIX shell is left with its own lower-case word; the message ends its line.
    EXPECT_NE(o.out.find("\n\nType exit to return to Kelvo.\n"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("EXIT"), std::string::npos) << o.out;
}

TEST_F(DosShellTest, WithNeitherSettingTheProgramStillRuns)
{
    unsetenv("COMSPEC");
    set_shell(nullptr);
    Output o = run_shell_command({{}, keys({key::shift_f3}), keys({'x'}), quit()});
    EXPECT_STREQ(shell::comspec, "");
    EXPECT_EQ(o.err, "Error shelling to DOS: " + std::string(std::strerror(ENOENT)) + "\n");
    EXPECT_TRUE(shot(2).lines[0].find("Kelvo 2.00 - Generic File Editor") == 0);
}

TEST_F(DosShellTest, ALongSettingIsCutTo127Characters)
{
    // The setting is 201 characters long, so the slash and the first 126 of the 200 x's remain.
    std::string longer = "/" + std::string(200, 'x');
    setenv("COMSPEC", longer.c_str(), 1);
    run({quit()});
    EXPECT_EQ(std::string(shell::comspec), longer.substr(0, 127));
}

TEST_F(DosShellTest, TheFieldsComeBackWhenAPatchFileIsOpen)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    // Shot 2 has the patch open, shot 3 is the cleared screen during the command, and shot 4 must
    // equal shot 2 line for line.
    Output o = run_shell_command({load_example(), keys({key::enter}), open("example"),
                                  keys({key::shift_f3}), keys({'x'}), quit()});
    EXPECT_TRUE(shot(2).shows("Brass"));
    EXPECT_FALSE(shot(3).shows("Brass"));
    EXPECT_EQ(shot(4).lines, shot(2).lines);
}

}  // namespace
}  // namespace shell_test
