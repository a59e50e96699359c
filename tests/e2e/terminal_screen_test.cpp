// How the screen reaches a real terminal: a receive repaints without a blank screen in
// between, a window too small holds the keys until it is big enough, and the command
// interpreter gets a clean screen and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/editor_session.h"

namespace {

using namespace kelvo_e2e;

std::vector<std::string> lines_of(const std::string& screen)
{
    std::vector<std::string> out;
    std::istringstream in(screen);
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        out.push_back(line);
    }
    return out;
}

using TerminalScreenTest = EditorTest;

TEST_F(TerminalScreenTest, AReceiveRepaintsWithoutABlankScreenBetween)
{
    load_template("example", "EXAMPLE.TEM");
    term.keys("M-F9");
    answer_prompt("Voice number", "2");
    ASSERT_TRUE(term.shows("VOICE 002")) << term.screen();

    // The same again, watched from the key on: every capture until the repaint is done still
    // shows the editing screen, and nothing the program writes clears the terminal.
    const std::filesystem::path bytes = file("pane-bytes");
    term.keys("M-F9");
    ASSERT_TRUE(term.shows("Voice number")) << term.screen();
    term.tmux("pipe-pane -o -t 0 " + sh_quote("cat >> " + sh_quote(bytes.string())));
    term.keys("Enter");
    std::vector<std::string> captures;
    for (int i = 0; i < 400; ++i) {
        captures.push_back(term.screen());
        if (captures.back().find("VOICE 002") != std::string::npos &&
            captures.back().find("Voice number") == std::string::npos)
            break;
    }
    term.tmux("pipe-pane -t 0");
    ASSERT_NE(captures.back().find("VOICE 002"), std::string::npos) << captures.back();
    for (const std::string& shot : captures)
        EXPECT_NE(shot.find("Kelvo 2.00 - Generic File Editor"), std::string::npos) << shot;
    std::ifstream in(bytes, std::ios::binary);
    std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written.find("\033[2J"), std::string::npos);
    EXPECT_EQ(written.find("\033[J"), std::string::npos);
}

TEST_F(TerminalScreenTest, KeysWaitWhileTheWindowIsTooSmall)
{
    term.tmux("resize-window -t 0 -x 60 -y 20");
    ASSERT_TRUE(term.shows("this one is 60 x 20.")) << term.screen();
    // Broken between its phrases, each line whole in the window.
    std::vector<std::string> shown = lines_of(term.screen());
    std::vector<std::string> text;
    for (const std::string& l : shown)
        if (l.find_first_not_of(' ') != std::string::npos)
            text.push_back(l.substr(l.find_first_not_of(' ')));
    EXPECT_EQ(text, (std::vector<std::string>{"Kelvo needs a terminal of at least 80 x 25;",
                                              "this one is 60 x 20."}));

    term.keys("F7");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(term.screen().find("Template name"), std::string::npos) << term.screen();
    EXPECT_NE(term.screen().find("this one is 60 x 20."), std::string::npos) << term.screen();

    // Big enough again: the editor as it was, and then the key that waited.
    term.tmux("resize-window -t 0 -x 80 -y 25");
    ASSERT_TRUE(term.shows("Kelvo 2.00 - Generic File Editor  Template: *NONE")) << term.screen();
    EXPECT_TRUE(term.shows("Template name [.TEM]:")) << term.screen();
    EXPECT_TRUE(term.stops_showing("this one is")) << term.screen();
}

// A key whose sequence a slow link delivers in two pieces, the second well after the time
// that tells a lone Esc, is still the one key: F7's prompt, offering the name as it was.
TEST_F(TerminalScreenTest, AKeySequenceSplitByASlowLinkIsOneKey)
{
    term.type("\x1b[1");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    term.type("8~");
    ASSERT_TRUE(term.shows("Template name [.TEM]:")) << term.screen();
    EXPECT_EQ(prompt_offer("Template name [.TEM]:"), "*NONE") << term.screen();
    term.keys("Escape");
    ASSERT_TRUE(term.stops_showing("Template name")) << term.screen();
    // A lone Esc is still Esc at once: the menu bar.
    term.keys("Escape");
    EXPECT_TRUE(term.shows("Librarian")) << term.screen();
}

// The interpreter from SHELL, a POSIX shell; before the program the pane shows a line of its
// own that must be there again once the program has ended.
class InterpreterScreenTest : public EditorTest {
protected:
    bool launch() override
    {
        return term.run("printf 'before the editor\\n'; unset COMSPEC; " +
                        Terminal::program_line(dir.path().string(), "virtual", "SHELL=/bin/sh") +
                        "; echo program ended; sleep 60");
    }
};

TEST_F(InterpreterScreenTest, ACleanScreenAndBackToTheEditorAsItWas)
{
    ASSERT_TRUE(term.wait_for([&] { return term.screen().find("*NONE") != std::string::npos; }));
    const std::string editor = term.screen();

    term.keys("S-F3");
    ASSERT_TRUE(term.shows("Type exit to return to Kelvo.")) << term.screen();
    ASSERT_TRUE(term.shows("\ndos>")) << term.screen();
    std::vector<std::string> shell = lines_of(term.screen());
    ASSERT_GE(shell.size(), 4u);
    // Two line feeds from the top of a cleared screen, the message, the prompt below it.
    EXPECT_EQ(shell[0], "");
    EXPECT_EQ(shell[1], "");
    EXPECT_EQ(shell[2], "Type exit to return to Kelvo.");
    EXPECT_EQ(shell[3], "dos>");
    for (size_t i = 4; i < shell.size(); ++i)
        EXPECT_EQ(shell[i], "") << "line " << i;

    term.type("echo interpreter here");
    term.keys("Enter");
    ASSERT_TRUE(term.shows("\ninterpreter here")) << term.screen();
    term.type("exit");
    term.keys("Enter");
    ASSERT_TRUE(term.shows("Press any key to continue.")) << term.screen();
    bool whole = false;
    for (const std::string& l : lines_of(term.screen()))
        whole = whole || l == "Press any key to continue.";
    EXPECT_TRUE(whole) << term.screen();
    term.type("x");
    EXPECT_TRUE(term.wait_for([&] { return term.screen() == editor; })) << term.screen();

    term.keys("F3");
    ASSERT_TRUE(term.shows("Do you want to end the program?")) << term.screen();
    term.keys("Enter");
    ASSERT_TRUE(term.shows("program ended")) << term.screen();
    std::vector<std::string> after = lines_of(term.screen());
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], "before the editor");
    EXPECT_EQ(after[1], "program ended");
    EXPECT_EQ(term.screen().find("interpreter here"), std::string::npos) << term.screen();
    EXPECT_EQ(term.screen().find("Press any key"), std::string::npos) << term.screen();
}

}  // namespace
