// Starting the command interpreter: by path, with its own name as its only argument, and the
// reason when it cannot start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cerrno>
#include <fstream>
#include <string>

#include "platform/dos_shell.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(DosRunInterpreter, ReportsWhyAProgramCannotStart)
{
    struct Case {
        const char* path;
        int error;
    };
    const Case cases[] = {
        {"/bin/true", 0},
        {"/bin/false", 0},  // it started; its own result is none of the editor's business
        {"", ENOENT},
        {"/no/such/interpreter", ENOENT},
        {"/tmp", EACCES},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_run_interpreter(c.path), c.error) << c.path;
}

TEST(DosRunInterpreter, GivesTheProgramOnlyItsOwnName)
{
    // A script that writes its argument count and its own name: no command line was built.
    kelvo_test::TempDir dir("kelvo_dos");
    std::string script = dir.file("interp").string();
    std::string out = dir.file("seen").string();
    dir.write("interp", "#!/bin/sh\necho \"$# $0\" > " + out + "\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);

    EXPECT_EQ(dos_run_interpreter(script.c_str()), 0);
    std::ifstream seen(out);
    std::string line;
    std::getline(seen, line);
    EXPECT_EQ(line, "0 " + script);
}

TEST(DosRunInterpreter, AScriptWithoutItsInterpreterIsReported)
{
    kelvo_test::TempDir dir("kelvo_dos");
    std::string script = dir.file("broken").string();
    dir.write("broken", "#!/no/such/shell\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    EXPECT_EQ(dos_run_interpreter(script.c_str()), ENOENT);
}

}  // namespace
