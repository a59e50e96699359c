// Templates that show one instrument's patch a part each, as the four D-110 tone templates show
// the common part and one partial each: they make the same request for the same message, and
// the instrument built to all of them answers it once, with the same tone whichever asked, with
// values in every partial; it keeps what any of them sends and refuses a wrong checksum. The
// bytes and ranges here are the D-110's published ones, not the templates'.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "instrument/dump_request_match.h"
#include "instrument_helpers.h"

namespace instrument_tests {
namespace {

using instrument::VirtualInstrument;

const char* const tone_templates[] = {"D110.TEM", "D110P2.TEM", "D110P3.TEM", "D110P4.TEM"};

// RQ1 for tone memory m (address 08 2m 00, 256 bytes) of the D-110 with device ID `device`
// (unit number - 1); the checksum covers the address and the size.
Bytes tone_request(uint8_t device, int m)
{
    Bytes r = {0xF0, 0x41, device, 0x16, 0x11, 0x08, static_cast<uint8_t>(2 * m),
               0x00, 0x00, 0x02,   0x00, 0x00, 0xF7};
    int sum = 0;
    for (int off = 5; off <= 10; ++off)
        sum += r[static_cast<size_t>(off)];
    r[11] = static_cast<uint8_t>((128 - sum % 128) % 128);
    return r;
}

void put_checksum(Bytes& tone)
{
    int sum = 0;
    for (int off = 5; off <= 263; ++off)
        sum += tone[static_cast<size_t>(off)];
    tone[264] = static_cast<uint8_t>((128 - sum % 128) % 128);
}

// The highest stored value of each of a partial's 58 bytes; 127 for the five it does not use.
const int partial_max[58] = {96,  100, 16,  1,   3,   127, 100, 14,  10,  3,   4,   100,
                             100, 100, 100, 100, 100, 100, 127, 100, 100, 100, 100, 100,
                             30,  14,  127, 14,  100, 100, 4,   4,   100, 100, 100, 127,
                             100, 100, 100, 127, 100, 100, 100, 127, 12,  127, 12,  4,
                             4,   100, 100, 100, 127, 100, 100, 100, 127, 100};

size_t partial_at(int p) { return static_cast<size_t>(22 + 58 * p); }

int messages_in(const Bytes& b) { return static_cast<int>(std::count(b.begin(), b.end(), 0xF0)); }

class SharedRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : tone_templates)
            std::filesystem::copy_file(kelvo_test::shipped_template(name), dir.file(name));
        inst = std::make_unique<VirtualInstrument>(dir.path());
        ASSERT_EQ(inst->template_names().size(), 4u);
    }
    Bytes ask(const Bytes& request) { return exchange(*inst, request, t); }

    TempDir dir;
    std::unique_ptr<VirtualInstrument> inst;
    uint64_t t = 0;
};

TEST_F(SharedRequest, EveryTemplateAsksTheSameAndGetsOneAndTheSameTone)
{
    const Bytes request = tone_request(0x10, 5);
    Bytes first;
    int asked = 0;
    for (const char* name : tone_templates) {
        SCOPED_TRACE(name);
        const instrument::InstrumentTemplate* tem = inst->find(name);
        ASSERT_NE(tem, nullptr);
        // The request the editor makes with this template for unit 17, tone memory 6.
        Bytes composed(static_cast<size_t>(tem->record.dump_req_lng), 0);
        instrument::compose_dump_request(tem->record, {17, 5}, true, composed.data(),
                                         tem->record.dump_req_lng);
        ASSERT_EQ(composed, request);
        Bytes reply = ask(composed);
        EXPECT_EQ(inst->requests_answered(), ++asked);
        ASSERT_EQ(reply.size(), 266u);
        EXPECT_EQ(messages_in(reply), 1);
        EXPECT_EQ(reply.back(), 0xF7);
        if (first.empty())
            first = reply;
        EXPECT_EQ(reply, first);
    }
    EXPECT_EQ(inst->messages_ignored(), 0);
}

TEST_F(SharedRequest, EveryPartialHoldsValuesOfItsOwnInTheirRanges)
{
    const Bytes five = ask(tone_request(0x10, 5));
    const Bytes six = ask(tone_request(0x10, 6));
    ASSERT_EQ(five.size(), 266u);
    ASSERT_EQ(six.size(), 266u);
    // The address says which tone memory the data set is.
    EXPECT_EQ(Bytes(five.begin() + 5, five.begin() + 8), (Bytes{0x08, 0x0A, 0x00}));
    EXPECT_EQ(Bytes(six.begin() + 5, six.begin() + 8), (Bytes{0x08, 0x0C, 0x00}));
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("partial " + std::to_string(p + 1));
        const Bytes a(five.begin() + static_cast<long>(partial_at(p)),
                      five.begin() + static_cast<long>(partial_at(p) + 58));
        const Bytes b(six.begin() + static_cast<long>(partial_at(p)),
                      six.begin() + static_cast<long>(partial_at(p) + 58));
        for (int k = 0; k < 58; ++k)
            EXPECT_LE(a[static_cast<size_t>(k)], partial_max[k]) << "byte " << k;
        EXPECT_NE(std::count(a.begin(), a.end(), 0), 58) << "a partial of zeros";
        EXPECT_NE(a, b) << "tones 6 and 7 have the same partial";
    }
}

// A D-110 answers its own unit number only; the instrument stands for one D-110 at every unit
// number, each with a memory of its own, as it stands for a DX7 on every channel.
TEST_F(SharedRequest, EveryUnitNumberIsAnInstrumentOfItsOwn)
{
    const Bytes unit17 = ask(tone_request(0x10, 5));
    const Bytes unit32 = ask(tone_request(0x1F, 5));
    ASSERT_EQ(unit32.size(), 266u);
    EXPECT_EQ(unit32[2], 0x1F);
    EXPECT_NE(Bytes(unit32.begin() + 8, unit32.end()), Bytes(unit17.begin() + 8, unit17.end()));

    Bytes edited = unit32;
    edited[partial_at(1) + 0x17] = static_cast<uint8_t>((edited[partial_at(1) + 0x17] + 1) % 100);
    put_checksum(edited);
    EXPECT_TRUE(ask(edited).empty());
    EXPECT_EQ(ask(tone_request(0x1F, 5)), edited);
    EXPECT_EQ(ask(tone_request(0x10, 5)), unit17);
}

// Each screen's edit (the cutoff of its partial) comes back whole; the same edit with the old
// checksum is refused and leaves what was kept.
TEST_F(SharedRequest, AnEditOfAnyPartialIsKeptAndABadChecksumRefused)
{
    const Bytes request = tone_request(0x10, 33);
    Bytes kept = ask(request);
    ASSERT_EQ(kept.size(), 266u);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE("partial " + std::to_string(p + 1));
        Bytes edited = kept;
        uint8_t& cutoff = edited[partial_at(p) + 0x17];
        cutoff = static_cast<uint8_t>((cutoff + 50) % 101);
        EXPECT_TRUE(ask(edited).empty());
        EXPECT_EQ(inst->bad_checksums(), p + 1);
        EXPECT_EQ(ask(request), kept);

        put_checksum(edited);
        EXPECT_TRUE(ask(edited).empty());
        EXPECT_EQ(inst->patches_kept(), p + 1);
        EXPECT_EQ(ask(request), edited);
        kept = edited;
    }
}

}  // namespace
}  // namespace instrument_tests
