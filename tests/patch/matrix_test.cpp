// The Matrix-1000 templates against every real Matrix dump of the fixtures (the 100 patches of
// the "all" dump and the two singles): each template's fields are checked one by one against a
// decoder written here from the instrument's published layout (every data byte a nibble pair,
// low nibble first, at 5 + 2i; signed amounts two's complement; a checksum of the data bytes in
// 7 bits), not from the templates. Field 10 + i of a template shows data byte i, field 1 the
// name (data bytes 0-7) and field 2 the patch number (byte 4).
#include <cstring>
#include <filesystem>
#include <map>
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
using Bytes = std::vector<uint8_t>;

const char* const matrix_templates[] = {"MATRIX.TEM", "MATRIX2.TEM", "MATRIX3.TEM"};

// How many bits each data byte's parameter uses, from the published table; negative for the
// signed ones. Data bytes 0-7 are the name.
int bits_of(int i)
{
    static const std::map<int, int> bits = {
        {8, 2},  {9, 6},  {10, 6},  {11, 6}, {12, 2}, {13, 2}, {14, 6}, {15, 6}, {16, 6},
        {17, 2}, {18, 3}, {19, -6}, {20, 6}, {21, 2}, {22, 1}, {23, 2}, {24, 1}, {25, 2},
        {26, 7}, {27, 6}, {28, 2},  {29, 2}, {30, 6}, {31, 6}, {32, 6}, {33, 2}, {34, 1},
        {35, 6}, {36, 2}, {37, 1},  {38, 3}, {39, 5}, {40, 5}, {41, 6}, {42, 6}, {43, 2},
        {44, 1}, {45, 3}, {46, 5},  {47, 5}, {48, 6}, {76, 5}, {77, 6}, {78, 6}, {79, 6},
        {80, 6}, {81, 6}, {82, 6},  {83, 2}, {84, 6}, {85, 2},
    };
    if (auto it = bits.find(i); it != bits.end())
        return it->second;
    if (i >= 49 && i <= 75) {  // the three envelopes, 9 bytes each
        const int at = (i - 49) % 9;
        return at == 0 ? 3 : at == 7 || at == 8 ? 2 : 6;
    }
    if (i >= 86 && i <= 103)
        return -7;
    // The matrix: source, amount, destination. The table gives a destination 5 bits, but its
    // destinations run to 32 (portamento time), and the real dumps hold 32: 6 bits.
    if (i >= 104 && i <= 133)
        return (i - 104) % 3 == 0 ? 5 : (i - 104) % 3 == 1 ? -7 : 6;
    return 0;
}

// The data bytes of a single patch message.
std::vector<int> data_of(const Bytes& m)
{
    std::vector<int> data;
    for (int i = 0; i < 134; ++i)
        data.push_back((m[static_cast<size_t>(5 + 2 * i)] & 0x0F) |
                       ((m[static_cast<size_t>(6 + 2 * i)] & 0x0F) << 4));
    return data;
}

// The value the panel shows for data byte i: signed ones as two's complement, byte 21's only
// meaningful bit (portamento) alone.
int shown(const std::vector<int>& data, int i)
{
    const int v = data[static_cast<size_t>(i)];
    if (bits_of(i) < 0)
        return static_cast<int8_t>(v);
    return i == 21 ? (v & 1) : v;
}

std::vector<Bytes> singles_of(const std::string& fixture)
{
    const Bytes all = file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / fixture);
    std::vector<Bytes> singles;
    for (size_t at = 0; at < all.size();) {
        size_t end = at;
        while (end < all.size() && all[end] != 0xF7)
            ++end;
        Bytes m(all.begin() + static_cast<long>(at),
                all.begin() + static_cast<long>(std::min(end + 1, all.size())));
        if (m.size() == 275 && m[3] == 0x01)
            singles.push_back(m);
        at = end + 1;
    }
    return singles;
}

std::vector<Bytes> real_patches()
{
    std::vector<Bytes> all = singles_of("banks/oberheim_matrix1000_all_data.syx");
    for (const char* single :
         {"oberheim_matrix1000_patch_005.syx", "oberheim_matrix1000_patch_066.syx"})
        all.push_back(singles_of(single).at(0));
    return all;
}

