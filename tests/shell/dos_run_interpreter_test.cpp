// Starting the command interpreter: by path, with its own name as its only argument, and the
// reason when it cannot start.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_shell.h"

namespace {

std::string temp_dir()
{
    char pattern[] = "/tmp/kelvo_dos_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}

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
    std::string dir = temp_dir();
    std::string script = dir + "/interp";
    std::string out = dir + "/seen";
    {
        std::ofstream s(script);
        s << "#!/bin/sh\necho \"$# $0\" > " << out << "\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);

    EXPECT_EQ(dos_run_interpreter(script.c_str()), 0);
    std::ifstream seen(out);
    std::string line;
    std::getline(seen, line);
    EXPECT_EQ(line, "0 " + script);

    std::remove(out.c_str());
    std::remove(script.c_str());
    rmdir(dir.c_str());
}

TEST(DosRunInterpreter, AScriptWithoutItsInterpreterIsReported)
{
    std::string dir = temp_dir();
    std::string script = dir + "/broken";
    {
        std::ofstream s(script);
        s << "#!/no/such/shell\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    EXPECT_EQ(dos_run_interpreter(script.c_str()), ENOENT);
    std::remove(script.c_str());
    rmdir(dir.c_str());
}

}  // namespace
