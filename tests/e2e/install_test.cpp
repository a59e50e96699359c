// The install step: cmake --install puts the editor in bin and the shipped templates in
// share/kelvo/templates under the prefix given, and the installed editor finds those templates
// by name from any folder, with no setting.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kelvo_e2e::run_program;

TEST(Install, TheInstalledEditorFindsItsTemplatesByName)
{
    kelvo_test::TempDir prefix("kelvo-prefix");
    kelvo_test::TempDir work("kelvo-work");
    kelvo_e2e::ProgramRun install = run_program(
        {KELVO_CMAKE, "--install", KELVO_BUILD_DIR, "--prefix", prefix.path().string()});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    const fs::path program = prefix.file("bin/kelvo");
    EXPECT_TRUE(fs::is_regular_file(program));
    for (const auto& shipped : fs::directory_iterator(KELVO_TEMPLATES_DIR)) {
        const fs::path name = shipped.path().filename();
        EXPECT_EQ(kelvo_test::file_bytes(prefix.file("share/kelvo/templates") / name),
                  kelvo_test::file_bytes(shipped.path()))
            << name;
    }

    kelvo_e2e::ProgramOptions o;
    o.dir = work.path();
    o.unset = {"KELVO_TEMPLATES"};
    kelvo_e2e::ProgramRun shown =
        run_program({program.string(), "show", "dx7",
                     std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx"},
                    o);
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"INIT VOICE\""), std::string::npos) << shown.out;
    kelvo_e2e::ProgramRun checked = run_program({program.string(), "check", "k4f"}, o);
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    // Those installed, not the sources' (which a program built here knows of too): a template
    // that only the installed folder holds is found by name.
    fs::copy_file(prefix.file("share/kelvo/templates/EXAMPLE.TEM"),
                  prefix.file("share/kelvo/templates/ONLYHERE.TEM"));
    kelvo_e2e::ProgramRun only = run_program({program.string(), "check", "onlyhere"}, o);
    EXPECT_EQ(only.status, 0) << only.out << only.err;

    // The setting still comes first: an empty folder of templates has no DX7.
    o.unset.clear();
    o.env = {{"KELVO_TEMPLATES", work.path().string()}};
    kelvo_e2e::ProgramRun elsewhere =
        run_program({program.string(), "show", "dx7",
                     std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx"},
                    o);
    EXPECT_NE(elsewhere.status, 0) << elsewhere.out;
}

}  // namespace
