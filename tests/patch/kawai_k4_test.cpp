// The K4 single over its two templates, against real patches of the instrument: K4.TEM (common
// part and sources) and K4F.TEM (amplifiers and filters) each open every real dump and save it
// back byte for byte; every field shows what the K4's panel shows for it, by tables worked out
// from the instrument's patch layout by hand; a patch saved with one opens in the other; and
// the two together cover every data byte.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "patch/patch.h"
#include "template/template.h"
#include "tests/patch/shipped_template_session.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using kelvo_test::file_bytes;

const char* const k4_templates[] = {"K4.TEM", "K4F.TEM"};
const char* const k4_dumps[] = {"kawai_k4_init_single.syx", "kawai_k4_single_00.syx",
                                "kawai_k4_single_01.syx", "kawai_k4_single_17.syx",
                                "kawai_k4_single_40.syx"};

// A row of the panel: the label, then the values of the fields that follow it on its line
// (one for a common parameter, one a source, amplifier or filter otherwise).
struct Shown {
    const char* label;
    std::vector<int> values;
};

class KawaiK4 : public ShippedTemplateSession {
protected:
    void load(const char* name)
    {
        ShippedTemplateSession::load(name);
        ASSERT_EQ(t.patch_lng, 140);
    }
    std::vector<uint8_t> fixture(const char* name)
    {
        return file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / name);
    }
    void open(const std::vector<uint8_t>& bytes)
    {
        dir.write("DUMP.SYX", bytes);
        std::strcpy(t.patch_file_name, "dump");
        ASSERT_EQ(kP_open_patch(&t), 1);
    }
    std::vector<uint8_t> save(const char* name)
    {
        std::strcpy(t.patch_file_name, name);
        kP_save_patch(&t);
        return dir.read(std::string(name) + ".SYX");
    }

    // The fields on the label's line after it, left to right, up to the next label.
    std::vector<int> fields_after(const char* label)
    {
        const literal_struct* lit = nullptr;
        for (int l = 1; l <= t.lcnt && lit == nullptr; ++l)
            if (std::strcmp(t.lsa[l].lt, label) == 0)
                lit = &t.lsa[l];
        if (lit == nullptr) {
            ADD_FAILURE() << "no label " << label;
            return {};
        }
        int end = 80;
        for (int l = 1; l <= t.lcnt; ++l)
            if (t.lsa[l].lr == lit->lr && t.lsa[l].lc > lit->lc)
                end = std::min<int>(end, t.lsa[l].lc);
        std::vector<int> found;
        for (int f = 1; f <= t.fcnt; ++f)
            if (t.fsa[f].fr == lit->lr && t.fsa[f].fc > lit->lc && t.fsa[f].fc < end)
                found.push_back(f);
        std::sort(found.begin(), found.end(),
                  [this](int a, int b) { return t.fsa[a].fc < t.fsa[b].fc; });
        return found;
    }

    // Checks every row of `panel` and that the rows name every field of the template once.
    void expect_panel(const std::vector<Shown>& panel, const char* name)
    {
        std::vector<int> seen(static_cast<size_t>(t.fcnt) + 1, 0);
        EXPECT_STREQ(t.fsa[fields_after("Name").at(0)].falp, name);
        ++seen[static_cast<size_t>(fields_after("Name").at(0))];
        for (const Shown& row : panel) {
            std::vector<int> fields = fields_after(row.label);
            ASSERT_EQ(fields.size(), row.values.size()) << row.label;
            for (size_t i = 0; i < fields.size(); ++i) {
                EXPECT_EQ(t.fsa[fields[i]].fnum, row.values[i]) << row.label << " #" << i + 1;
                ++seen[static_cast<size_t>(fields[i])];
            }
        }
        for (int f = 1; f <= t.fcnt; ++f)
            EXPECT_EQ(seen[static_cast<size_t>(f)], 1)
                << "field " << f << " at row " << int{t.fsa[f].fr} << ", column "
                << int{t.fsa[f].fc};
    }
};

TEST_F(KawaiK4, EveryRealDumpComesBackByteForByteWithEitherTemplate)
{
    for (const char* tem : k4_templates) {
        load(tem);
        for (const char* dump : k4_dumps) {
            SCOPED_TRACE(std::string(tem) + " with " + dump);
            const std::vector<uint8_t> original = fixture(dump);
            ASSERT_EQ(original.size(), 140u);
            open(original);
            EXPECT_EQ(save("AGAIN"), original);
        }
    }
    EXPECT_TRUE(screens.empty());
}

