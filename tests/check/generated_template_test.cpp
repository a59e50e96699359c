// The templates the loading benchmark times are templates the checker finds nothing in, at
// every size it loads, so that it times the loader on valid input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bench/bench_generated_template.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"

namespace {

class GeneratedTemplate : public testing::TestWithParam<int> {};

TEST_P(GeneratedTemplate, DrawsNoFinding)
{
    if (!std::filesystem::exists(KELVO_BINARY))
        GTEST_SKIP() << "the program is not built";
    kelvo_test::TempDir dir{"kelvo-generated"};
    dir.write("GEN.TEM", bench::generated_template(GetParam()));
    cli_test::Options in;
    in.dir = dir.path();
    const cli_test::Result r = cli_test::kelvo({"check", "GEN.TEM"}, in);
    EXPECT_EQ(r.out, "1 template checked: 0 errors, 0 warnings\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The benchmark's sizes, and the smallest ones, whose screens are not full.
INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedTemplate, testing::Values(1, 87, 256, 1024, 4096, 16384));

}  // namespace
