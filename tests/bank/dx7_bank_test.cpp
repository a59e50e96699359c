// The DX7's 32-voice bulk dump read through DX7.TEM's bank section, against a packed-voice
// decoder written here from the instrument's documentation (not from the template).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bank/bank_file.h"
#include "bank/bank_slot.h"
#include "tests/bank/bank_support.h"

namespace {

using kelvo_test::bank_fixture;
using kelvo_test::fixture;
using kelvo_test::LoadedTemplate;

// The 155 single-voice parameters of packed voice `v` (128 bytes).
std::array<uint8_t, 155> unpack_voice(const uint8_t* v)
{
    // The packed voice squeezes small parameters into shared bytes, while the single gives each a
    // byte of its own. Every line below therefore pairs an index in the single with a byte, and
    // often a bit range, of the bank.
    std::array<uint8_t, 155> p{};
    // Six operator blocks come first in both layouts, in the same order: 17 packed bytes become
    // 21, so the voice-wide parameters start at 6 * 17 = 102 in the bank and 6 * 21 = 126 in the
    // single.
    for (int j = 0; j < 6; ++j) {
        const uint8_t* o = v + 17 * j;
        uint8_t* q = p.data() + 21 * j;
        for (int n = 0; n <= 10; ++n)
            q[n] = o[n];
        q[11] = o[11] & 0x03;
        q[12] = (o[11] >> 2) & 0x03;
        q[13] = o[12] & 0x07;
        // Detune shares a byte with rate scaling in the bank but comes last in the single's block,
        // hence index 20 here. A packed 0x3A gives rate scaling 2 and detune 7.
        q[20] = (o[12] >> 3) & 0x0F;
        q[14] = o[13] & 0x03;
        q[15] = (o[13] >> 2) & 0x07;
        q[16] = o[14];
        q[17] = o[15] & 0x01;
        q[18] = (o[15] >> 1) & 0x1F;
        q[19] = o[16];
    }
    for (int n = 0; n < 8; ++n)
        p[126 + n] = v[102 + n];
    p[134] = v[110] & 0x1F;
    p[135] = v[111] & 0x07;
    p[136] = (v[111] >> 3) & 0x01;
    for (int n = 0; n < 4; ++n)
        p[137 + n] = v[112 + n];
    // Three LFO parameters share byte 116: 0x35 splits into sync 1, wave 2 and pitch modulation
    // sensitivity 3.
    p[141] = v[116] & 0x01;
    p[142] = (v[116] >> 1) & 0x07;
    p[143] = (v[116] >> 4) & 0x07;
    p[144] = v[117];
    for (int n = 0; n < 10; ++n)
        p[145 + n] = v[118 + n];
    return p;
}

// The checksum brings the low seven bits of the data's sum to zero: a sum of 300 gives 84, since
// 384 is 3 * 128. It covers the data alone, so callers pass the address after the six header
// bytes.
uint8_t yamaha_checksum(const uint8_t* from, int n)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += from[i];
    return static_cast<uint8_t>((-sum) & 0x7F);
}

class Dx7Bank : public ::testing::TestWithParam<const char*> {};

TEST_P(Dx7Bank, EveryVoiceUnpacksAsTheIndependentDecoderSays)
{
    LoadedTemplate dx7("DX7.TEM");
    ASSERT_TRUE(dx7.loaded);
    ASSERT_TRUE(bank::has_bank(dx7.t));
    const std::vector<uint8_t> file = bank_fixture(GetParam());
    // Six header bytes, 32 voices of 128, the checksum and F7. The fixed offsets below rely on
    // this size.
    ASSERT_EQ(file.size(), 4104u);
    const bank::bank_contents c = bank::read_bank(dx7.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), 32u);
    EXPECT_EQ(c.skipped, 0);
    for (int k = 0; k < 32; ++k) {
        const std::vector<uint8_t> single = bank::extract_slot(dx7.t, file.data(), c.slots[k]);
        ASSERT_EQ(single.size(), 163u) << k;
        // Voice 31 starts at 3974 and ends at 4101, right before the bank's checksum at 4102.
        const std::array<uint8_t, 155> p = unpack_voice(file.data() + 6 + 128 * k);
        for (int i = 0; i < 155; ++i)
            ASSERT_EQ(single[6 + i], p[i]) << "voice " << k + 1 << " parameter " << i;
        EXPECT_EQ(single[161], yamaha_checksum(single.data() + 6, 155)) << k;
        EXPECT_EQ(single[0], 0xF0);
        EXPECT_EQ(single[2], file[2]) << "the bank's channel";
        EXPECT_EQ(single[162], 0xF7);
        std::string name(reinterpret_cast<const char*>(p.data() + 145), 10);
        EXPECT_EQ(bank::slot_name(dx7.t, bank::slot_values(dx7.t, file.data(), c.slots[k])), name);
    }
}

TEST_P(Dx7Bank, PuttingEachVoiceBackLeavesTheFileAsItWas)
{
    LoadedTemplate dx7("DX7.TEM");
    ASSERT_TRUE(dx7.loaded);
    const std::vector<uint8_t> file = bank_fixture(GetParam());
    const bank::bank_contents c = bank::read_bank(dx7.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), 32u);
    // Voices are always taken from the untouched file and merged into the copy, so a bad merge
    // cannot hide by feeding the next extraction.
    std::vector<uint8_t> merged = file;
    for (int k = 0; k < 32; ++k)
        ASSERT_TRUE(bank::merge_slot(dx7.t, merged, c.slots[k], k,
                                     bank::extract_slot(dx7.t, file.data(), c.slots[k])));
    EXPECT_EQ(merged, file);
}

