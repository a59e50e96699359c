// The shipped templates of real instruments against real dumps: a dump opened and saved again
// comes back byte for byte, checksum included, and the fields show what the dump holds.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "patch/dump_request.h"
#include "patch/patch.h"
#include "template/template.h"
#include "tests/patch/shipped_template_session.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using kelvo_test::file_bytes;

class InstrumentTemplate : public ShippedTemplateSession {
protected:
    // Opens a fixture under a short name, as the user would type it.
    void open(const char* fixture)
    {
        original = file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / fixture);
        dir.write("DUMP.SYX", original);
        std::strcpy(t.patch_file_name, "dump");
        ASSERT_EQ(kP_open_patch(&t), 1);
        ASSERT_EQ(t.patch_lng, static_cast<int16_t>(original.size()));
    }
    // Saves under another name and reads the file back.
    std::vector<uint8_t> save_again()
    {
        std::strcpy(t.patch_file_name, "again");
        kP_save_patch(&t);
        return dir.read("AGAIN.SYX");
    }
    // The field whose label literal is `label`: the first field on the label's row.
    screen_field_struct& field_beside(const char* label)
    {
        for (int l = 1; l <= t.lcnt; ++l) {
            if (std::strcmp(t.lsa[l].lt, label) != 0)
                continue;
            const literal_struct& lit = t.lsa[l];
            screen_field_struct* best = nullptr;
            for (int f = 1; f <= t.fcnt; ++f) {
                screen_field_struct& fd = t.fsa[f];
                if (fd.fr == lit.lr && fd.fc > lit.lc && (best == nullptr || fd.fc < best->fc))
                    best = &fd;
            }
            if (best != nullptr)
                return *best;
        }
        ADD_FAILURE() << "no field beside " << label;
        return t.fsa[0];
    }

    std::vector<uint8_t> original;
};

struct template_case {
    const char* name;
    const char* fixture;
    int length;
};

const template_case cases[] = {
    {"DX7.TEM", "yamaha_dx7_init_voice_single.syx", 163},
    {"K1.TEM", "kawai_k1_rim_snare_single.syx", 97},
    {"K1.TEM", "kawai_k1_fretless1_single.syx", 97},
    {"K4.TEM", "kawai_k4_init_single.syx", 140},
    {"D110.TEM", "roland_d110_tone_init.syx", 266},
    {"DX21.TEM", "yamaha_tx81z_filterbass_vced.syx", 101},
    {"DW8000.TEM", "korg_dw8000_program_00.syx", 57},
    {"DW8000.TEM", "korg_dw8000_program_05.syx", 57},
};

TEST_F(InstrumentTemplate, DumpsComeBackByteForByte)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + c.fixture);
        if (t.template_loaded)
            kT_free_template(&t);
        std::filesystem::remove(dir.file(c.name));
        load(c.name);
        EXPECT_EQ(t.patch_lng, c.length);
        EXPECT_STREQ(t.default_extension, "SYX");
        open(c.fixture);
        EXPECT_EQ(save_again(), original);
    }
    EXPECT_TRUE(screens.empty());
}

// The checksum of every real dump is found right; one with its checksum byte or a summed byte
// changed is found wrong, opens all the same, and is saved with the right checksum; a patch
// cut before its checksum cannot be judged and is not called wrong.
TEST_F(InstrumentTemplate, AWrongChecksumIsFoundAndTheSaveMakesItRight)
{
    struct checksum_case {
        const char* name;
        const char* fixture;
        int at;      // the checksum byte
        int summed;  // a byte it sums
    };
    const checksum_case sums[] = {
        {"DX7.TEM", "yamaha_dx7_init_voice_single.syx", 161, 6 + 20},
        {"K1.TEM", "kawai_k1_rim_snare_single.syx", 95, 20},
        {"K4.TEM", "kawai_k4_single_17.syx", 138, 40},
        {"D110.TEM", "roland_d10_tone_10.syx", 264, 100},
        {"DX21.TEM", "yamaha_tx81z_filterbass_vced.syx", 99, 30},
    };
    for (const auto& c : sums) {
        SCOPED_TRACE(std::string(c.name) + " with " + c.fixture);
        if (t.template_loaded)
            kT_free_template(&t);
        std::filesystem::remove(dir.file(c.name));
        load(c.name);
        open(c.fixture);
        EXPECT_EQ(kP_wrong_checksums(&t), 0);
        for (int changed : {c.at, c.summed}) {
            SCOPED_TRACE(changed);
            std::vector<uint8_t> damaged = original;
            damaged[static_cast<size_t>(changed)] ^= 0x01;
            dir.write("DAMAGED.SYX", damaged);
            std::strcpy(t.patch_file_name, "damaged");
            ASSERT_EQ(kP_open_patch(&t), 1);
            EXPECT_EQ(kP_wrong_checksums(&t), 1);
            std::vector<uint8_t> saved = save_again();
            std::vector<uint8_t> expected = damaged;
            expected[static_cast<size_t>(c.at)] = original[static_cast<size_t>(c.at)];
            if (changed == c.summed) {
                EXPECT_NE(saved[static_cast<size_t>(c.at)], original[static_cast<size_t>(c.at)]);
                expected[static_cast<size_t>(c.at)] = saved[static_cast<size_t>(c.at)];
            }
            EXPECT_EQ(saved, expected);
            std::strcpy(t.patch_file_name, "again");
            ASSERT_EQ(kP_open_patch(&t), 1);
            EXPECT_EQ(kP_wrong_checksums(&t), 0);
        }
        std::vector<uint8_t> cut(original.begin(), original.begin() + c.at);
        dir.write("CUT.SYX", cut);
        t.patch_lng = 0;
        std::strcpy(t.patch_file_name, "cut");
        ASSERT_EQ(kP_open_patch(&t), 1);
        ASSERT_EQ(t.patch_lng, c.at);
        EXPECT_EQ(kP_wrong_checksums(&t), 0);
    }
}

