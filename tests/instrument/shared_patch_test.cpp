// Two templates over one patch: K4.TEM and K4F.TEM edit different parts of the same K4 single
// and make the same request. The instrument built to both answers a request once with a patch
// whose every part is one of its bank, keeps one patch for each request whichever part was
// edited, and refuses a patch whose checksum is wrong. Offsets and the checksum rule here are the
// K4's own, not read from the templates.
#include <gtest/gtest.h>

#include <filesystem>

#include "instrument_helpers.h"

namespace instrument_tests {
namespace {

using instrument::VirtualInstrument;

Bytes k4_request(uint8_t patch) { return {0xF0, 0x40, 0x00, 0x00, 0x00, 0x04, 0x00, patch, 0xF7}; }

// The single's checksum: 0xA5 plus the data bytes s0..s129, in 7 bits.
uint8_t k4_checksum(const Bytes& m)
{
    int sum = 0xA5;
    for (size_t off = 8; off <= 137; ++off)
        sum += m[off];
    return static_cast<uint8_t>(sum & 0x7F);
}

class SharedPatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"K4.TEM", "K4F.TEM"})
            std::filesystem::copy_file(kelvo_test::shipped_template(name), dir.file(name));
        inst = std::make_unique<VirtualInstrument>(dir.path());
        ASSERT_EQ(inst->template_names(), (std::vector<std::string>{"K4.TEM", "K4F.TEM"}));
    }
    Bytes ask(uint8_t patch) { return exchange(*inst, k4_request(patch), t); }

    TempDir dir;
    std::unique_ptr<VirtualInstrument> inst;
    uint64_t t = 0;
};

TEST_F(SharedPatch, ARequestGetsOneReplyAndOnePatchIsKeptWhicheverPartWasEdited)
{
    const Bytes reply = ask(5);
    ASSERT_EQ(reply.size(), 140u);  // one single, not one for each template
    EXPECT_EQ(inst->requests_answered(), 1);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8),
              (Bytes{0xF0, 0x40, 0x00, 0x20, 0x00, 0x04, 0x00, 0x05}));
    EXPECT_EQ(reply[138], k4_checksum(reply));
    EXPECT_EQ(ask(5), reply);
    EXPECT_EQ(inst->requests_answered(), 2);

    // The filter part edited (what K4F.TEM sends), first with the old checksum.
    Bytes filtered = reply;
    filtered[110] = 77;  // s102, cutoff of filter 1
    exchange(*inst, filtered, t);
    EXPECT_EQ(inst->bad_checksums(), 1);
    EXPECT_EQ(inst->patches_kept(), 0);
    EXPECT_EQ(ask(5), reply);
    filtered[138] = k4_checksum(filtered);
    exchange(*inst, filtered, t);
    EXPECT_EQ(inst->patches_kept(), 1);
    EXPECT_EQ(ask(5), filtered);

    // Then the common part of that patch (what K4.TEM sends): it takes the same place.
    Bytes both = filtered;
    both[18] = 64;  // s10, volume
    both[138] = k4_checksum(both);
    exchange(*inst, both, t);
    EXPECT_EQ(inst->patches_kept(), 2);
    EXPECT_EQ(ask(5), both);

    const Bytes other = ask(6);
    ASSERT_EQ(other.size(), 140u);
    EXPECT_EQ(other[7], 6);
    EXPECT_NE(Bytes(other.begin() + 8, other.end()), Bytes(both.begin() + 8, both.end()));
    EXPECT_EQ(inst->bad_checksums(), 1);
    EXPECT_EQ(inst->messages_ignored(), 0);
}

// A bank patch is whole whichever template shows it: the common part and the sources are those
// of the K4.TEM bank, the amplifiers and filters those of the K4F.TEM bank, as an instrument built
// to one template alone gives them.
TEST_F(SharedPatch, EveryPartOfABankPatchComesFromTheTemplateThatShowsIt)
{
    auto alone = [](const char* name) {
        TempDir one;
        std::filesystem::copy_file(kelvo_test::shipped_template(name), one.file(name));
        VirtualInstrument single(one.path());
        uint64_t at = 0;
        return exchange(single, k4_request(9), at);
    };
    const Bytes common = alone("K4.TEM");
    const Bytes filters = alone("K4F.TEM");
    const Bytes reply = ask(9);
    ASSERT_EQ(common.size(), 140u);
    ASSERT_EQ(filters.size(), 140u);
    ASSERT_EQ(reply.size(), 140u);
    for (size_t off = 0; off < 8 + 58; ++off)
        EXPECT_EQ(reply[off], common[off]) << "offset " << off;
    for (size_t off = 8 + 58; off < 138; ++off)
        EXPECT_EQ(reply[off], filters[off]) << "offset " << off;
    EXPECT_EQ(reply[138], k4_checksum(reply));
    EXPECT_EQ(reply[139], 0xF7);
    // The filter part is no copy of the empty bytes a template alone leaves open.
    EXPECT_NE(Bytes(reply.begin() + 66, reply.begin() + 138), Bytes(72, 0));
}

}  // namespace
}  // namespace instrument_tests