class MatrixTemplate : public ShippedTemplateSession {
protected:
    void open(const Bytes& patch)
    {
        std::filesystem::remove(dir.file("DUMP.SYX"));
        dir.write("DUMP.SYX", patch);
        std::strcpy(t.patch_file_name, "dump");
        ASSERT_EQ(kP_open_patch(&t), 1);
    }
    Bytes save_again()
    {
        std::strcpy(t.patch_file_name, "again");
        kP_save_patch(&t);
        return dir.read("AGAIN.SYX");
    }
    bool defined(int f) const { return f <= t.fcnt && t.fsa[f].fr != 0; }
};

TEST_F(MatrixTemplate, RealDumpsAreWhatThePublishedLayoutSays)
{
    const std::vector<Bytes> patches = real_patches();
    ASSERT_EQ(patches.size(), 102u);
    for (const Bytes& p : patches) {
        const std::vector<int> data = data_of(p);
        int sum = 0;
        for (int v : data)
            sum += v;
        EXPECT_EQ(p[273], sum & 0x7F) << "patch " << int{p[4]};
    }
}

TEST_F(MatrixTemplate, EveryFieldOfEveryRealDumpShowsItsDataByte)
{
    const std::vector<Bytes> patches = real_patches();
    std::map<int, std::string> shown_by;  // data byte -> the template whose field shows it
    for (const char* name : matrix_templates) {
        load(name);
        EXPECT_STREQ(t.default_extension, "SYX");
        EXPECT_EQ(t.patch_lng, 275);
        for (int i = 8; i < 134; ++i) {
            if (defined(10 + i)) {
                EXPECT_EQ(shown_by.count(i), 0u) << "data byte " << i << " shown twice";
                shown_by[i] = name;
            }
        }
        for (const Bytes& p : patches) {
            SCOPED_TRACE(std::string(name) + " patch " + std::to_string(p[4]));
            const std::vector<int> data = data_of(p);
            open(p);
            EXPECT_EQ(std::string(t.fsa[1].falp),
                      std::string(data.begin(), data.begin() + 8).c_str());
            EXPECT_EQ(t.fsa[2].fnum, p[4]);
            for (int i = 8; i < 134; ++i) {
                if (defined(10 + i)) {
                    EXPECT_EQ(t.fsa[10 + i].fnum, shown(data, i)) << "data byte " << i;
                }
            }
        }
    }
    EXPECT_EQ(shown_by.size(), 126u);  // every parameter, on one screen or another
}

// A signed amount's range is its bits' signed range; an unsigned one stays within its bits.
TEST_F(MatrixTemplate, RangesHoldThePublishedBits)
{
    for (const char* name : matrix_templates) {
        load(name);
        for (int i = 8; i < 134; ++i) {
            if (!defined(10 + i))
                continue;
            SCOPED_TRACE(std::string(name) + " data byte " + std::to_string(i));
            const screen_field_struct& f = t.fsa[10 + i];
            const int bits = bits_of(i);
            if (bits < 0) {
                EXPECT_EQ(f.fmn, -((1 << (-bits - 1)) - 1));
                EXPECT_EQ(f.fmx, (1 << (-bits - 1)) - 1);
            } else {
                EXPECT_EQ(f.fmn, 0);
                EXPECT_GT(f.fmx, 0);
                EXPECT_LT(f.fmx, 1 << bits);
            }
        }
    }
}

TEST_F(MatrixTemplate, RealDumpsComeBackByteForByteThroughEveryTemplate)
{
    const std::vector<Bytes> patches = real_patches();
    for (const char* name : matrix_templates) {
        load(name);
        for (const Bytes& p : patches) {
            SCOPED_TRACE(std::string(name) + " patch " + std::to_string(p[4]));
            open(p);
            EXPECT_EQ(save_again(), p);
        }
    }
}