const char* const tone_templates[] = {"D110.TEM", "D110P2.TEM", "D110P3.TEM", "D110P4.TEM"};
const char* const real_tones[] = {"roland_d110_tone_init.syx", "roland_d10_tone_00.syx",
                                  "roland_d10_tone_01.syx", "roland_d10_tone_10.syx",
                                  "roland_d10_tone_33.syx"};

// Every real D-10 and D-110 tone opens with each of the four tone templates and is saved again
// byte for byte: what a screen does not show travels unchanged, the checksum stays right.
TEST_F(InstrumentTemplate, EveryRealToneComesBackThroughEveryToneTemplate)
{
    for (const char* name : tone_templates) {
        if (t.template_loaded)
            kT_free_template(&t);
        load(name);
        for (const char* tone : real_tones) {
            SCOPED_TRACE(std::string(name) + " with " + tone);
            std::filesystem::remove(dir.file("DUMP.SYX"));
            open(tone);
            EXPECT_EQ(save_again(), original);
        }
    }
}

// A tone edited on one partial's screen and saved opens on every other screen, which saves it
// unchanged: the four templates are one patch file format.
TEST_F(InstrumentTemplate, ToneTemplatesShareTheirPatchFiles)
{
    load("D110P3.TEM");
    open("roland_d10_tone_10.syx");
    field_beside("Partial mute").fnum = 5;  // partials 1 and 3
    std::vector<uint8_t> edited = original;
    edited[20] = 5;
    // Partial 3's TVF cutoff (byte 17 hex of the partial) and TVA bias level 1 (2C hex, stored
    // 0-12 for -12..0).
    field_beside("Cutoff").fnum = 33;
    field_beside("Bias level 1").fnum = -5;
    edited[22 + 58 * 2 + 0x17] = 33;
    edited[22 + 58 * 2 + 0x2C] = 7;
    int sum = 0;
    for (int off = 5; off <= 263; ++off)
        sum += edited[static_cast<size_t>(off)];
    edited[264] = static_cast<uint8_t>((128 - sum % 128) % 128);
    ASSERT_EQ(save_again(), edited);

    for (const char* name : tone_templates) {
        SCOPED_TRACE(name);
        kT_free_template(&t);
        std::filesystem::remove(dir.file(name));
        load(name);
        std::filesystem::remove(dir.file("DUMP.SYX"));
        dir.write("DUMP.SYX", edited);
        std::strcpy(t.patch_file_name, "dump");
        ASSERT_EQ(kP_open_patch(&t), 1);
        EXPECT_EQ(field_beside("Partial mute").fnum, 5);
        EXPECT_EQ(save_again(), edited);
    }
}

// Every number field's help names its lowest and highest value as the panel shows them: the
// number, or the name of a field with a value list.
TEST_F(InstrumentTemplate, ToneHelpSaysTheRange)
{
    for (const char* name : tone_templates) {
        if (t.template_loaded)
            kT_free_template(&t);
        load(name);
        for (int f = 1; f <= t.fcnt; ++f) {
            const screen_field_struct& fd = t.fsa[f];
            if (fd.ft != 'D')
                continue;
            const std::string help = t.msa[fd.fp1].mt;
            SCOPED_TRACE(std::string(name) + ": " + help);
            for (int16_t end : {fd.fmn, fd.fmx}) {
                bool said = help.find(std::to_string(end)) != std::string::npos;
                for (int i = 0; fd.fv != nullptr && i < fd.fv->vn; ++i)
                    if (fd.fv->vv[i] == end && help.find(fd.fv->vt[i]) != std::string::npos)
                        said = true;
                EXPECT_TRUE(said) << end;
            }
        }
    }
}