// A-1 "Melo Vox 1", s-bytes decoded by hand from the K4's single layout: the depths shown are
// the stored value less 50, coarse less 24, the wave (top bit of s34, low bits of s38) plus 1.
TEST_F(KawaiK4, CommonPartAndSourcesShowTheK4Panel)
{
    load("K4.TEM");
    open(fixture("kawai_k4_single_00.syx"));
    // clang-format off
    const std::vector<Shown> panel = {
        {"Channel", {1}}, {"Memory", {0}}, {"Number", {0}}, {"Volume", {100}}, {"Effect", {1}},
        {"Submix", {6}}, {"Source mode", {0}}, {"Polyphony", {1}}, {"AM 1>2", {0}},
        {"AM 3>4", {0}}, {"Bender range", {2}}, {"Wheel assign", {0}}, {"Wheel depth", {13}},
        {"Pressure>freq", {0}}, {"A.bend time", {57}}, {"A.bend depth", {-1}},
        {"A.bend KS>time", {0}}, {"A.bend vel>dep", {0}}, {"Vib shape", {0}},
        {"Vib speed", {28}}, {"Vib depth", {11}}, {"Vib pressure", {0}}, {"LFO shape", {0}},
        {"LFO speed", {48}}, {"LFO delay", {0}}, {"LFO depth", {0}}, {"LFO pressure", {0}},
        {"Mute", {0, 0, 1, 1}}, {"Delay", {0, 0, 2, 3}}, {"Wave", {19, 19, 127, 128}},
        {"KS curve", {1, 1, 6, 5}}, {"Coarse", {-12, -12, 2, 3}}, {"Key track", {1, 1, 1, 1}},
        {"Fixed key", {0, 52, 2, 3}}, {"Fine", {-6, 5, 2, 3}}, {"Prs>freq sw", {0, 0, 1, 1}},
        {"Vib/bend sw", {1, 1, 0, 0}}, {"Vel curve", {1, 1, 6, 5}},
    };
    // clang-format on
    expect_panel(panel, "Melo Vox 1");

    // A-2 "Gen'Sister" differs in the effect, a wave and a curve of source 2, and pressure.
    open(fixture("kawai_k4_single_01.syx"));
    EXPECT_STREQ(t.fsa[fields_after("Name").at(0)].falp, "Gen'Sister");
    EXPECT_EQ(t.fsa[fields_after("Number").at(0)].fnum, 1);
    EXPECT_EQ(t.fsa[fields_after("Effect").at(0)].fnum, 23);
    EXPECT_EQ(t.fsa[fields_after("Vib pressure").at(0)].fnum, -50);
    EXPECT_EQ(t.fsa[fields_after("Wave").at(0)].fnum, 10);
    EXPECT_EQ(t.fsa[fields_after("Wave").at(1)].fnum, 1);
    EXPECT_EQ(t.fsa[fields_after("KS curve").at(1)].fnum, 4);
}

// C-9 "NegtvRtrns", decoded by hand in the same way; the filter envelope's sustain is shown
// -50..+50 like the depths.
TEST_F(KawaiK4, AmplifiersAndFiltersShowTheK4Panel)
{
    load("K4F.TEM");
    open(fixture("kawai_k4_single_40.syx"));
    // clang-format off
    const std::vector<Shown> panel = {
        {"Channel", {1}}, {"Memory", {0}}, {"Number", {40}},
        {"Env level", {65, 65, 52, 53}}, {"Attack", {62, 61, 52, 53}},
        {"Decay", {61, 61, 52, 53}}, {"Sustain", {58, 58, 52, 53}},
        {"Release", {75, 75, 2, 1}}, {"Level vel", {10, 10, 3, 4}},
        {"Level prs", {0, 0, 3, 4}}, {"Level KS", {-3, -3, 3, 4}},
        {"Time on-vel", {50, 50, 3, 4}}, {"Time off-vel", {50, 50, 3, 4}},
        {"Time KS", {0, 0, 1, 2}},
        {"Cutoff", {100, 81}}, {"Resonance", {1, 7}}, {"LFO switch", {0, 0}},
        {"Cutoff vel", {50, 2}}, {"Cutoff prs", {35, 2}}, {"Cutoff KS", {27, 2}},
        {"Env depth", {-42, 2}}, {"Env vel depth", {27, 1}}, {"Env attack", {100, 1}},
        {"Env decay", {82, 2}}, {"Env sustain", {14, 49}}, {"Env release", {91, 1}},
        {"Env on-vel", {50, 1}}, {"Env off-vel", {0, 1}}, {"Env time KS", {0, 1}},
    };
    // clang-format on
    expect_panel(panel, "NegtvRtrns");

    // B-2 "TightPulse": a closed filter with a deep envelope.
    open(fixture("kawai_k4_single_17.syx"));
    EXPECT_EQ(t.fsa[fields_after("Cutoff").at(0)].fnum, 0);
    EXPECT_EQ(t.fsa[fields_after("Env depth").at(0)].fnum, 26);
    EXPECT_EQ(t.fsa[fields_after("Env sustain").at(0)].fnum, 12);
    EXPECT_EQ(t.fsa[fields_after("Sustain").at(1)].fnum, 62);
}

