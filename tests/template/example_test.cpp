// The example template that ships with the program, loaded and checked item by item.
#include <filesystem>

#include "tests/template/template_files.h"

namespace {

// Loads the example template once per test, before the body runs, so each test starts with t_
// filled from that load and compares it with values written out by hand. Type letters, offsets and
// texts must agree with EXAMPLE.TEM, so a change to that file needs the same change here.
class ExampleTemplate : public TemplateDir {
protected:
    void SetUp() override
    {
        // copy_file throws when its target exists, so the working directory must not hold an
        // example.tem yet.
        TemplateDir::SetUp();
        std::filesystem::copy_file(KELVO_TEMPLATES_DIR "/EXAMPLE.TEM", "example.tem");
        // Three spellings meet here: the file is example.tem, the request is Example, and the
        // loaded name is later expected as EXAMPLE.TEM. A failed ASSERT in SetUp keeps the test
        // body from running.
        ASSERT_EQ(load_name("Example"), 1);
    }
};

TEST_F(ExampleTemplate, GivesTheRecordDescribed)
{
    EXPECT_EQ(t_.template_loaded, 1);
    EXPECT_STREQ(t_.template_file_name, "EXAMPLE.TEM");
    EXPECT_EQ(t_.MIDI_interrupt_address, 0x330);
    EXPECT_EQ(t_.memory_needed, 0);

    // memcmp compares whole structs, so the expected one starts as a copy of the defaults and
    // differs in one member.
    video_struct v = default_color_attributes;
    v.v_message = 31;
    EXPECT_EQ(std::memcmp(&t_.video, &v, sizeof v), 0);

    // Entries are counted from 1, hence i - 1 into the local tables. The count is an ASSERT so
    // that a short load stops before the entries are read.
    ASSERT_EQ(t_.lcnt, 3);
    const char* literals[] = {"Voice name", "Waveform", "Cutoff"};
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(t_.lsa[i].lr, 2 * i) << i;
        EXPECT_EQ(t_.lsa[i].lc, 2) << i;
        EXPECT_STREQ(t_.lsa[i].lt, literals[i - 1]);
    }

    ASSERT_EQ(t_.fcnt, 3);
    struct Field {
        int fr, fc;
        char ft;
        int fl, fp1, fp2, fmn, fmx;
    } fields[] = {{2, 19, 'A', 10, 1, 0, 0, 0},
                  {4, 19, 'D', 1, 2, 0, 0, 0},
                  {6, 19, 'D', 3, 3, 0, 0, 127}};
    for (int i = 1; i <= 3; i++) {
        const screen_field_struct& f = t_.fsa[i];
        const Field& e = fields[i - 1];
        EXPECT_EQ(f.fr, e.fr) << i;
        EXPECT_EQ(f.fc, e.fc) << i;
        EXPECT_EQ(f.ft, e.ft) << i;
        EXPECT_EQ(f.fl, e.fl) << i;
        EXPECT_EQ(f.fp1, e.fp1) << i;
        EXPECT_EQ(f.fp2, e.fp2) << i;
        EXPECT_EQ(f.fmn, e.fmn) << i;
        EXPECT_EQ(f.fmx, e.fmx) << i;
        EXPECT_EQ(f.fvf, 0) << i;
    }
    EXPECT_EQ(t_.fsa[1].fv, nullptr);
    EXPECT_EQ(t_.fsa[3].fv, nullptr);
    const screen_field_struct& wave = t_.fsa[2];
    EXPECT_EQ(wave.fvr, 6);
    EXPECT_EQ(wave.fvc, 40);
    ASSERT_NE(wave.fv, nullptr);
    ASSERT_EQ(wave.fv->vn, 4);
    const char* names[] = {"Saw", "Square", "Triangle", "Noise"};
    // Unlike the tables above, the value list counts from 0, and a null text follows its last
    // entry.
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(wave.fv->vt[i], names[i]);
        EXPECT_EQ(wave.fv->vv[i], i);
    }
    EXPECT_EQ(wave.fv->vt[4], nullptr);

    ASSERT_EQ(t_.mcnt, 3);
    EXPECT_STREQ(t_.msa[1].mt, "Name of the voice, 10 characters");
    EXPECT_STREQ(t_.msa[2].mt, "Oscillator waveform");
    EXPECT_STREQ(t_.msa[3].mt, "Filter cutoff, 0 to 127");

    // The length follows from the last record entry: offset 19 plus 1 byte makes 20.
    EXPECT_EQ(t_.patch_lng, 20);
    EXPECT_EQ(t_.patch_capacity, 20);
    EXPECT_STREQ(t_.default_extension, "SYN");
    ASSERT_NE(t_.patch_ptr, nullptr);
    // Loading leaves the patch blank: even byte 0, which the record gives as the constant 240, is
    // still 0.
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(t_.patch_ptr[i], 0) << i;

    ASSERT_EQ(t_.rcnt, 6);
    // rd1 depends on the type: for CO it is the byte itself (240 is 0xF0), for A1 and HX the
    // number of the field shown there.
    struct Entry {
        int ro;
        const char* rt;
        int rl, rd1;
    } entries[] = {{0, "CO", 1, 240}, {1, "CO", 1, 125}, {2, "A1", 10, 1},
                   {12, "HX", 1, 2},  {13, "HX", 1, 3},  {19, "CO", 1, 247}};
    for (int i = 1; i <= 6; i++) {
        const record_field_struct& e = t_.rsa[i];
        EXPECT_EQ(e.ro, entries[i - 1].ro) << i;
        EXPECT_STREQ(e.rt, entries[i - 1].rt) << i;
        EXPECT_EQ(e.rl, entries[i - 1].rl) << i;
        EXPECT_EQ(e.rd1, entries[i - 1].rd1) << i;
        EXPECT_EQ(e.rd2, 0) << i;
        EXPECT_EQ(e.rd3, 0) << i;
        EXPECT_EQ(e.rd4, 0) << i;
    }

    EXPECT_EQ(t_.dump_req_lng, 5);
    ASSERT_NE(t_.dump_req_ptr, nullptr);
    ASSERT_EQ(t_.dcnt, 5);
    // The request is F0 7D 10, the voice number, F7. The fourth entry is the prompted one, so its
    // 0 is no constant and it alone has a prompt text.
    int constants[] = {240, 125, 16, 0, 247};
    for (int i = 1; i <= 5; i++) {
        const dump_req_struct& e = t_.dsa[i];
        EXPECT_EQ(e.dof, i - 1) << i;
        EXPECT_STREQ(e.dt, i == 4 ? "HX" : "CO") << i;
        EXPECT_EQ(e.dl, 1) << i;
        EXPECT_EQ(e.dnum, constants[i - 1]) << i;
        EXPECT_EQ(e.dd1, 0) << i;
        EXPECT_EQ(e.dd2, 0) << i;
        EXPECT_EQ(e.dd3, 0) << i;
        EXPECT_EQ(e.dd4, 0) << i;
        if (i != 4) {
            EXPECT_EQ(e.dp, nullptr) << i;
        }
    }
    ASSERT_NE(t_.dsa[4].dp, nullptr);
    EXPECT_STREQ(t_.dsa[4].dp, "Voice number");
}