// A changed field is saved with the checksum made right again.
TEST_F(InstrumentTemplate, EditedFieldGetsANewChecksum)
{
    load("K1.TEM");
    open("kawai_k1_rim_snare_single.syx");
    field_beside("Volume").fnum = 98;
    std::vector<uint8_t> saved = save_again();
    ASSERT_EQ(saved.size(), 97u);
    EXPECT_EQ(saved[18], 98);
    int sum = 0xA5;
    for (int i = 8; i <= 94; ++i)
        sum += saved[i];
    EXPECT_EQ(saved[95], sum % 128);
    EXPECT_EQ(saved[95], (0x70 + 127) % 128);
}

TEST_F(InstrumentTemplate, Dx7FieldsShowTheVoice)
{
    load("DX7.TEM");
    open("yamaha_dx7_init_voice_single.syx");
    EXPECT_STREQ(field_beside("Voice name").falp, "INIT VOICE");
    EXPECT_EQ(field_beside("Algorithm").fnum, 1);
    EXPECT_EQ(field_beside("Feedback").fnum, 0);
    EXPECT_EQ(field_beside("Transpose").fnum, 0);  // 24 in the dump, C3
    EXPECT_EQ(field_beside("MIDI channel").fnum, 1);
    EXPECT_EQ(field_beside("Pitch EG level 1").fnum, 50);
    // Operator 1 is the first column; in the dump it is the last operator.
    EXPECT_EQ(field_beside("Output level").fnum, 99);
    EXPECT_EQ(field_beside("Detune").fnum, 0);  // 7 in the dump
    EXPECT_EQ(field_beside("Right curve").fnum, 0);

    // Algorithm 32 is stored as 31, detune -7 as 0.
    field_beside("Algorithm").fnum = 32;
    field_beside("Detune").fnum = -7;
    std::vector<uint8_t> saved = save_again();
    EXPECT_EQ(saved[6 + 134], 31);
    EXPECT_EQ(saved[6 + 5 * 21 + 20], 0);  // operator 1, detune
}

TEST_F(InstrumentTemplate, KawaiFieldsShowThePatch)
{
    load("K1.TEM");
    open("kawai_k1_rim_snare_single.syx");
    EXPECT_STREQ(field_beside("Patch name").falp, "Rim+Snare ");
    EXPECT_EQ(field_beside("Volume").fnum, 99);
    EXPECT_EQ(field_beside("Patch number").fnum, 0x3F);
    EXPECT_EQ(field_beside("Memory").fnum, 0);
    open("kawai_k1_fretless1_single.syx");
    EXPECT_STREQ(field_beside("Patch name").falp, "Fretless 1");
    EXPECT_EQ(field_beside("Patch number").fnum, 0);

    kT_free_template(&t);
    std::filesystem::remove(dir.file("DUMP.SYX"));
    load("K4.TEM");
    open("kawai_k4_init_single.syx");
    EXPECT_STREQ(field_beside("Name").falp, "Init Patch");
}

TEST_F(InstrumentTemplate, RolandFieldsShowTheTone)
{
    load("D110.TEM");
    open("roland_d110_tone_init.syx");
    // The dump's tenth name byte is 0, which ends the name on the screen; it goes back as 0.
    EXPECT_STREQ(field_beside("Tone name").falp, "D110 Init");
    EXPECT_EQ(field_beside("Struct 1 & 2").fnum, 1);
    EXPECT_EQ(field_beside("Struct 3 & 4").fnum, 1);
    EXPECT_EQ(field_beside("Partial mute").fnum, 1);
    EXPECT_EQ(field_beside("Env mode").fnum, 0);
    EXPECT_EQ(field_beside("Unit number").fnum, 17);  // device ID 0x10
}

struct request_case {
    const char* name;
    std::vector<std::string> typed;
    std::vector<uint8_t> bytes;
};

const request_case requests[] = {
    {"DX7.TEM", {"1"}, {0xF0, 0x43, 0x20, 0x00, 0xF7}},
    {"DX7.TEM", {"16"}, {0xF0, 0x43, 0x2F, 0x00, 0xF7}},
    {"K1.TEM", {"1", "0", "63"}, {0xF0, 0x40, 0x00, 0x00, 0x00, 0x03, 0x00, 0x3F, 0xF7}},
    // The K4's external memory is 2 (1 and 3 are the drum and effect memories).
    {"K4.TEM", {"2", "2", "5"}, {0xF0, 0x40, 0x01, 0x00, 0x00, 0x04, 0x02, 0x05, 0xF7}},
    // The D-110's device ID is its unit number - 1; the checksum covers address and size.
    {"D110.TEM",
     {"17", "0"},
     {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x76, 0xF7}},
    {"D110.TEM",
     {"17", "5"},
     {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x6C, 0xF7}},
    {"D110P4.TEM",
     {"32", "63"},
     {0xF0, 0x41, 0x1F, 0x16, 0x11, 0x08, 0x7E, 0x00, 0x00, 0x02, 0x00, 0x78, 0xF7}},
    {"DX21.TEM", {"1"}, {0xF0, 0x43, 0x20, 0x03, 0xF7}},
    {"DX21.TEM", {"16"}, {0xF0, 0x43, 0x2F, 0x03, 0xF7}},
    {"DW8000.TEM", {"1"}, {0xF0, 0x42, 0x30, 0x03, 0x10, 0xF7}},
    {"DW8000.TEM", {"11"}, {0xF0, 0x42, 0x3A, 0x03, 0x10, 0xF7}},
};

