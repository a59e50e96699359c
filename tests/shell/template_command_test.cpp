// F7: replacing the template, with the loader's window, and the refusals before anything is
// released.
#include "shell_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "shell/shell.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

using TemplateCommandTest = ShellTest;

TEST_F(TemplateCommandTest, LoadsTheExampleAndShowsIt)
{
    run({keys({key::f7}), text("example") + keys({key::enter}), keys({key::enter}), quit()});

    EXPECT_TRUE(shot(0).shows("Template name [.TEM]:"));
    EXPECT_TRUE(shot(0).shows("*NONE"));  // the current name is offered
    EXPECT_TRUE(shot(1).shows("Allocating memory..."));
    EXPECT_TRUE(shot(1).shows("   Processing Fields..."));
    EXPECT_TRUE(shot(1).shows("Press any key to return."));

    const Shot& shown = shot(2);
    EXPECT_EQ(shown.lines[0].substr(0, 32), "Kelvo 2.00 - Generic File Editor");
    EXPECT_EQ(shown.lines[0].substr(34, 21), "Template: EXAMPLE.TEM");
    EXPECT_EQ(shown.lines[0].substr(59, 11), "File: *NONE");
    EXPECT_EQ(shown.lines[2].substr(2, 10), "Voice name");
    EXPECT_EQ(shown.lines[6].substr(2, 6), "Cutoff");
    EXPECT_FALSE(shown.shows("Brass"));  // no fields until a patch comes
    EXPECT_EQ(shown.template_loaded, 1);
    EXPECT_EQ(shown.patch_loaded, 0);
}

// The working folder holds only the example; K1 is found among the shipped templates, and the
// headline names it as typed and completed, not by the folder it came from.
TEST_F(TemplateCommandTest, AShippedTemplateIsFoundFromAnyWorkingFolder)
{
    const char* setting = std::getenv("KELVO_TEMPLATES");
    const std::string saved = setting != nullptr ? setting : "";
    setenv("KELVO_TEMPLATES", KELVO_TEMPLATES_DIR, 1);
    ASSERT_FALSE(file_exists("K1.TEM"));
    run({keys({key::f7}) + text("k1") + keys({key::enter}), keys({key::enter}), quit()});
    const Shot& shown = shot(1);
    EXPECT_EQ(shown.template_loaded, 1);
    EXPECT_EQ(shown.template_file_name, "K1.TEM");
    EXPECT_EQ(shown.lines[0].substr(34, 25), "Template: K1.TEM         ");
    EXPECT_TRUE(shown.shows("Kawai K1"));
    if (setting != nullptr)
        setenv("KELVO_TEMPLATES", saved.c_str(), 1);
    else
        unsetenv("KELVO_TEMPLATES");
}

TEST_F(TemplateCommandTest, AMissingTemplateLeavesNoneLoaded)
{
    run({load_example(), keys({key::enter}), keys({key::f7}) + text("synth") + keys({key::enter}),
         keys({key::enter}), keys({key::f9}), quit()});

    EXPECT_TRUE(shot(2).shows("Can't open template file SYNTH.TEM."));
    // Nothing is repainted: the old template is still on the screen, but no longer loaded, so
    // the patch commands ring.
    EXPECT_EQ(shot(3).lines, shot(1).lines);
    EXPECT_EQ(shot(4).bells, shot(3).bells + 1);
    EXPECT_EQ(shot(3).template_loaded, 0);
    EXPECT_EQ(shot(3).template_file_name, "SYNTH.TEM");
}

TEST_F(TemplateCommandTest, EscAtThePromptChangesNothing)
{
    run({load_example(), keys({key::enter}), keys({key::f7}), keys({key::esc}), keys({key::f7}),
         keys({key::esc}), quit()});
    EXPECT_TRUE(shot(2).shows("EXAMPLE.TEM"));  // the current name is offered
    EXPECT_EQ(shot(3).lines, shot(1).lines);
    EXPECT_EQ(shot(3).template_loaded, 1);
}

TEST_F(TemplateCommandTest, ANameThatCannotFitIsRefusedBeforeTheOldTemplateGoes)
{
    // 16 characters and ".TEM" make 20, one more than a file name holds.
    run({load_example(), keys({key::enter}),
         keys({key::f7}) + text("abcdefghijklmnop") + keys({key::enter}), keys({key::enter}),
         quit()});
    EXPECT_TRUE(shot(2).shows("too long"));
    EXPECT_EQ(shot(3).lines, shot(1).lines);
    EXPECT_EQ(shot(3).template_loaded, 1);
    EXPECT_EQ(shot(3).template_file_name, "EXAMPLE.TEM");
}

// After a template load no patch file is open, so F10 asks for a name as Shift-F10 does; it
// never writes a file under the placeholder name "*NONE".
TEST_F(TemplateCommandTest, LoadingClosesTheOpenPatchFile)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    run({load_example(), keys({key::enter}), open("example"), load_example(), keys({key::enter}),
         keys({key::f10}), text("fresh") + keys({key::enter}), quit()});
    EXPECT_EQ(shot(2).patch_loaded, 1);
    EXPECT_EQ(shot(4).patch_loaded, 0);
    EXPECT_EQ(shot(4).patch_file_name, "*NONE");
    EXPECT_EQ(shot(4).template_loaded, 1);
    EXPECT_TRUE(shot(5).shows("Save patch as [.SYN]:"));
    EXPECT_TRUE(file_exists("FRESH.SYN"));
    EXPECT_FALSE(file_exists("*NONE.SYN"));
    EXPECT_EQ(shot(6).patch_file_name, "FRESH.SYN");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find("*NONE"), std::string::npos);
}

// A second template shows its fields elsewhere. Clicks where the example's fields were hit
// nothing, though the new template has fields 1 (with a list, which a stale zone of field 1
// would open) and 2 (which a stale zone of field 2 would select); its own fields answer.
TEST_F(TemplateCommandTest, ClicksWhereTheEarlierTemplateHadFieldsDoNothing)
{
    const std::string other =
        ".FIELDS\n1,11,31,D,3,1\n@VALID 14,40,0,0,\"Off\",1,\"On\"\n2,13,31,D,3,1\n"
        ".MESSAGES\n1,\"Level\"\n.FILE\n4,OTH\n"
        ".RECORD\n@LENGTH 4\n0,CO,1,240\n1,HX,1,1\n2,HX,1,2\n3,CO,1,247\n";
    write_file("OTHER.TEM", std::vector<unsigned char>(other.begin(), other.end()));
    write_file("OTHER.OTH", {0xF0, 0x01, 0x05, 0xF7});
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    run({load_example(), keys({key::enter}), open("example"),
         keys({key::f7}) + text("other") + keys({key::enter}), keys({key::enter}), open("other"),
         click(2, 20), click(4, 19), click(6, 20), click(12, 31), quit()});
    const Shot& shown = shot(5);
    EXPECT_EQ(shown.lines[10].substr(29, 5), "[  1]");
    for (size_t i = 6; i <= 8; i++) {
        EXPECT_EQ(shot(i).lines, shown.lines) << "click " << i - 5;
        EXPECT_EQ(shot(i).bells, shown.bells);
    }
    EXPECT_EQ(shot(9).lines[12].substr(29, 5), "[  5]");  // field 2 of the new template
}

}  // namespace
}  // namespace shell_test
