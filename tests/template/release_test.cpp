// Giving a template back, and loads that run out of memory at any allocation.
#include <algorithm>
#include <filesystem>

#include "tests/template/template_files.h"

namespace {

const char* with_lists_and_prompts =
    ".FIELDS\n3,3,1,D,1,1\n@VALID 1,1,0,0,\"a\",1,\"b\"\n7,3,9,D,1,1\n@VALID 1,1,3\n"
    "8,3,9,D,1,1\n@VALID 1,1,0,5,\"c\"\n"
    ".RECORD\n@LENGTH 10\n0,CO,1,240\n"
    ".DUMPREQ\n@LENGTH 4\n0,CO,1,240\n1,HX,1,\"Bank\",0,1\n2,HX,1,\"Patch\",0,63\n3,CS,1,1,2,0,0\n";

class Release : public TemplateDir {};

TEST_F(Release, GivesBackEverythingOnce)
{
    ASSERT_EQ(load(with_lists_and_prompts), 1);
    EXPECT_EQ(t_.fsa[7].fv, t_.fsa[3].fv);
    // Five arrays, the image, the request buffer, a list of two names and one of one name (a
    // block each, names included), two prompts.
    EXPECT_EQ(template_alloc_live(), 5 + 1 + 1 + 1 + 1 + 2);
    kT_free_template(&t_);
    EXPECT_EQ(template_alloc_live(), 0);
    EXPECT_EQ(t_.template_loaded, 0);
    EXPECT_STREQ(t_.template_file_name, "*NONE");
    EXPECT_EQ(t_.fsa, nullptr);
    EXPECT_EQ(t_.dsa, nullptr);
    EXPECT_EQ(t_.patch_ptr, nullptr);
    EXPECT_EQ(t_.dump_req_ptr, nullptr);
    EXPECT_EQ(t_.fcnt, 8);  // counts keep their values until the next load
    EXPECT_EQ(t_.dcnt, 4);
}

TEST_F(Release, LoadLoadQuitLeavesNothing)
{
    std::filesystem::copy_file(KELVO_TEMPLATES_DIR "/EXAMPLE.TEM", "EXAMPLE.TEM");
    ASSERT_EQ(load(with_lists_and_prompts), 1);
    kT_free_template(&t_);
    ASSERT_EQ(load_name("example"), 1);
    kT_free_template(&t_);
    EXPECT_EQ(template_alloc_live(), 0);
}

TEST_F(Release, AnyRefusedAllocationLeavesNoTemplateAndNoBlocks)
{
    ASSERT_EQ(load(with_lists_and_prompts), 1);
    kT_free_template(&t_);
    template_alloc_fail_at(0);
    ASSERT_EQ(load_name("t"), 1);
    long allocations = template_alloc_count();
    kT_free_template(&t_);
    ASSERT_GT(allocations, 8);
    for (long n = 1; n <= allocations; n++) {
        SCOPED_TRACE(n);
        template_alloc_fail_at(n);
        EXPECT_EQ(load_name("t"), 0);
        EXPECT_EQ(template_alloc_live(), 0);
        EXPECT_EQ(t_.template_loaded, 0);
        EXPECT_STREQ(t_.template_file_name, "T.TEM");
        EXPECT_EQ(t_.fsa, nullptr);
        EXPECT_EQ(t_.patch_ptr, nullptr);
        EXPECT_EQ(t_.dump_req_ptr, nullptr);
        EXPECT_EQ(t_.fcnt, 0);
        ASSERT_GE(progress.size(), 2u);
        EXPECT_EQ(progress[progress.size() - 2], "");
        EXPECT_EQ(progress.back(), "Unable to allocate template storage.");
    }
}

TEST_F(Release, ProbeAsksForTheListMemory)
{
    // Literal, field, message, layout and request arrays, the image, then the probe.
    template_alloc_fail_at(7);
    EXPECT_EQ(load(".FIELDS\n1,3,1,D,1,1\n@VALID 10,20,0,0,\"Off\",1,\"On\"\n"), 0);
    EXPECT_EQ(template_alloc_last_size(),
              sizeof(valid_struct) + 3 * sizeof(char*) + 2 * sizeof(int16_t) + 7);
    std::vector<std::string> expected = {"Allocating memory... ", "",
                                         "Unable to allocate template storage."};
    EXPECT_EQ(progress, expected);
}

TEST_F(Release, NamesAreCompletedOrRefused)
{
    write("X.DAT", "");
    EXPECT_EQ(load_name("x.dat"), 1);
    EXPECT_STREQ(t_.template_file_name, "X.DAT");
    kT_free_template(&t_);

    EXPECT_EQ(load_name("synth"), 0);
    EXPECT_STREQ(t_.template_file_name, "SYNTH.TEM");
    EXPECT_EQ(progress, std::vector<std::string>{"Can't open template file SYNTH.TEM."});

    write("ABCDEFGHIJKLMNO.TEM", "");
    EXPECT_EQ(load_name("abcdefghijklmno"), 1);  // 19 characters once completed
    kT_free_template(&t_);

    EXPECT_EQ(load_name("abcdefghijklmnop"), 0);
    EXPECT_STREQ(t_.template_file_name, "abcdefghijklmnop");
    EXPECT_EQ(progress,
              std::vector<std::string>{"Template file name abcdefghijklmnop is too long."});
}

TEST_F(Release, AFolderIsNoTemplate)
{
    std::filesystem::create_directory("DIR.TEM");
    EXPECT_EQ(load_name("dir"), 0);
    EXPECT_EQ(progress, std::vector<std::string>{"Can't open template file DIR.TEM."});
}

}  // namespace
