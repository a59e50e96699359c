// What the command line writes and where: output that cannot be written is told and ends the
// run with a failure, and the version is the build's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/cli_run.h"

namespace {

using cli_test::kelvo;

std::string voice()
{
    return std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx";
}

struct Printing {
    const char* what;
    std::vector<std::string> args;
};

class OutputToAFullDisk : public testing::TestWithParam<Printing> {};

// /dev/full takes every open and refuses every write, as a full disk does.
TEST_P(OutputToAFullDisk, IsToldAndFails)
{
    cli_test::Options o;
    o.stdout_file = "/dev/full";
    cli_test::Result r = kelvo(GetParam().args, o);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("kelvo: standard output could not be written: No space left on device"),
              std::string::npos)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Everything, OutputToAFullDisk,
    testing::Values(Printing{"Help", {"--help"}}, Printing{"Version", {"--version"}},
                    Printing{"HelpOfShow", {"show", "--help"}},
                    Printing{"HelpOfCheck", {"check", "-h"}}, Printing{"Check", {"check", "dx7"}},
                    Printing{"CheckOfABrokenTemplate", {"check", "/dev/null"}},
                    Printing{"ShowTable", {"show", "dx7", voice()}},
                    Printing{"ShowJson", {"show", "dx7", voice(), "--json"}},
                    Printing{"ShowScreen", {"show", "dx7", voice(), "--screen"}},
                    Printing{"BankList", {"bank", "list", "dx7", voice()}},
                    Printing{"HelpOfTheBank", {"bank", "--help"}}),
    kelvo_test::NamedByWhat());

TEST(Version, IsTheProjects)
{
    cli_test::Result r = kelvo({"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string("kelvo ") + KELVO_VERSION + "\n");
    EXPECT_TRUE(r.err.empty()) << r.err;
}

}  // namespace
