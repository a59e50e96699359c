// scripts/run as a new user meets it: it says what it is doing while it builds, then starts the
// editor in ~/kelvo. Stand-ins for cmake and ninja take the real tools' places on PATH, so that
// no build runs here: they print what the tools print and make an "editor" that tells where it
// was started.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kelvo_e2e::run_program;

void write_script(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

class RunScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir.file("tools"));
        fs::create_directories(dir.file("home"));
        write_script(dir.file("tools/cmake"), "#!/bin/sh\necho '-- Configuring done'\n");
        write_script(dir.file("tools/ninja"), R"(#!/bin/sh
# ninja -C FOLDER kelvo
if [ -n "${STAND_IN_FAILS:-}" ]; then
  echo "[1/3] Building CXX object shell/main.cpp.o"
  echo "shell/main.cpp:1: error: broken"
  exit 1
fi
echo "[0/2] Re-checking globbed directories..."
for i in 1 2 3; do echo "[$i/3] Building step $i"; done
cat >"$2/kelvo" <<'END'
#!/bin/sh
echo "editor started in $(pwd) with KELVO_MIDI=$KELVO_MIDI"
END
chmod +x "$2/kelvo"
)");
    }

    kelvo_e2e::ProgramRun run(bool tty, bool fails = false)
    {
        kelvo_e2e::ProgramOptions o;
        o.env = {{"PATH", dir.file("tools").string() + ":" + std::getenv("PATH")},
                 {"HOME", dir.file("home").string()},
                 {"KELVO_RUN_BUILD", dir.file("build").string()}};
        if (fails)
            o.env.emplace_back("STAND_IN_FAILS", "1");
        o.unset = {"KELVO_MIDI"};
        o.stdout_tty = tty;
        return run_program({(sources / "scripts/run").string()}, o);
    }

    // Where `what` stands in `text`, after `from`; npos when not there.
    static size_t after(const std::string& text, const std::string& what, size_t from)
    {
        return from == std::string::npos ? from : text.find(what, from);
    }

    const fs::path sources = fs::path(KELVO_TEMPLATES_DIR).parent_path();
    kelvo_test::TempDir dir{"kelvo-run"};
};

// Each step is said before it runs, the build's steps are counted (a line every few steps and
// the last one through a pipe, one line counting up on a terminal), and the editor starts in
// ~/kelvo with the virtual instrument.
TEST_F(RunScript, SaysWhatItDoesWhileItBuildsThenStartsTheEditor)
{
    const std::string home = dir.file("home").string();
    for (bool tty : {false, true}) {
        SCOPED_TRACE(tty ? "terminal" : "pipe");
        kelvo_e2e::ProgramRun r = run(tty);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        size_t at = after(r.out, "Configuring the build in " + dir.file("build").string(), 0);
        at = after(r.out, "Building the editor", at);
        at = after(r.out, tty ? "\r  step 1 of 3\r  step 2 of 3\r  step 3 of 3" : "  step 3 of 3\n",
                   at);
        at = after(r.out, "Starting the editor in " + home + "/kelvo", at);
        at = after(r.out, "editor started in " + home + "/kelvo with KELVO_MIDI=virtual", at);
        EXPECT_NE(at, std::string::npos) << r.out;
        // What the tools print goes to the log, not to the screen.
        EXPECT_EQ(r.out.find("Configuring done"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Building step"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("step 0"), std::string::npos) << r.out;
        std::vector<uint8_t> log = kelvo_test::file_bytes(dir.file("build/run-build.log"));
        EXPECT_NE(std::string(log.begin(), log.end()).find("[3/3] Building step 3"),
                  std::string::npos);
    }
}

// A failed build shows its log and says where it is, and no editor starts.
TEST_F(RunScript, AFailedBuildShowsItsLog)
{
    kelvo_e2e::ProgramRun r = run(false, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("shell/main.cpp:1: error: broken"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The build failed; the log is in " + dir.file("build").string() +
                         "/run-build.log."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Starting the editor"), std::string::npos) << r.out;
}

}  // namespace