TEST_F(InstrumentTemplate, DumpRequests)
{
    for (const auto& c : requests) {
        SCOPED_TRACE(c.name);
        if (t.template_loaded)
            kT_free_template(&t);
        std::filesystem::remove(dir.file(c.name));
        load(c.name);
        next_screen();
        for (const std::string& a : c.typed)
            answer(a);
        ASSERT_EQ(kE_prompt_dump_req(&t), 1);
        ASSERT_EQ(t.dump_req_lng, static_cast<int16_t>(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(t.dump_req_ptr, t.dump_req_ptr + t.dump_req_lng), c.bytes);
    }
    EXPECT_TRUE(seen("MIDI channel (1-16)"));
    EXPECT_TRUE(seen("Unit number (1-32, 17 is usual)"));
}

// Every field of a shipped template fits the screen between the headline and the message
// line with room for its brackets, and no two fields or a field and a literal overlap.
TEST_F(InstrumentTemplate, ScreensAreClear)
{
    for (const char* name : {"DX7.TEM", "K1.TEM", "K4.TEM", "D110.TEM", "D110P2.TEM", "D110P3.TEM",
                             "D110P4.TEM", "DX21.TEM", "DW8000.TEM"}) {
        SCOPED_TRACE(name);
        if (t.template_loaded)
            kT_free_template(&t);
        std::filesystem::remove(dir.file(name));
        load(name);
        std::vector<std::string> owner(25 * 80);
        auto claim = [&](int row, int col, int n, const std::string& who) {
            for (int c = col; c < col + n; ++c) {
                ASSERT_TRUE(row >= 1 && row <= 22 && c >= 0 && c < 80) << who;
                std::string& cell = owner[row * 80 + c];
                ASSERT_TRUE(cell.empty()) << who << " overlaps " << cell;
                cell = who;
            }
        };
        for (int l = 1; l <= t.lcnt; ++l)
            claim(t.lsa[l].lr, t.lsa[l].lc, static_cast<int>(std::strlen(t.lsa[l].lt)),
                  std::string("literal ") + t.lsa[l].lt);
        int shown = 0;
        for (int f = 1; f <= t.fcnt; ++f) {
            const screen_field_struct& fd = t.fsa[f];
            ASSERT_NE(fd.fr, 0) << "field " << f << " is not shown";
            ++shown;
            claim(fd.fr, fd.fc - 1, fd.fl + 2, "field " + std::to_string(f));
            ASSERT_GE(fd.fp1, 1);
            ASSERT_LE(fd.fp1, t.mcnt);
            EXPECT_GT(std::strlen(t.msa[fd.fp1].mt), 0u) << "field " << f;
            // The value name covers the message line from column 52 on.
            if (fd.fv != nullptr) {
                size_t len = std::strlen(t.msa[fd.fp1].mt) +
                             (fd.fp2 > 0 ? std::strlen(t.msa[fd.fp2].mt) : 0);
                EXPECT_LE(len, 52u) << "field " << f;
            }
        }
        EXPECT_GT(shown, 0);
    }
}

TEST_F(InstrumentTemplate, Dx7HasEveryVoiceParameter)
{
    load("DX7.TEM");
    // Every byte of the voice parameters belongs to exactly one entry.
    std::vector<int> covered(163, 0);
    for (int r = 1; r <= t.rcnt; ++r) {
        const record_field_struct& re = t.rsa[r];
        int n = std::strcmp(re.rt, "A1") == 0 ? t.fsa[re.rd1].fl : 1;
        for (int i = 0; i < n; ++i)
            covered.at(re.ro + i)++;
    }
    for (int i = 0; i < 163; ++i)
        EXPECT_EQ(covered[i], 1) << "byte " << i;
}

TEST_F(InstrumentTemplate, LinesFitTheLoader)
{
    for (const std::string& name : kelvo_test::shipped_template_names()) {
        std::ifstream in(kelvo_test::shipped_template(name));
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            EXPECT_LE(line.size(), 98u) << name << " line " << n;
        }
    }
}

}  // namespace
