// Start-up, help, the menu bar, the exit and the DOS shell, seen in a real terminal.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "tests/e2e/tmux_session.h"

namespace {

using namespace kelvo_e2e;

// Drives the built editor with keystrokes in a tmux terminal and judges it by the text on the
// screen. The fixture starts the program and waits for its title before a test sends a key, and a
// missing tmux or binary skips the test instead of failing it. Each test then alternates a key
// with a check for the text it should bring up, so that the next key meets the screen it is meant
// for. ASSERT guards the steps that later keys depend on; EXPECT covers the rest.
bool have_example_template()
{
    for (const auto& e : std::filesystem::directory_iterator(KELVO_TEMPLATES_DIR)) {
        std::string name = e.path().filename().string();
        // Folded to upper case so that example.tem and Example.Tem both match. The cast matters
        // because toupper is undefined for negative char values.
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name == "EXAMPLE.TEM")
            return true;
    }
    return false;
}

class KelvoTerminalTest : public testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, so the bodies can take a
    // started editor for granted.
    void SetUp() override
    {
        if (!have_tmux())
            GTEST_SKIP() << "tmux is not installed";
        if (!std::filesystem::exists(KELVO_BINARY))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(term.start());
        ASSERT_TRUE(term.shows("Kelvo 2.00 - Generic File Editor")) << term.screen();
    }

    // GoogleTest builds a new fixture object for each test, so a test that ends the program leaves
    // the others their own terminal.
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
    EXPECT_EQ(term.format("#{alternate_on}"), "0");                  // out of the full-screen mode
    EXPECT_EQ(term.format("#{cursor_flag}"), "1");                   // the cursor shown again
}

TEST_F(KelvoTerminalTest, ExitAnsweredWithItsHotKey)
{
    term.keys("F3");
    ASSERT_TRUE(term.shows("Do you want to end the program?")) << term.screen();
    // The letter alone answers the question; no Enter follows it.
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
    // The line feed tells the command's output from the typed command: in "echo interpreter here"
    // the words follow "echo ", while the output starts a line with them.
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
    // Still on the screen because the editor waits for a key before it leaves the messages.
    EXPECT_TRUE(term.shows("Allocating memory..."));
    term.keys("Enter");
    EXPECT_TRUE(term.shows("Template: EXAMPLE.TEM")) << term.screen();
    EXPECT_TRUE(term.stops_showing("Press any key to return."));
}

TEST_F(KelvoTerminalTest, ATemplateThatIsNotThereLeavesNoTemplateLoaded)
{
    term.keys("F7");
    ASSERT_TRUE(term.shows("Template name [.TEM]:")) << term.screen();
    term.type("nosuch");
    term.keys("Enter");
    // The typed "nosuch" comes back in upper case with the default extension added.
    ASSERT_TRUE(term.shows("Can't open template file NOSUCH.TEM.")) << term.screen();
    EXPECT_TRUE(term.shows("Press any key to return."));
    term.keys("Enter");
    EXPECT_TRUE(term.stops_showing("Press any key to return.")) << term.screen();
    // Without a template F9 offers no patch prompt; the help that follows it shows at once.
    term.keys("F9");
    term.keys("F1");
    // Waiting for the help first proves that F9, sent before F1, has been handled; searching for
    // the prompt any earlier could pass merely because it was not drawn yet.
    ASSERT_TRUE(term.shows("Shortcut Keys")) << term.screen();
    EXPECT_EQ(term.screen().find("Patch name"), std::string::npos) << term.screen();
}

}  // namespace
