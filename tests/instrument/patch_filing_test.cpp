// Where the virtual instrument built to each shipped template keeps a patch it is sent: under
// the request that the patch's own device, channel and number bytes name, read the same way as
// a request's. The requests here are written out as the instruments' published formats have
// them, so the test does not lean on the templates' own arithmetic.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <utility>

#include "instrument/dump_request_match.h"
#include "instrument/patch_key.h"
#include "instrument_helpers.h"
#include "tests/support/example_patch.h"

namespace instrument_tests {
namespace {

using instrument::BankKey;
using instrument::VirtualInstrument;

struct Checksum {
    int at, first, last;  // at < 0: the patch has none
    bool complement;      // (128 - sum) mod 128; otherwise (sum + 0xA5) mod 128
};

struct Filing {
    const char* file;
    const char* fixture;  // a real dump of the instrument; none for the example, built here
    Bytes asks_for;       // the request whose answers the dump's own bytes say
    Bytes between;        // another request, answered before the edited patch is sent
    std::vector<std::pair<size_t, uint8_t>> edit;  // bytes changed to say other answers
    Bytes edited_asks_for;
    Checksum sum;
};

// clang-format off
const Filing filings[] = {
    // The voice's channel byte is channel - 1; the request's is 0x20 + channel - 1.
    {"DX7.TEM", "yamaha_dx7_init_voice_single.syx", {0xF0, 0x43, 0x20, 0x00, 0xF7},
     {0xF0, 0x43, 0x21, 0x00, 0xF7}, {{2, 0x04}}, {0xF0, 0x43, 0x24, 0x00, 0xF7},
     {161, 6, 160, true}},
    // Channel - 1, memory and patch number stand at the same offsets in both.
    {"K1.TEM", "kawai_k1_rim_snare_single.syx",
     {0xF0, 0x40, 0x00, 0x00, 0x00, 0x03, 0x00, 0x3F, 0xF7},
     {0xF0, 0x40, 0x00, 0x00, 0x00, 0x03, 0x00, 0x05, 0xF7}, {{2, 0x01}, {7, 0x09}},
     {0xF0, 0x40, 0x01, 0x00, 0x00, 0x03, 0x00, 0x09, 0xF7}, {95, 8, 94, false}},
    {"K4.TEM", "kawai_k4_init_single.syx",
     {0xF0, 0x40, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0xF7},
     {0xF0, 0x40, 0x00, 0x00, 0x00, 0x04, 0x00, 0x05, 0xF7}, {{6, 0x01}, {7, 0x05}},
     {0xF0, 0x40, 0x00, 0x00, 0x00, 0x04, 0x01, 0x05, 0xF7}, {138, 8, 137, false}},
    // The tone's address 08 2m 00 is the same in the request (RQ1) and the data set (DT1).
    {"D110.TEM", "roland_d110_tone_init.syx",
     {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x76, 0xF7},
     {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x6C, 0xF7}, {{6, 0x12}},
     {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x12, 0x00, 0x00, 0x02, 0x00, 0x64, 0xF7},
     {264, 5, 263, true}},
    // The device ID (unit number - 1) is the request's too: tone 34 of unit 18. The request's
    // checksum covers the address and the size only.
    {"D110P2.TEM", "roland_d10_tone_33.syx",
     {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x42, 0x00, 0x00, 0x02, 0x00, 0x34, 0xF7},
     {0xF0, 0x41, 0x10, 0x16, 0x11, 0x08, 0x0A, 0x00, 0x00, 0x02, 0x00, 0x6C, 0xF7}, {{2, 0x11}},
     {0xF0, 0x41, 0x11, 0x16, 0x11, 0x08, 0x42, 0x00, 0x00, 0x02, 0x00, 0x34, 0xF7},
     {264, 5, 263, true}},
    // As the DX7's, with the four-operator voice's format byte 03.
    {"DX21.TEM", "yamaha_tx81z_filterbass_vced.syx", {0xF0, 0x43, 0x20, 0x03, 0xF7},
     {0xF0, 0x43, 0x21, 0x03, 0xF7}, {{2, 0x04}}, {0xF0, 0x43, 0x24, 0x03, 0xF7},
     {99, 6, 98, true}},
    // The program's channel byte 3n is the request's too; the program has no checksum.
    {"DW8000.TEM", "korg_dw8000_program_00.syx", {0xF0, 0x42, 0x30, 0x03, 0x10, 0xF7},
     {0xF0, 0x42, 0x31, 0x03, 0x10, 0xF7}, {{2, 0x34}}, {0xF0, 0x42, 0x34, 0x03, 0x10, 0xF7},
     {-1, 0, 0, false}},
    // The example's voice number is in no byte of its patch: a patch sent before any request
    // is voice 0, what the editor's prompt offers first; one sent after a request is that
    // request's voice.
    {"EXAMPLE.TEM", nullptr, {0xF0, 0x7D, 0x10, 0x00, 0xF7}, {0xF0, 0x7D, 0x10, 0x03, 0xF7},
     {{13, 0x21}}, {0xF0, 0x7D, 0x10, 0x03, 0xF7}, {-1, 0, 0, false}},
};
// clang-format on

void PrintTo(const Filing& c, std::ostream* os) { *os << c.file; }

void put_checksum(Bytes& m, const Checksum& s)
{
    if (s.at < 0)
        return;
    int sum = 0;
    for (int off = s.first; off <= s.last; ++off)
        sum += m[static_cast<size_t>(off)];
    m[static_cast<size_t>(s.at)] =
        static_cast<uint8_t>(s.complement ? (128 - sum % 128) % 128 : (sum + 0xA5) % 128);
}

class PatchFiling : public ::testing::TestWithParam<Filing> {
protected:
    void SetUp() override
    {
        const Filing& c = GetParam();
        std::filesystem::copy_file(kelvo_test::shipped_template(c.file), dir.file(c.file));
        inst = std::make_unique<VirtualInstrument>(dir.path());
        ASSERT_EQ(inst->template_names(), std::vector<std::string>{c.file});
        patch = c.fixture != nullptr
                    ? kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/" + c.fixture)
                    : kelvo_test::example_patch("MY VOICE", 2, 99);
        ASSERT_FALSE(patch.empty());
    }
    Bytes ask(const Bytes& request) { return exchange(*inst, request, t); }
    void send(const Bytes& p)
    {
        int kept = inst->patches_kept();
        EXPECT_TRUE(exchange(*inst, p, t).empty());
        EXPECT_EQ(inst->patches_kept(), kept + 1);
    }

