// The Matrix-1000's bank: the answer to "request all" holds the 100 single patches first, then
// split and master messages that are no patches. Every one of the three templates reads it as
// 100 slots; the names, taken from the nibble pairs of data bytes 0-7 here, are the slots'
// names; a slot taken out is its single byte for byte, and a single put back changes only its
// own message. The bank is asked for slot by slot with the single request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "bank/bank_request.h"
#include "bank/bank_slot.h"
#include "tests/bank/bank_support.h"

namespace {

using kelvo_test::bank_fixture;
using kelvo_test::fixture;
using kelvo_test::LoadedTemplate;
using Bytes = std::vector<uint8_t>;

// The file's messages, each with its offset.
std::vector<std::pair<size_t, Bytes>> messages_of(const Bytes& file)
{
    std::vector<std::pair<size_t, Bytes>> out;
    for (size_t at = 0; at < file.size();) {
        size_t end = at;
        while (end < file.size() && file[end] != 0xF7)
            ++end;
        out.push_back(
            {at, Bytes(file.begin() + static_cast<long>(at),
                       file.begin() + static_cast<long>(std::min(end + 1, file.size())))});
        at = end + 1;
    }
    return out;
}

std::string nibble_name(const Bytes& single)
{
    std::string name;
    for (size_t i = 0; i < 8; ++i)
        name += static_cast<char>((single[5 + 2 * i] & 0x0F) | ((single[6 + 2 * i] & 0x0F) << 4));
    return name;
}

const char* const matrix_templates[] = {"MATRIX.TEM", "MATRIX2.TEM", "MATRIX3.TEM"};

TEST(MatrixBank, TheAnswerToRequestAllIsAHundredSlots)
{
    const Bytes file = bank_fixture("oberheim_matrix1000_all_data.syx");
    std::vector<Bytes> singles;
    for (const auto& m : messages_of(file))
        if (m.second.size() == 275 && m.second[3] == 0x01)
            singles.push_back(m.second);
    ASSERT_EQ(singles.size(), 100u);
    for (const char* name : matrix_templates) {
        SCOPED_TRACE(name);
        LoadedTemplate tem(name);
        ASSERT_TRUE(tem.loaded);
        const bank::bank_contents c = bank::read_bank(tem.t, file.data(), file.size());
        ASSERT_EQ(c.slots.size(), 100u);
        EXPECT_EQ(c.skipped, 81);  // 80 split messages and the master message
        Bytes merged = file;
        for (size_t k = 0; k < c.slots.size(); ++k) {
            const Bytes single = bank::extract_slot(tem.t, file.data(), c.slots[k]);
            EXPECT_EQ(single, singles[k]) << "slot " << k + 1;
            EXPECT_EQ(bank::slot_name(tem.t, bank::slot_values(tem.t, file.data(), c.slots[k])),
                      nibble_name(singles[k]));
            ASSERT_TRUE(bank::merge_slot(tem.t, merged, c.slots[k], static_cast<int>(k), single));
        }
        EXPECT_EQ(merged, file);
    }
}

// Patch 66 of another bank put into slot 10: that slot's message becomes patch 66's data as
// patch 9, its checksum kept right; no other byte changes.
TEST(MatrixBank, ASinglePutBackChangesOnlyItsMessage)
{
    LoadedTemplate tem("MATRIX.TEM");
    ASSERT_TRUE(tem.loaded);
    const Bytes file = bank_fixture("oberheim_matrix1000_all_data.syx");
    const Bytes single = fixture("oberheim_matrix1000_patch_066.syx");
    const bank::bank_contents c = bank::read_bank(tem.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), 100u);
    Bytes merged = file;
    ASSERT_TRUE(bank::merge_slot(tem.t, merged, c.slots[9], 9, single));
    Bytes expected = file;
    Bytes as_nine = single;
    as_nine[4] = 9;
    std::copy(as_nine.begin(), as_nine.end(),
              expected.begin() + static_cast<long>(c.slots[9].message));
    EXPECT_EQ(merged, expected);
}

TEST(MatrixBank, AskedForSlotBySlot)
{
    LoadedTemplate tem("MATRIX2.TEM");
    ASSERT_TRUE(tem.loaded);
    ASSERT_TRUE(bank::has_bank_request(tem.t));
    EXPECT_TRUE(bank::request_per_slot(tem.t));
    EXPECT_EQ(bank::request_count(tem.t), 100);
    EXPECT_EQ(bank::reply_length(tem.t), 275);
    EXPECT_EQ(bank::compose_bank_request(tem.t, 66),
              (Bytes{0xF0, 0x10, 0x06, 0x04, 0x01, 66, 0xF7}));
}

}  // namespace
