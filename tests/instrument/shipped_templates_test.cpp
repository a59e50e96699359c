// The virtual instrument built to the shipped templates of real instruments answers each one's
// dump request as the instrument does, with the checksum the instrument's own rule gives, keeps
// what it is sent, and refuses a patch whose checksum is wrong. The rules and the requests here
// are the instruments' published ones, not the templates'.
#include <gtest/gtest.h>

#include <filesystem>

#include "instrument_helpers.h"

namespace instrument_tests {
namespace {

using instrument::VirtualInstrument;

struct Shipped {
    const char* file;
    Bytes request;  // channel 1, patch 5 where the request names one
    size_t length;
    Bytes header;  // the reply's first bytes
    int name_at;   // a data byte the test edits: the name's first where there is one
    int sum_first, sum_last, checksum_at;  // checksum_at < 0: the patch has none
    bool complement;                       // (128 - sum) mod 128; otherwise (sum + 0xA5) mod 128
    const char* fixture;                   // a real dump of the instrument
};

// clang-format off
const Shipped shipped[] = {
    {"DX7.TEM", {0xF0, 0x43, 0x20, 0x00, 0xF7}, 163, {0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B}, 151,
     6, 160, 161, true, "yamaha_dx7_init_voice_single.syx"},
    {"K1.TEM", {0xF0, 0x40, 0x00, 0x00, 0x00, 0x03, 0x00, 0x05, 0xF7}, 97,
     {0xF0, 0x40, 0x00, 0x20, 0x00, 0x03, 0x00, 0x05}, 8, 8, 94, 95, false,
     "kawai_k1_rim_snare_single.syx"},
    {"K4.TEM", {0xF0, 0x40, 0x00, 0x00, 0x00, 0x04, 0x00, 0x05, 0xF7}, 140,
     {0xF0, 0x40, 0x00, 0x20, 0x00, 0x04, 0x00, 0x05}, 8, 8, 137, 138, false,
     "kawai_k4_init_single.syx"},
    {"K4F.TEM", {0xF0, 0x40, 0x00, 0x00, 0x00, 0x04, 0x00, 0x05, 0xF7}, 140,
     {0xF0, 0x40, 0x00, 0x20, 0x00, 0x04, 0x00, 0x05}, 8, 8, 137, 138, false,
     "kawai_k4_single_40.syx"},
    {"D110.TEM", {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x6C, 0xF7},
     266, {0xF0, 0x41, 0x10, 0x16, 0x12, 0x08, 0x0A, 0x00}, 8, 5, 263, 264, true,
     "roland_d110_tone_init.syx"},
    // Unit 18 (device ID 0x11), tone memory 64; tone memory 1 of unit 32.
    {"D110P2.TEM", {0xF0, 0x41, 0x11, 0x16, 0x11, 0x08, 0x7E, 0x00, 0x00, 0x02, 0x00, 0x78, 0xF7},
     266, {0xF0, 0x41, 0x11, 0x16, 0x12, 0x08, 0x7E, 0x00}, 8, 5, 263, 264, true,
     "roland_d10_tone_00.syx"},
    {"D110P3.TEM", {0xF0, 0x41, 0x1F, 0x16, 0x11, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x76, 0xF7},
     266, {0xF0, 0x41, 0x1F, 0x16, 0x12, 0x08, 0x00, 0x00}, 8, 5, 263, 264, true,
     "roland_d10_tone_10.syx"},
    {"D110P4.TEM", {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x42, 0x00, 0x00, 0x02, 0x00, 0x34, 0xF7},
     266, {0xF0, 0x41, 0x10, 0x16, 0x12, 0x08, 0x42, 0x00}, 8, 5, 263, 264, true,
     "roland_d10_tone_33.syx"},
    {"DX21.TEM", {0xF0, 0x43, 0x20, 0x03, 0xF7}, 101, {0xF0, 0x43, 0x00, 0x03, 0x00, 0x5D}, 83,
     6, 98, 99, true, "yamaha_tx81z_filterbass_vced.syx"},
    // The DW-8000's program has no name; its first byte is the first oscillator's octave.
    {"DW8000.TEM", {0xF0, 0x42, 0x30, 0x03, 0x10, 0xF7}, 57, {0xF0, 0x42, 0x30, 0x03, 0x40}, 5,
     0, 0, -1, false, "korg_dw8000_program_00.syx"},
};
// clang-format on

uint8_t instrument_checksum(const Bytes& m, const Shipped& s)
{
    int sum = 0;
    for (int off = s.sum_first; off <= s.sum_last; ++off)
        sum += m[static_cast<size_t>(off)];
    return static_cast<uint8_t>(s.complement ? (128 - sum % 128) % 128 : (sum + 0xA5) % 128);
}

class ShippedTemplate : public ::testing::TestWithParam<Shipped> {
protected:
    void SetUp() override
    {
        const Shipped& s = GetParam();
        std::filesystem::path path = kelvo_test::shipped_template(s.file);
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << s.file << " is not in templates/ yet";
        std::filesystem::copy_file(path, dir.file(s.file));
        inst = std::make_unique<VirtualInstrument>(dir.path());
        ASSERT_EQ(inst->template_names(), std::vector<std::string>{s.file});
    }
    Bytes ask() { return exchange(*inst, GetParam().request, t); }