TEST_F(ExampleTemplate, ReportsEachSection)
{
    // Compared as a whole, so a missing, extra or reordered line fails.
    std::vector<std::string> expected = {
        "Allocating memory... ",     "",
        "   Processing Literals...", "   Processing Fields...",
        "   Processing Messages...", "   Processing File...",
        "   Processing Record...",   "   Processing Dump Request...",
    };
    EXPECT_EQ(progress, expected);
}

TEST_F(ExampleTemplate, LoadsTheSameTwice)
{
    // Taken before the free; afterwards only counts, lengths and colours are read from it, and
    // none of its pointers is followed.
    template_struct first = t_;
    kT_free_template(&t_);
    EXPECT_STREQ(t_.template_file_name, "*NONE");
    ASSERT_EQ(load_name("example"), 1);
    EXPECT_EQ(t_.lcnt, first.lcnt);
    EXPECT_EQ(t_.fcnt, first.fcnt);
    EXPECT_EQ(t_.mcnt, first.mcnt);
    EXPECT_EQ(t_.rcnt, first.rcnt);
    EXPECT_EQ(t_.dcnt, first.dcnt);
    EXPECT_EQ(t_.patch_lng, first.patch_lng);
    EXPECT_EQ(t_.dump_req_lng, first.dump_req_lng);
    EXPECT_EQ(std::memcmp(&t_.video, &first.video, sizeof first.video), 0);
}

}  // namespace

namespace {

// Uses the plain fixture, since the test copies and loads each template itself.
class ShippedTemplates : public TemplateDir {};

// Every template that ships loads, and its .FILE length agrees with its record length.
TEST_F(ShippedTemplates, AllLoad)
{
    for (const auto& entry : std::filesystem::directory_iterator(KELVO_TEMPLATES_DIR)) {
        std::string name = entry.path().filename().string();
        // The extension must match in upper case, and names of name_size characters or more are
        // passed over.
        if (entry.path().extension() != ".TEM" || name.size() >= name_size)
            continue;
        SCOPED_TRACE(name);
        std::filesystem::copy_file(entry.path(), name);
        // A template that fails to load ends the loop, while a wrong length lets the remaining
        // ones be checked.
        ASSERT_EQ(load_name(name.c_str()), 1);
        EXPECT_GT(t_.patch_lng, 0);
        EXPECT_EQ(t_.patch_lng, t_.patch_capacity);
        // t_ is reused for the next template, so this one is released first.
        kT_free_template(&t_);
    }
}

}  // namespace