// Parameters that share a byte change only their own bits, and the checksum follows.
TEST_F(KawaiK4, APackedParameterChangesOnlyItsOwnBits)
{
    load("K4.TEM");
    const std::vector<uint8_t> original = fixture("kawai_k4_single_00.syx");
    open(original);
    t.fsa[fields_after("Polyphony").at(0)].fnum = 3;  // s13 bits 2-3
    t.fsa[fields_after("Mute").at(1)].fnum = 1;       // s14 bit 1
    t.fsa[fields_after("Wave").at(2)].fnum = 200;     // s36 bit 0, s40 bits 0-6
    t.fsa[fields_after("KS curve").at(2)].fnum = 8;   // s36 bits 4-6
    t.fsa[fields_after("Coarse").at(3)].fnum = -24;   // s45 bits 0-5
    t.fsa[fields_after("Vel curve").at(0)].fnum = 8;  // s54 bits 2-4
    t.fsa[fields_after("Effect").at(0)].fnum = 32;    // s11 bits 0-4
    const std::vector<uint8_t> saved = save("EDITED");
    ASSERT_EQ(saved.size(), 140u);
    std::vector<uint8_t> expected = original;
    auto s = [&expected](int n) -> uint8_t& { return expected[static_cast<size_t>(8 + n)]; };
    s(13) = static_cast<uint8_t>((s(13) & ~0x0C) | (3 << 2));
    s(14) = static_cast<uint8_t>(s(14) | 0x02);
    s(36) = static_cast<uint8_t>((s(36) & 0x80) | (7 << 4) | 1);  // wave 200 is 199 stored
    s(40) = 199 - 128;
    s(45) = static_cast<uint8_t>(s(45) & 0x40);
    s(54) = static_cast<uint8_t>((s(54) & ~0x1C) | (7 << 2));
    s(11) = static_cast<uint8_t>((s(11) & 0x60) | 31);
    int sum = 0xA5;
    for (int n = 0; n <= 129; ++n)
        sum += s(n);
    s(130) = static_cast<uint8_t>(sum & 0x7F);
    EXPECT_EQ(saved, expected);

    open(saved);
    EXPECT_EQ(t.fsa[fields_after("Wave").at(2)].fnum, 200);
    EXPECT_EQ(t.fsa[fields_after("KS curve").at(2)].fnum, 8);
    EXPECT_EQ(t.fsa[fields_after("Coarse").at(3)].fnum, -24);
    EXPECT_EQ(t.fsa[fields_after("Key track").at(3)].fnum, 1);
}

// The two templates edit one patch: an edit saved with one is there when the other opens it.
TEST_F(KawaiK4, APatchSavedWithOneTemplateOpensInTheOther)
{
    load("K4F.TEM");
    open(fixture("kawai_k4_single_17.syx"));
    t.fsa[fields_after("Cutoff").at(0)].fnum = 77;
    t.fsa[fields_after("Resonance").at(0)].fnum = 5;
    const std::vector<uint8_t> filtered = save("FILTERED");

    load("K4.TEM");
    open(filtered);
    EXPECT_STREQ(t.fsa[fields_after("Name").at(0)].falp, "TightPulse");
    t.fsa[fields_after("Volume").at(0)].fnum = 64;
    const std::vector<uint8_t> both = save("BOTH");
    EXPECT_EQ(both[18], 64);

    load("K4F.TEM");
    open(both);
    EXPECT_EQ(t.fsa[fields_after("Cutoff").at(0)].fnum, 77);
    EXPECT_EQ(t.fsa[fields_after("Resonance").at(0)].fnum, 5);
    EXPECT_EQ(save("AGAIN"), both);
}

// Every bit the K4 gives a parameter is some field's. Both templates store the same field values
// over a patch of all 0 bits and over one of all 1 bits: the bits the fields own come out the
// same, and the bits no parameter uses keep what they held.
TEST_F(KawaiK4, TheTwoTemplatesCoverEveryParameterBit)
{
    // The bits of each data byte that hold parameters, s-number by s-number; 0x7F elsewhere.
    struct Used {
        int first, last, bits;
    };
    const Used used[] = {
        {11, 11, 0x1F}, {12, 12, 0x07}, {13, 15, 0x3F},   {24, 24, 0x03},
        {34, 37, 0x71}, {54, 57, 0x1F}, {104, 105, 0x0F},
    };
    std::vector<uint8_t> clear(140, 0x00);
    std::vector<uint8_t> set(140, 0x7F);
    for (const char* tem : k4_templates) {
        load(tem);
        for (std::vector<uint8_t>* image : {&clear, &set}) {
            std::copy(image->begin(), image->end(), t.patch_ptr);
            for (int f = 1; f <= t.fcnt; ++f) {
                screen_field_struct& fd = t.fsa[f];
                std::memset(fd.falp, 'K', static_cast<size_t>(fd.fl));
                fd.fnum = fd.fmn;
            }
            kP_copy_screen_to_patch(&t);
            std::copy(t.patch_ptr, t.patch_ptr + 140, image->begin());
        }
    }
    for (int n = 0; n <= 129; ++n) {
        int bits = 0x7F;
        for (const Used& u : used)
            if (n >= u.first && n <= u.last)
                bits = u.bits;
        const int differ = clear[static_cast<size_t>(8 + n)] ^ set[static_cast<size_t>(8 + n)];
        EXPECT_EQ(differ, 0x7F & ~bits) << "s" << n;
    }
}

}  // namespace