    TempDir dir;
    std::unique_ptr<VirtualInstrument> inst;
    uint64_t t = 0;
};

TEST_P(ShippedTemplate, AnswersTheRequestAsTheInstrumentDoes)
{
    const Shipped& s = GetParam();
    Bytes reply = ask();
    ASSERT_EQ(reply.size(), s.length);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<long>(s.header.size())), s.header);
    EXPECT_EQ(reply.back(), 0xF7);
    for (size_t off = 1; off + 1 < reply.size(); ++off)
        EXPECT_LT(reply[off], 0x80) << "data byte " << off;
    if (s.checksum_at >= 0) {
        EXPECT_EQ(reply[static_cast<size_t>(s.checksum_at)], instrument_checksum(reply, s));
    }
    EXPECT_EQ(ask(), reply);
}

TEST_P(ShippedTemplate, KeepsAnEditedPatchAndRefusesABadChecksum)
{
    const Shipped& s = GetParam();
    Bytes reply = ask();
    ASSERT_EQ(reply.size(), s.length);
    Bytes edited = reply;
    edited[static_cast<size_t>(s.name_at)] ^= 0x01;
    if (s.checksum_at >= 0) {
        Bytes broken = edited;  // its checksum still that of the reply
        exchange(*inst, broken, t);
        EXPECT_EQ(inst->bad_checksums(), 1);
        EXPECT_EQ(ask(), reply);
        edited[static_cast<size_t>(s.checksum_at)] = instrument_checksum(edited, s);
    }
    exchange(*inst, edited, t);
    EXPECT_EQ(inst->patches_kept(), 1);
    EXPECT_EQ(ask(), edited);
}

TEST_P(ShippedTemplate, TakesARealDumpWithoutAChecksumComplaint)
{
    const Shipped& s = GetParam();
    Bytes dump = kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/" + s.fixture);
    ASSERT_EQ(dump.size(), s.length);
    exchange(*inst, dump, t);
    EXPECT_EQ(inst->bad_checksums(), 0);
    EXPECT_EQ(inst->patches_kept(), 1);
}

INSTANTIATE_TEST_SUITE_P(Instruments, ShippedTemplate, ::testing::ValuesIn(shipped),
                         [](const ::testing::TestParamInfo<Shipped>& param_info) {
                             std::string name = param_info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// The example template shipped with the program: voice 3 asked for, changed, sent and asked
// for again.
TEST(ShippedExample, KeepsVoiceThreeAsChanged)
{
    std::filesystem::path path = kelvo_test::shipped_template("EXAMPLE.TEM");
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "EXAMPLE.TEM is not in templates/ yet";
    TempDir dir;
    std::filesystem::copy_file(path, dir.file("EXAMPLE.TEM"));
    VirtualInstrument inst(dir.path());
    uint64_t t = 0;
    const Bytes request = {0xF0, 0x7D, 0x10, 0x03, 0xF7};
    Bytes voice = exchange(inst, request, t);
    ASSERT_EQ(voice.size(), 20u);
    EXPECT_EQ(text_of(voice, 2, 10), "VOICE 003 ");
    voice[13] = static_cast<uint8_t>(voice[13] ^ 0x01);
    exchange(inst, voice, t);
    EXPECT_EQ(exchange(inst, request, t), voice);
}

}  // namespace
}  // namespace instrument_tests
