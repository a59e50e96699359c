// The command line's words: the help, the usage on errors, and that a subcommand never starts
// the terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/cli_run.h"
#include "tests/support/shipped_templates.h"

namespace {

using cli_test::kelvo;

// Each phrase is searched for anywhere in the help text, so the words around it are free to
// change, but a usage line or an exit status quoted here is not. All phrases are tried even after
// one fails, and the failure message names the phrase that was not found.
TEST(Help, ListsEverySubcommandAndTheExitStatuses)
{
    cli_test::Result r = kelvo({"--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    for (const char* says :
         {"kelvo show TEMPLATE PATCH [--slot N] [--json | --screen]",
          "kelvo set TEMPLATE PATCH [--slot N] FIELD=VALUE... [-o OUT]",
          "kelvo receive TEMPLATE OUT [ANSWER...]", "kelvo send TEMPLATE PATCH", "kelvo ports",
          "4 \"No MIDI interface found.\"", "5 \"The instrument did not answer.\"",
          "6 \"The reply was not a complete patch.\"", "130 cancelled", "3 a value was refused"})
        EXPECT_NE(r.out.find(says), std::string::npos) << says;
}

TEST(Help, OfEachSubcommand)
{
    // The stray operand "x" comes before the help option on purpose: ports takes no operands and
    // show wants two, yet the request for help has to win over both errors and end with status 0.
    for (const char* name : {"check", "show", "set", "receive", "send", "ports"}) {
        for (const char* asks : {"--help", "-h"}) {
            cli_test::Result r = kelvo({name, "x", asks});
            EXPECT_EQ(r.status, 0) << name;
            // rfind with position 0 can match only at the very start, so this asks that the output
            // begins with the subcommand's own usage line.
            EXPECT_EQ(r.out.rfind(std::string("Usage: kelvo ") + name, 0), 0u) << r.out;
            EXPECT_TRUE(r.err.empty()) << r.err;
        }
    }
}

struct Wrong {
    const char* what;
    std::vector<std::string> args;
    // A fragment of the message on standard error, not the whole of it.
    const char* says;
};

class WrongWords : public testing::TestWithParam<Wrong> {};

TEST_P(WrongWords, AreAnErrorWithTheUsage)
{
    cli_test::Result r = kelvo(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: kelvo"), std::string::npos) << r.err;
}

// A, B and C name no files made here. The expected status is 2 and the messages speak of the words
// themselves, so the command line has to be judged before a file is opened.
INSTANTIATE_TEST_SUITE_P(
    Words, WrongWords,
    testing::Values(
        Wrong{"UnknownSubcommand", {"frobnicate"}, "unknown subcommand frobnicate"},
        Wrong{"UnknownOptionFirst", {"--frob"}, "unknown option --frob"},
        Wrong{"UnknownOptionOfShow", {"show", "A", "B", "--frob"}, "unknown option --frob"},
        Wrong{"OptionOfAnother", {"show", "A", "B", "-o", "C"}, "unknown option -o"},
        Wrong{"JsonAndScreen", {"show", "A", "B", "--json", "--screen"}, "do not go together"},
        Wrong{"ShowWithoutPatch", {"show", "A"}, "a template and a patch"},
        Wrong{"SendWithThree", {"send", "A", "B", "C"}, "a template and a patch"}),
    kelvo_test::NamedByWhat());

// ncurses would put the terminal into its full-screen mode with escape sequences; a
// subcommand's output on a terminal is plain text.
TEST(Subcommand, NeverStartsTheTerminal)
{
    cli_test::Options o;
    o.stdout_tty = true;
    o.stderr_tty = true;
    // ncurses needs a terminal type it knows before it can start; with this one a wrongly started
    // screen would send its escape sequences and be caught below.
    o.env = {{"TERM", "xterm-256color"}};
    cli_test::Result r =
        kelvo({"show", kelvo_test::shipped_template("DX7.TEM").string(),
               std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx", "--screen"},
              o);
    EXPECT_EQ(r.status, 0) << r.err;
    // The headline proves that the screen was drawn; without this check an empty output would pass
    // the search for escape bytes.
    EXPECT_NE(r.out.find("Kelvo 2.00 - Generic File Editor"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "an escape sequence on standard output";
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

}  // namespace
