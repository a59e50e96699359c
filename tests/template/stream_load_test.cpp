// Loading a template from a file the caller opened, in memory here, gives the same record and
// the same progress lines as loading the template file by its name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "template/template.h"
#include "template/template_alloc.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

// The loader's callback is a plain function that gets only the line, so the lines gather in this
// shared variable. Each load helper clears it first and copies it out afterwards.
std::vector<std::string> progress;
void collect(const char* line) { progress.push_back(line); }

// Owns the storage of one loaded template: a nonzero result means there is something to free, also
// when a failed assertion leaves the test early. Copying is deleted because two copies would free
// the same blocks.
struct Loaded {
    template_struct t{};
    std::vector<std::string> lines;
    int result = 0;

    Loaded() = default;
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    ~Loaded()
    {
        if (result)
            kT_free_template(&t);
    }
};

void load_by_name(const std::string& name, Loaded& out)
{
    kelvo_test::TempDir dir("kelvo-stream");
    dir.write(name, kelvo_test::shipped_template_text(name));
    // Locals are destroyed in reverse order, so `in` goes before the directory it works in.
    kelvo_test::WorkIn in(dir.path());
    std::strcpy(out.t.template_file_name, name.c_str());
    progress.clear();
    out.result = kT_load_template_quiet(&out.t, collect, 1);
    out.lines = progress;
}

void load_from_memory(const std::string& name, Loaded& out)
{
    std::string text = kelvo_test::shipped_template_text(name);
    // The stream reads from the string's own buffer, so `text` has to outlive it. A failed
    // assertion below leaves only this helper; the result then stays 0 and the test stops at its
    // own check.
    FILE* f = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(f, nullptr);
    progress.clear();
    out.result = kT_load_template_stream(&out.t, f, collect, 1);
    out.lines = progress;
    std::fclose(f);
}

void expect_same(const template_struct& a, const template_struct& b)
{
    EXPECT_EQ(a.lcnt, b.lcnt);
    EXPECT_EQ(a.fcnt, b.fcnt);
    EXPECT_EQ(a.mcnt, b.mcnt);
    EXPECT_EQ(a.rcnt, b.rcnt);
    EXPECT_EQ(a.dcnt, b.dcnt);
    EXPECT_EQ(a.patch_lng, b.patch_lng);
    EXPECT_EQ(a.patch_capacity, b.patch_capacity);
    // The lengths must match before the bytes are compared, or memcmp could read past the shorter
    // request.
    ASSERT_EQ(a.dump_req_lng, b.dump_req_lng);
    if (a.dump_req_lng > 0) {
        EXPECT_EQ(std::memcmp(a.dump_req_ptr, b.dump_req_ptr, a.dump_req_lng), 0);
    }
    // Entries are numbered from 1. A failed check on the counts doesn't stop the test, so both
    // counts bound the loop.
    for (int i = 1; i <= a.fcnt && i <= b.fcnt; ++i) {
        EXPECT_EQ(a.fsa[i].fr, b.fsa[i].fr) << "field " << i;
        EXPECT_EQ(a.fsa[i].fc, b.fsa[i].fc) << "field " << i;
        EXPECT_EQ(a.fsa[i].fl, b.fsa[i].fl) << "field " << i;
        // Each load has its own storage, so the addresses themselves can't be compared, only
        // whether they are null.
        EXPECT_EQ(a.fsa[i].fv == nullptr, b.fsa[i].fv == nullptr) << "field " << i;
    }
    for (int i = 1; i <= a.rcnt && i <= b.rcnt; ++i) {
        EXPECT_EQ(std::memcmp(a.rsa[i].rt, b.rsa[i].rt, sizeof a.rsa[i].rt), 0) << "entry " << i;
        EXPECT_EQ(a.rsa[i].ro, b.rsa[i].ro) << "entry " << i;
        EXPECT_EQ(a.rsa[i].rl, b.rsa[i].rl) << "entry " << i;
    }
}

class StreamLoad : public ::testing::TestWithParam<const char*> {};

TEST_P(StreamLoad, GivesTheRecordOfTheNamedFile)
{
    Loaded by_name;
    Loaded from_memory;
    load_by_name(GetParam(), by_name);
    load_from_memory(GetParam(), from_memory);
    // Two failed loads could also look alike, so both must succeed before the comparison means
    // anything.
    ASSERT_EQ(by_name.result, 1);
    ASSERT_EQ(from_memory.result, 1);
    EXPECT_EQ(from_memory.lines, by_name.lines);
    expect_same(by_name.t, from_memory.t);
}

INSTANTIATE_TEST_SUITE_P(ShippedTemplates, StreamLoad,
                         ::testing::Values("EXAMPLE.TEM", "DX7.TEM", "K1.TEM", "K4.TEM", "K4F.TEM",
                                           "D110.TEM", "D110P2.TEM", "D110P3.TEM", "D110P4.TEM",
                                           "DX21.TEM", "DW8000.TEM"));

TEST(StreamLoadWithoutFile, LoadsNothing)
{
    template_struct t{};
    long live = template_alloc_live();
    EXPECT_EQ(kT_load_template_stream(&t, nullptr, nullptr, 1), 0);
    EXPECT_EQ(t.template_loaded, 0);
    EXPECT_EQ(template_alloc_live(), live);
}

}  // namespace
