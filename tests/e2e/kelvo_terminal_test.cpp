// The real program in a real terminal: tmux runs it in an 80 x 25 pane, keys go in as a user
// types them, and the pane's text is read back. Each check waits (a bounded number of short
// polls) for the text to appear, since the program runs at its own pace.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::string sh_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string output_of(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

bool have_tmux()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

bool have_example_template()
{
    for (const auto& e : std::filesystem::directory_iterator(KELVO_TEMPLATES_DIR)) {
        std::string name = e.path().filename().string();
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "EXAMPLE.TEM")
            return true;
    }
    return false;
}

// One tmux server of its own per test, so tests never meet each other or the user's tmux.
class Terminal {
public:
    Terminal()
    {
        static int count = 0;
        socket_ = "kelvo_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++count);
        config_ = std::filesystem::temp_directory_path() / (socket_ + ".conf");
        std::ofstream conf(config_);
        // No status line, so the pane is the whole 80 x 25.
        conf << "set -g status off\nset -sg escape-time 0\n";
    }
    ~Terminal()
    {
        tmux("kill-server");
        std::filesystem::remove(config_);
    }

    // After the program the pane's shell tells its exit status and the terminal's line
    // modes, and stays, so that the test can read how the program left the terminal.
    bool start()
    {
        std::string command =
            std::string("cd ") + sh_quote(KELVO_TEMPLATES_DIR) +
            " && env KELVO_MIDI=virtual LANG=C.UTF-8 COMSPEC=/bin/sh PS1='dos> ' " + sh_quote(KELVO_BINARY) +
            "; echo \"exit status $?\"; printf 'modes: '; "
            "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e echo -e -echo | "
            "tr '\\n' ' '; echo; sleep 60";
        return tmux("new-session -d -x 80 -y 25 " + sh_quote(command)) == 0;
    }

    int tmux(const std::string& args) const
    {
        std::string line = "tmux -L " + socket_ + " -f " + sh_quote(config_.string()) + " " +
                           args + " >/dev/null 2>&1";
        return std::system(line.c_str());
    }

    void keys(const std::string& names) const { tmux("send-keys -t 0 " + names); }
    void type(const std::string& text) const { tmux("send-keys -t 0 -l " + sh_quote(text)); }

    std::string screen() const
    {
        return output_of("tmux -L " + socket_ + " capture-pane -p -t 0 2>/dev/null");
    }
    std::string format(const std::string& f) const
    {
        std::string out = output_of("tmux -L " + socket_ + " display-message -p -t 0 " +
                                    sh_quote(f) + " 2>/dev/null");
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    // Polls until `pred` holds; at most about ten seconds.
    template <typename Pred>
    bool wait_for(Pred pred) const
    {
        for (int i = 0; i < 200; ++i) {
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool shows(const std::string& text) const
    {
        return wait_for([&] { return screen().find(text) != std::string::npos; });
    }
    bool stops_showing(const std::string& text) const
    {
        return wait_for([&] { return screen().find(text) == std::string::npos; });
    }
    bool ended() const { return shows("exit status "); }

private:
    std::string socket_;
    std::filesystem::path config_;
};

class KelvoTerminalTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!have_tmux())
            GTEST_SKIP() << "tmux is not installed";
        if (!std::filesystem::exists(KELVO_BINARY))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(term.start());
        ASSERT_TRUE(term.shows("Kelvo 2.00 - Generic File Editor")) << term.screen();
    }

    Terminal term;
};

TEST_F(KelvoTerminalTest, StartsWithTheEmptyEditingScreen)
{
    std::string s = term.screen();
    EXPECT_NE(s.find("Kelvo 2.00 - Generic File Editor  Template: *NONE          File: *NONE"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("F1=Help  F3=Exit             F7=Load  F9/F10=Open/Save  "
                     "Alt-F9/F10=Receive/Send"),
              std::string::npos)
        << s;
}

TEST_F(KelvoTerminalTest, HelpOpensWithF1AndClosesWithEsc)
{
    term.keys("F1");
    ASSERT_TRUE(term.shows("Shortcut Keys")) << term.screen();
    EXPECT_TRUE(term.shows("Shift-F10/Alt-A: Save Patch As"));
    term.keys("Escape");
    EXPECT_TRUE(term.stops_showing("Shortcut Keys")) << term.screen();
    EXPECT_TRUE(term.shows("Template: *NONE"));
}

TEST_F(KelvoTerminalTest, TheMenuBarOpensWithEsc)
{
    term.keys("Escape");
    ASSERT_TRUE(term.shows("Librarian")) << term.screen();
    term.keys("Escape");
    EXPECT_TRUE(term.stops_showing("Librarian")) << term.screen();
    EXPECT_TRUE(term.shows("Kelvo 2.00 - Generic File Editor"));
}

TEST_F(KelvoTerminalTest, ExitEndsTheProgramAndGivesTheTerminalBack)
{
    term.keys("F3");
    ASSERT_TRUE(term.shows("Do you want to end the program?")) << term.screen();
    term.keys("Enter");
    ASSERT_TRUE(term.ended()) << term.screen();
    EXPECT_TRUE(term.shows("exit status 0")) << term.screen();
    EXPECT_TRUE(term.shows("modes: icanon echo")) << term.screen();  // lines, echoed
    EXPECT_EQ(term.format("#{alternate_on}"), "0");  // out of the full-screen mode
    EXPECT_EQ(term.format("#{cursor_flag}"), "1");   // the cursor shown again
}

TEST_F(KelvoTerminalTest, ExitAnsweredWithItsHotKey)
{
    term.keys("F3");
    ASSERT_TRUE(term.shows("Do you want to end the program?")) << term.screen();
    term.type("E");
    ASSERT_TRUE(term.ended()) << term.screen();
    EXPECT_TRUE(term.shows("exit status 0")) << term.screen();
}

TEST_F(KelvoTerminalTest, TheDosShellRunsTheInterpreterAndComesBack)
{
    term.keys("S-F3");
    ASSERT_TRUE(term.shows("Type EXIT to return to Kelvo.")) << term.screen();
    ASSERT_TRUE(term.stops_showing("Kelvo 2.00 - Generic File Editor")) << term.screen();
    term.type("echo interpreter here");
    term.keys("Enter");
    ASSERT_TRUE(term.shows("\ninterpreter here")) << term.screen();
    term.type("exit");
    term.keys("Enter");
    ASSERT_TRUE(term.shows("Press any key to continue.")) << term.screen();
    term.type("x");
    EXPECT_TRUE(term.shows("Kelvo 2.00 - Generic File Editor  Template: *NONE")) << term.screen();
    EXPECT_TRUE(term.stops_showing("Press any key to continue.")) << term.screen();
}

TEST_F(KelvoTerminalTest, LoadsTheExampleTemplate)
{
    if (!have_example_template())
        GTEST_SKIP() << "templates/ holds no example template";
    term.keys("F7");
    ASSERT_TRUE(term.shows("Template name [.TEM]:")) << term.screen();
    term.type("example");
    term.keys("Enter");
    ASSERT_TRUE(term.shows("Press any key to return.")) << term.screen();
    EXPECT_TRUE(term.shows("Allocating memory..."));
    term.keys("Enter");
    EXPECT_TRUE(term.shows("Template: EXAMPLE.TEM")) << term.screen();
    EXPECT_TRUE(term.stops_showing("Press any key to return."));
}

}  // namespace
