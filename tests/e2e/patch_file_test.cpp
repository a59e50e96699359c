// Patch files written, opened and overwritten through the real program in a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/editor_session.h"

namespace {

using namespace kelvo_e2e;

using PatchFileTest = EditorTest;

TEST_F(PatchFileTest, SaveAsOpenAndTheOverwriteQuestion)
{
    load_template("example", "EXAMPLE.TEM");

    // A template just loaded has an empty image: only the fixed bytes of its layout are set.
    term.keys("S-F10");
    answer_prompt("Save patch as [.SYN]:", "test");
    ASSERT_TRUE(file_has_size("TEST.SYN", 20));
    std::vector<unsigned char> saved = file_bytes(file("TEST.SYN"));
    EXPECT_EQ(saved[0], 0xF0);
    EXPECT_EQ(saved[1], 0x7D);
    EXPECT_EQ(saved[19], 0xF7);

    open_patch("test", "TEST.SYN");
    EXPECT_TRUE(term.shows_at(2, 18, "[          ]")) << term.screen();
    EXPECT_TRUE(term.shows_at(6, 19, "  0")) << term.screen();

    // A changed cutoff tells the kept file from a rewritten one.
    term.keys("Tab Tab");
    ASSERT_TRUE(term.shows("Filter cutoff, 0 to 127")) << term.screen();
    term.type("64");
    term.keys("Enter");
    ASSERT_TRUE(term.shows_at(6, 18, "[ 64]")) << term.screen();

    term.keys("S-F10");
    answer_prompt("Save patch as [.SYN]:", "test");
    ASSERT_TRUE(term.shows("TEST.SYN already exists.  Overwrite?")) << term.screen();
    EXPECT_TRUE(term.shows("Overwrite    Cancel")) << term.screen();
    term.type("C");
    ASSERT_TRUE(term.stops_showing("already exists")) << term.screen();
    EXPECT_EQ(file_bytes(file("TEST.SYN")), saved);

    term.keys("S-F10");
    answer_prompt("Save patch as [.SYN]:", "test");
    ASSERT_TRUE(term.shows("TEST.SYN already exists.  Overwrite?")) << term.screen();
    term.type("O");
    ASSERT_TRUE(term.stops_showing("already exists")) << term.screen();
    std::vector<unsigned char> expected = saved;
    expected[13] = 64;
    EXPECT_TRUE(term.wait_for([&] { return file_bytes(file("TEST.SYN")) == expected; }));
    EXPECT_EQ(file_bytes(file("TEST.SYN")).size(), 20u);
}

TEST_F(PatchFileTest, OpeningAFileThatIsNotThereSaysSo)
{
    load_template("example", "EXAMPLE.TEM");
    term.keys("F9");
    answer_prompt("Patch name [.SYN]:", "absent");
    EXPECT_TRUE(term.shows("Unable to open patch file.")) << term.screen();
}

// The name typed in the terminal is UTF-8 there, code page 437 in the editor and UTF-8 again on
// the disk; the same name with its letters in the other case finds the file.
TEST_F(PatchFileTest, AnAccentedNameIsTheSameNameOnTheDisk)
{
    load_template("example", "EXAMPLE.TEM");
    term.keys("S-F10");
    answer_prompt("Save patch as [.SYN]:", "Éa");
    ASSERT_TRUE(file_has_size("ÉA.SYN", 20)) << term.screen();
    EXPECT_FALSE(
        std::filesystem::exists(file("\x90"
                                     "A.SYN")));  // the code page byte

    term.keys("S-F10");
    answer_prompt("Save patch as [.SYN]:", "éa");
    ASSERT_TRUE(term.shows("éA.SYN already exists.  Overwrite?")) << term.screen();
    term.type("C");
    ASSERT_TRUE(term.stops_showing("already exists")) << term.screen();

    // A file put there by another program, opened by its name with the letters in lower case.
    write_file("ÜBER.SYN", kelvo_test::example_patch("Brass", 1, 64));
    open_patch("über", "üBER.SYN");
    EXPECT_TRUE(term.shows_at(2, 18, "[Brass     ]")) << term.screen();
    EXPECT_TRUE(term.shows_at(6, 19, " 64")) << term.screen();
}

}  // namespace
