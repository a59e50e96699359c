// F9, F10 and Shift-F10: patch files in the working directory, the overwrite question and the
// names that cannot fit.
#include "shell_fixture.h"

#include <filesystem>

#include "shell/shell.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

using PatchCommandsTest = ShellTest;

TEST_F(PatchCommandsTest, SaveAsAsksBeforeOverwritingAnExistingFile)
{
    const std::vector<unsigned char> old_file{1, 2, 3};
    struct Case {
        const char* what;
        bool exists;
        Step answer;  // to the overwrite question, if it comes
        bool written;
    };
    const Case cases[] = {
        {"new file", false, {}, true},
        {"Overwrite", true, keys({'O'}), true},
        {"Cancel", true, keys({'C'}), false},
        {"Esc", true, keys({key::esc}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(dir.file("TEST.SYN").c_str());
        if (c.exists)
            write_file("TEST.SYN", old_file);
        std::vector<Step> steps{load_example(), keys({key::enter}),
                                keys({key::shift_f10}) + text("test") + keys({key::enter})};
        if (c.exists)
            steps.push_back(c.answer);
        steps.push_back(quit());
        run(steps);

        const Shot& asked = shot(2);
        EXPECT_EQ(asked.shows("TEST.SYN already exists.  Overwrite?"), c.exists);
        std::vector<unsigned char> now = read_file("TEST.SYN");
        if (c.written) {
            ASSERT_EQ(now.size(), 20u);
            EXPECT_EQ(now[0], 0xF0);
            EXPECT_EQ(now[1], 0x7D);
            EXPECT_EQ(now[19], 0xF7);
        } else {
            EXPECT_EQ(now, old_file);
        }
        // The headline shows the completed name either way.
        EXPECT_EQ(backend.shots().back().patch_file_name, "TEST.SYN");
    }
}

TEST_F(PatchCommandsTest, ASecondSaveStillAsksForAName)
{
    run({load_example(), keys({key::enter}), keys({key::f10}),  // no patch file open: save as
         text("test") + keys({key::enter}), keys({key::f10}),   // still none open
         keys({key::esc}), quit()});

    EXPECT_TRUE(shot(2).shows("Save patch as [.SYN]:"));
    EXPECT_TRUE(file_exists("TEST.SYN"));
    EXPECT_TRUE(shot(4).shows("Save patch as [.SYN]:"));
    EXPECT_TRUE(shot(4).shows("test"));  // the last name typed is offered again
    EXPECT_EQ(shot(4).patch_loaded, 0);
}

TEST_F(PatchCommandsTest, AMissingPatchFileIsReportedAndEditingKeysRing)
{
    run({load_example(), keys({key::enter}), open("nosuch"), keys({key::enter}), keys({'7'}),
         quit()});

    EXPECT_TRUE(shot(2).shows("Unable to open patch file."));
    EXPECT_EQ(shot(3).patch_loaded, 0);
    EXPECT_EQ(shot(3).patch_file_name, "NOSUCH.SYN");
    EXPECT_EQ(shot(4).bells, shot(3).bells + 1);
}

TEST_F(PatchCommandsTest, OpenShowsTheFileAndItsName)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 3, 100));
    run({load_example(), keys({key::enter}), keys({key::f9}), keys({key::enter}),
         keys({key::enter}), open("example"), quit()});

    EXPECT_TRUE(shot(2).shows("Patch name [.SYN]:"));
    EXPECT_TRUE(shot(2).shows("*NONE"));
    // Enter on the offered "*NONE" fails and is reported; then the real file opens.
    EXPECT_TRUE(shot(3).shows("Unable to open patch file."));
    const Shot& open = shot(5);
    EXPECT_EQ(open.lines[0].substr(59, 17), "File: EXAMPLE.SYN");
    EXPECT_EQ(open.lines[2].substr(19, 10), "Brass     ");
    EXPECT_EQ(open.lines[4].substr(19, 1), "3");
    EXPECT_EQ(open.lines[6].substr(19, 3), "100");
    EXPECT_EQ(open.patch_loaded, 1);
}

// After a save under a new name the headline names the file that F10 then replaces, also when
// the overwrite question was answered Cancel and nothing was written.
TEST_F(PatchCommandsTest, SaveAsShowsTheNameThatF10WritesNext)
{
    struct Case {
        const char* what;
        const char* typed;
        Step answer;  // to the overwrite question, if it comes
        const char* file;
    };
    const Case cases[] = {
        {"new file", "other", {}, "OTHER.SYN"},
        {"Cancel", "kept", keys({'C'}), "KEPT.SYN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("EXAMPLE.SYN", example_patch("Brass", 3, 100));
        write_file("KEPT.SYN", example_patch("Kept", 1, 10));
        std::remove(dir.file("OTHER.SYN").c_str());
        std::vector<Step> steps{load_example(), keys({key::enter}), open("example"),
                                keys({key::shift_f10}) + text(c.typed) + keys({key::enter})};
        if (!c.answer.empty())
            steps.push_back(c.answer);
        steps.push_back(text("Flute") + keys({key::enter, key::f10}));
        steps.push_back(keys({key::f3, 'D', key::enter}));
        run(steps);

        const Shot& saved = shot(steps.size() - 3);  // once the save as has ended
        const std::string label = std::string("File: ") + c.file;
        EXPECT_EQ(saved.lines[0].substr(59, label.size()), label);
        EXPECT_EQ(saved.lines[0].find_first_not_of(' ', 59 + label.size()), std::string::npos)
            << saved.lines[0];
        EXPECT_EQ(saved.patch_file_name, c.file);
        // F10 wrote the changed patch there, and the file that was open is as it was.
        std::vector<unsigned char> written = read_file(c.file);
        ASSERT_EQ(written.size(), 20u);
        EXPECT_EQ(std::string(written.begin() + 2, written.begin() + 12), "Flute     ");
        EXPECT_EQ(read_file("EXAMPLE.SYN"), example_patch("Brass", 3, 100));
    }
}

TEST_F(PatchCommandsTest, OpenWithChangesAsksFirstAndCancelKeepsThem)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    run({load_example(), keys({key::enter}), open("example"), text("Flute") + keys({key::enter}),
         keys({key::f9}), keys({'C'}), keys({key::f9, 'D', key::esc}), quit()});

    EXPECT_TRUE(shot(4).shows("EXAMPLE.SYN has changed.  Save it?"));
    EXPECT_EQ(shot(5).lines, shot(3).lines);
    EXPECT_EQ(shot(5).patch_changed, 1);
    // Discard forgets the changes even when the name prompt is then left with Esc.
    EXPECT_EQ(shot(6).patch_changed, 0);
    EXPECT_EQ(shot(6).patch_loaded, 1);
}

TEST_F(PatchCommandsTest, NamesThatCannotFitAreRefusedNotCut)
{
    // 16 characters and ".SYN" make 20; 20 characters with a dot of their own do not fit
    // either. Nothing is written and the name stays as it was.
    for (const char* name : {"abcdefghijklmnop", "abcdefghijklmnop.syn"}) {
        SCOPED_TRACE(name);
        run({load_example(), keys({key::enter}),
             keys({key::shift_f10}) + text(name) + keys({key::enter}), keys({key::enter}),
             open(name), keys({key::enter}), quit()});
        EXPECT_TRUE(shot(2).shows("too long"));
        EXPECT_EQ(shot(3).patch_file_name, "*NONE");
        EXPECT_TRUE(shot(4).shows("too long"));
        EXPECT_EQ(shot(5).patch_file_name, "*NONE");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);  // the template alone
    }
}

}  // namespace
}  // namespace shell_test