// An edit writes the data byte's two nibbles, low first, and the checksum of the data bytes.
TEST_F(MatrixTemplate, EditWritesTheNibblesAndTheChecksum)
{
    const Bytes original = singles_of("oberheim_matrix1000_patch_066.syx").at(0);
    struct edit {
        const char* name;
        int field;
        int value;
        int data_byte;
        int stored;
    } edits[] = {
        {"MATRIX.TEM", 10 + 19, -11, 19, 0xF5},  // detune
        {"MATRIX.TEM", 10 + 26, 100, 26, 100},   // VCF frequency
        {"MATRIX.TEM", 10 + 86, -63, 86, 0xC1},  // DCO 1 frequency by LFO 1
        {"MATRIX2.TEM", 10 + 38, 5, 38, 5},      // LFO 1 wave: noise
        {"MATRIX3.TEM", 10 + 132, 40, 132, 40},  // bus 9 amount
        {"MATRIX3.TEM", 10 + 133, 32, 133, 32},  // bus 9 destination: portamento time
    };
    for (const edit& e : edits) {
        SCOPED_TRACE(std::string(e.name) + " data byte " + std::to_string(e.data_byte));
        load(e.name);
        open(original);
        t.fsa[e.field].fnum = static_cast<int16_t>(e.value);
        Bytes expected = original;
        expected[static_cast<size_t>(5 + 2 * e.data_byte)] = static_cast<uint8_t>(e.stored & 0x0F);
        expected[static_cast<size_t>(6 + 2 * e.data_byte)] = static_cast<uint8_t>(e.stored >> 4);
        int sum = 0;
        for (int v : data_of(expected))
            sum += v;
        expected[273] = static_cast<uint8_t>(sum & 0x7F);
        EXPECT_EQ(save_again(), expected);
    }
}

TEST_F(MatrixTemplate, EditedNameIsOneNibblePairACharacter)
{
    const Bytes original = singles_of("oberheim_matrix1000_patch_005.syx").at(0);
    load("MATRIX.TEM");
    open(original);
    std::strcpy(t.fsa[1].falp, "STRINGS!");
    Bytes expected = original;
    const char name[] = "STRINGS!";
    for (int i = 0; i < 8; ++i) {
        expected[static_cast<size_t>(5 + 2 * i)] = static_cast<uint8_t>(name[i] & 0x0F);
        expected[static_cast<size_t>(6 + 2 * i)] = static_cast<uint8_t>((name[i] >> 4) & 0x0F);
    }
    int sum = 0;
    for (int v : data_of(expected))
        sum += v;
    expected[273] = static_cast<uint8_t>(sum & 0x7F);
    EXPECT_EQ(save_again(), expected);
}

// DCO 1's portamento switch is bit 0 of data byte 21; an edit leaves the byte's other bit.
TEST_F(MatrixTemplate, SwitchInABitOfADataByteKeepsTheOtherBits)
{
    Bytes patch = singles_of("oberheim_matrix1000_patch_005.syx").at(0);
    patch[5 + 2 * 21] = 0x02;  // bit 1 set, portamento off
    patch[6 + 2 * 21] = 0x00;
    int sum = 0;
    for (int v : data_of(patch))
        sum += v;
    patch[273] = static_cast<uint8_t>(sum & 0x7F);
    load("MATRIX.TEM");
    open(patch);
    EXPECT_EQ(t.fsa[10 + 21].fnum, 0);
    t.fsa[10 + 21].fnum = 1;
    const Bytes saved = save_again();
    EXPECT_EQ(saved[5 + 2 * 21], 0x03);
    EXPECT_EQ(saved[6 + 2 * 21], 0x00);
    EXPECT_EQ(saved[273], (patch[273] + 1) & 0x7F);
}

// A dump whose checksum is wrong is told, with the Matrix's own checksum rule.
TEST_F(MatrixTemplate, WrongChecksumIsTold)
{
    Bytes patch = singles_of("oberheim_matrix1000_patch_066.syx").at(0);
    for (const char* name : matrix_templates) {
        SCOPED_TRACE(name);
        load(name);
        open(patch);
        EXPECT_EQ(kP_wrong_checksums(&t), 0);
        Bytes wrong = patch;
        wrong[273] = static_cast<uint8_t>((wrong[273] + 1) & 0x7F);
        open(wrong);
        EXPECT_EQ(kP_wrong_checksums(&t), 1);
    }
}

// The request asks for the patch number typed, in byte 5.
TEST_F(MatrixTemplate, RequestAsksForThePatchNumber)
{
    for (const char* name : matrix_templates) {
        SCOPED_TRACE(name);
        load(name);
        ASSERT_EQ(t.dump_req_lng, 7);
        next_screen();
        answer("66");
        ASSERT_EQ(kE_prompt_dump_req(&t), 1);
        EXPECT_EQ(Bytes(t.dump_req_ptr, t.dump_req_ptr + 7),
                  (Bytes{0xF0, 0x10, 0x06, 0x04, 0x01, 66, 0xF7}));
    }
}

}  // namespace
