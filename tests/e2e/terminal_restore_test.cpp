// However the program ends, the terminal is as it was before: its line modes (`stty -g` the
// same before and after), the alternate screen left, the cursor shown, mouse reports off.
// SIGXFSZ alone does not end the program: it is ignored, so that a save past the file size
// limit fails and says so.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "tests/e2e/editor_session.h"

namespace {

using namespace kelvo_e2e;

std::string first_line(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

struct Ending {
    const char* name;
    int signal;  // 0: the exit command
    bool ends;   // whether the signal ends the program
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

// Every signal whose default action ends a process and that a program can catch.
// clang-format off
const Ending endings[] = {
    {"F3", 0, true},           {"SIGTERM", SIGTERM, true}, {"SIGHUP", SIGHUP, true},
    {"SIGSEGV", SIGSEGV, true}, {"SIGINT", SIGINT, true},   {"SIGQUIT", SIGQUIT, true},
    {"SIGABRT", SIGABRT, true}, {"SIGBUS", SIGBUS, true},   {"SIGFPE", SIGFPE, true},
    {"SIGILL", SIGILL, true},   {"SIGTRAP", SIGTRAP, true}, {"SIGSYS", SIGSYS, true},
    {"SIGPIPE", SIGPIPE, true}, {"SIGALRM", SIGALRM, true}, {"SIGUSR1", SIGUSR1, true},
    {"SIGUSR2", SIGUSR2, true}, {"SIGXCPU", SIGXCPU, true}, {"SIGVTALRM", SIGVTALRM, true},
    {"SIGPROF", SIGPROF, true}, {"SIGPOLL", SIGPOLL, true}, {"SIGPWR", SIGPWR, true},
    {"SIGSTKFLT", SIGSTKFLT, true}, {"SIGRTMIN", -1, true}, {"SIGXFSZ", SIGXFSZ, false},
};
// clang-format on

class TerminalRestoreTest : public EditorTest, public testing::WithParamInterface<Ending> {
protected:
    // The program is started by a shell that tells its process number and then becomes it;
    // the pane's shell notes the terminal's modes before and after.
    bool launch() override
    {
        const std::string d = dir.path().string();
        std::string line =
            "cd " + sh_quote(d) + " && stty -g > before; ulimit -c 0; " +
            "env KELVO_AUDIO=none KELVO_MIDI=virtual KELVO_INSTRUMENT_DIR=" + sh_quote(d) +
            " LANG=C.UTF-8 COMSPEC=/bin/sh sh -c 'echo $$ > pid; exec \"$0\"' " +
            sh_quote(KELVO_BINARY) + "; stty -g > after; echo program ended; sleep 60";
        return term.run(line);
    }

    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // With the mouse on and the cursor hidden, as at any time in the editor.
        ASSERT_EQ(term.format("#{alternate_on}"), "1");
        ASSERT_TRUE(term.wait_for([&] { return !first_line(dir.file("pid")).empty(); }));
        pid = std::stoi(first_line(dir.file("pid")));
    }

    void quit()
    {
        term.keys("F3");
        ASSERT_TRUE(term.shows("Do you want to end the program?")) << term.screen();
        term.keys("Enter");
    }

    int pid = 0;
};

TEST_P(TerminalRestoreTest, TheTerminalIsAsItWasBefore)
{
    const Ending& e = GetParam();
    int sig = e.signal < 0 ? SIGRTMIN : e.signal;
    if (sig == 0) {
        quit();
    } else {
        ASSERT_EQ(kill(pid, sig), 0);
        if (!e.ends) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(term.screen().find("program ended"), std::string::npos) << term.screen();
            EXPECT_NE(term.screen().find("Generic File Editor"), std::string::npos);
            quit();
        }
    }
    ASSERT_TRUE(term.shows("program ended")) << term.screen();
    ASSERT_TRUE(term.wait_for([&] { return !first_line(dir.file("after")).empty(); }));
    EXPECT_EQ(first_line(dir.file("after")), first_line(dir.file("before")));
    EXPECT_EQ(term.format("#{alternate_on}"), "0");
    EXPECT_EQ(term.format("#{cursor_flag}"), "1");
    EXPECT_EQ(term.format("#{mouse_any_flag}"), "0");
    EXPECT_EQ(term.format("#{keypad_cursor_flag}"), "0");
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalRestoreTest, testing::ValuesIn(endings),
                         [](const testing::TestParamInfo<Ending>& p) {
                             return std::string(p.param.name);
                         });

// Under a file size limit of 0 a save cannot write a byte; the write fails instead of the
// program being killed, and the user is told.
class FileSizeLimitTest : public EditorTest {
protected:
    bool launch() override
    {
        dir.write("EXAMPLE.SYN", example_patch("Brass", 1, 64));
        return term.run("ulimit -f 0; " + Terminal::program_line(dir.path().string()) +
                        "; echo \"exit status $?\"; sleep 60");
    }
};

TEST_F(FileSizeLimitTest, ASaveSaysItCouldNotWrite)
{
    load_template("example", "EXAMPLE.TEM");
    term.keys("F9");
    answer_prompt("Patch name [.SYN]:", "example");
    ASSERT_TRUE(term.shows("File: EXAMPLE.SYN")) << term.screen();

    term.keys("S-F10");
    ASSERT_TRUE(term.shows("Save patch as [.SYN]:")) << term.screen();
    term.type("copy");
    term.keys("Enter");
    ASSERT_TRUE(term.shows("Unable to write patch file.")) << term.screen();
    term.keys("Enter");
    EXPECT_TRUE(term.stops_showing("Unable to write patch file.")) << term.screen();
    EXPECT_TRUE(term.shows("Brass")) << term.screen();
    EXPECT_EQ(term.screen().find("exit status"), std::string::npos) << term.screen();
    EXPECT_FALSE(std::filesystem::exists(dir.file("COPY.SYN")));
}

}  // namespace