    TempDir dir;
    std::unique_ptr<VirtualInstrument> inst;
    Bytes patch;
    uint64_t t = 0;
};

TEST_P(PatchFiling, APatchSentBeforeAnyRequestIsWhatItsRequestGets)
{
    send(patch);
    EXPECT_EQ(inst->requests_answered(), 0);
    EXPECT_EQ(ask(GetParam().asks_for), patch);
}

TEST_P(PatchFiling, APatchGoesWhereItsOwnBytesSayNotWhereTheLastRequestAsked)
{
    const Filing& c = GetParam();
    send(patch);
    Bytes other = ask(c.between);
    ASSERT_FALSE(other.empty());
    ASSERT_NE(other, patch);

    Bytes edited = patch;
    for (const auto& [off, b] : c.edit)
        edited[off] = b;
    put_checksum(edited, c.sum);
    send(edited);
    EXPECT_EQ(inst->bad_checksums(), 0);
    EXPECT_EQ(ask(c.edited_asks_for), edited);
    EXPECT_EQ(ask(c.asks_for), patch);
    if (c.between != c.edited_asks_for) {
        EXPECT_EQ(ask(c.between), other);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, PatchFiling, ::testing::ValuesIn(filings),
                         [](const ::testing::TestParamInfo<Filing>& param_info) {
                             std::string name = param_info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// The answers a patch of the bank carries are those of the request it was made for, over the
// whole range of each answer, so that whatever the instrument gives out and gets back goes
// where it came from.
struct AnswerRanges {
    const char* file;
    std::vector<std::vector<int16_t>> values;  // for each prompted entry, the values tried
};

const AnswerRanges answer_ranges[] = {
    {"DX7.TEM", {{1, 2, 9, 16}}},
    {"K1.TEM", {{1, 7, 16}, {0, 1}, {0, 31, 63}}},
    {"K4.TEM", {{1, 7, 16}, {0, 1}, {0, 31, 63}}},
    {"D110.TEM", {{1, 17, 32}, {0, 1, 32, 63}}},
    {"DX21.TEM", {{1, 2, 9, 16}}},
    {"DW8000.TEM", {{1, 2, 9, 16}}},
};

std::vector<BankKey> every_key(const std::vector<std::vector<int16_t>>& values)
{
    std::vector<BankKey> keys = {{}};
    for (const auto& choices : values) {
        std::vector<BankKey> longer;
        for (const BankKey& k : keys)
            for (int16_t v : choices) {
                longer.push_back(k);
                longer.back().push_back(v);
            }
        keys = std::move(longer);
    }
    return keys;
}

TEST(PatchAnswers, EveryPatchOfTheBankSaysTheRequestItAnswers)
{
    for (const AnswerRanges& r : answer_ranges) {
        SCOPED_TRACE(r.file);
        TempDir dir;
        std::filesystem::copy_file(kelvo_test::shipped_template(r.file), dir.file(r.file));
        VirtualInstrument inst(dir.path());
        const instrument::InstrumentTemplate* tem = inst.find(r.file);
        ASSERT_NE(tem, nullptr);
        const template_struct& record = tem->record;
        uint64_t t = 0;
        for (const BankKey& key : every_key(r.values)) {
            Bytes request(static_cast<size_t>(record.dump_req_lng), 0);
            instrument::compose_dump_request(record, key, true, request.data(),
                                             record.dump_req_lng);
            Bytes reply = exchange(inst, request, t);
            ASSERT_EQ(static_cast<int>(reply.size()), record.patch_lng);
            BankKey unsaid(key.size(), -1);
            EXPECT_EQ(instrument::patch_key(record, reply.data(), static_cast<int>(reply.size()),
                                            unsaid),
                      key);
        }
    }
}

// A patch too short to hold the answer's byte, or holding it only as its closing byte, does
// not say the answer: the one given for what the patch does not say is taken.
TEST(PatchAnswers, BytesOutsideThePatchSayNothing)
{
    TempDir dir;
    std::filesystem::copy_file(kelvo_test::shipped_template("D110.TEM"), dir.file("D110.TEM"));
    VirtualInstrument inst(dir.path());
    const instrument::InstrumentTemplate* tem = inst.find("D110.TEM");
    ASSERT_NE(tem, nullptr);
    // Unit 17 (device 0x10) at offset 2, tone 5 (0x0A) at offset 6.
    const Bytes shortest = {0xF0, 0x41, 0x10, 0x16, 0x12, 0x08, 0x0A, 0x00};
    for (size_t n = 0; n <= shortest.size(); ++n) {
        const BankKey said = {n >= 4 ? int16_t{17} : int16_t{3},
                              n == shortest.size() ? int16_t{5} : int16_t{7}};
        EXPECT_EQ(instrument::patch_key(tem->record, shortest.data(), static_cast<int>(n), {3, 7}),
                  said)
            << n << " bytes";
    }
}

}  // namespace
}  // namespace instrument_tests