INSTANTIATE_TEST_SUITE_P(Roms, Dx7Bank,
                         ::testing::Values("yamaha_dx7_rom1a_bank.syx",
                                           "yamaha_dx7_rom2b_bank.syx"));

TEST(Dx7BankEdit, AnEditedVoiceChangesOnlyItsSlotAndTheChecksum)
{
    LoadedTemplate dx7("DX7.TEM");
    ASSERT_TRUE(dx7.loaded);
    const std::vector<uint8_t> file = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    const bank::bank_contents c = bank::read_bank(dx7.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), 32u);
    // Slot 4 is the fifth voice, bytes 518 to 645 of the file.
    std::vector<uint8_t> single = bank::extract_slot(dx7.t, file.data(), c.slots[4]);
    ASSERT_EQ(single.size(), 163u);
    // Parameters follow the six header bytes. The single's own checksum at 161 stays as extracted,
    // and the merge must still succeed.
    single[6 + 134] = 7;   // algorithm 8
    single[6 + 137] = 55;  // LFO speed
    std::vector<uint8_t> merged = file;
    ASSERT_TRUE(bank::merge_slot(dx7.t, merged, c.slots[4], 4, single));
    for (size_t i = 0; i < file.size(); ++i) {
        const bool in_slot = i >= 6 + 128 * 4 && i < 6 + 128 * 5;
        // Byte 4102 sums all 32 voices, so it is the one byte outside the slot that may differ.
        if (!in_slot && i != 4102) {
            ASSERT_EQ(merged[i], file[i]) << i;
        }
    }
    EXPECT_EQ(merged[6 + 128 * 4 + 110] & 0x1F, 7);
    EXPECT_EQ(merged[6 + 128 * 4 + 112], 55);
    EXPECT_EQ(merged[4102], yamaha_checksum(merged.data() + 6, 4096));
}

TEST(Dx7BankFirstVoice, IsBrassOneWithItsSingleChecksum)
{
    LoadedTemplate dx7("DX7.TEM");
    ASSERT_TRUE(dx7.loaded);
    const std::vector<uint8_t> file = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    const bank::bank_contents c = bank::read_bank(dx7.t, file.data(), file.size());
    ASSERT_FALSE(c.slots.empty());
    const std::vector<uint8_t> single = bank::extract_slot(dx7.t, file.data(), c.slots[0]);
    ASSERT_EQ(single.size(), 163u);
    // The name is parameters 145 to 154, hence 6 + 145 = 151; the trailing space is part of its
    // ten characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(single.data() + 151), 10), "BRASS   1 ");
    EXPECT_EQ(single[161], 0x2B);
}

TEST(Dx7BankCreate, EverySlotHoldsThePatchAndTheChecksumsAreRight)
{
    LoadedTemplate dx7("DX7.TEM");
    ASSERT_TRUE(dx7.loaded);
    const std::vector<uint8_t> voice = fixture("yamaha_dx7_init_voice_single.syx");
    ASSERT_EQ(voice.size(), 163u);
    const std::vector<uint8_t> created = bank::create_bank(dx7.t, voice);
    ASSERT_EQ(created.size(), 4104u);
    // Byte 3 is the format number, 9 for a 32-voice dump, so the single's header cannot simply be
    // copied.
    EXPECT_EQ(created[3], 9);
    EXPECT_EQ(created[4102], yamaha_checksum(created.data() + 6, 4096));
    const bank::bank_contents c = bank::read_bank(dx7.t, created.data(), created.size());
    ASSERT_EQ(c.slots.size(), 32u);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(bank::extract_slot(dx7.t, created.data(), c.slots[k]), voice) << k;
}

TEST(SinglesAsABank, AFileOfThreeSinglesIsThreeSlotsAndOtherMessagesAreSkipped)
{
    LoadedTemplate dx7("DX7.TEM");
    ASSERT_TRUE(dx7.loaded);
    const std::vector<uint8_t> voice = fixture("yamaha_dx7_init_voice_single.syx");
    // This two-byte program change shifts the first single to offset 2 and counts as one skipped
    // message; the foreign SysEx after the singles is the other.
    std::vector<uint8_t> file = {0xC0, 0x05};
    for (int i = 0; i < 3; ++i)
        file.insert(file.end(), voice.begin(), voice.end());
    const uint8_t foreign[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    file.insert(file.end(), std::begin(foreign), std::end(foreign));
    const bank::bank_contents c = bank::read_bank(dx7.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), 3u);
    EXPECT_EQ(c.skipped, 2);
    EXPECT_EQ(c.slots[1].message, 2u + 163u);
    EXPECT_EQ(bank::extract_slot(dx7.t, file.data(), c.slots[2]), voice);
}

}  // namespace

namespace {

// A short reply leaves the editor's patch shorter than the template's single; the bank's
// singles keep the template's length all the same.
TEST(Dx7BankAfterAShortReply, SlotsKeepTheTemplatesLength)
{
    LoadedTemplate dx7("DX7.TEM");
    ASSERT_TRUE(dx7.loaded);
    // Set after loading, so only the current patch length shrinks. Both the extraction and the
    // bank creation below run with it still at 100.
    dx7.t.patch_lng = 100;
    const std::vector<uint8_t> file = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    const bank::bank_contents c = bank::read_bank(dx7.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), 32u);
    const std::vector<uint8_t> single = bank::extract_slot(dx7.t, file.data(), c.slots[0]);
    EXPECT_EQ(single.size(), 163u);
    EXPECT_EQ(bank::create_bank(dx7.t, single).size(), 4104u);
}

}  // namespace
