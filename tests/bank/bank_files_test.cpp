// Every real bank file of the fixtures read through its shipped template: the slots and the
// messages passed over, each slot's name as a decoder written here from the instruments' bank
// facts finds it, each slot taken out, and each put back leaving the file byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "bank/bank_file.h"
#include "bank/bank_slot.h"
#include "tests/bank/bank_support.h"
#include "tests/support/case_names.h"

namespace {

using kelvo_test::bank_fixture;
using kelvo_test::fixture;
using kelvo_test::LoadedTemplate;

// Where the instrument keeps slot k's name in the file, by the bank facts: the name's offset
// from the slot's first byte, or, for a file of singles, from the message's.
struct BankFile {
    const char* what;
    const char* tem;
    const char* file;
    size_t slots;
    int skipped;
    size_t name_at;    // the name's offset inside its slot's bytes
    size_t name_size;  // 0: the instrument keeps no name
    const char* first_name;
};

// The start of slot k's bytes in the file, by the facts: a bank message's slots one after
// another, or the k-th single of the template among the file's messages.
size_t slot_bytes(const BankFile& b, const std::vector<uint8_t>& file, size_t k, size_t stride,
                  size_t first, size_t single_length)
{
    if (stride != 0)
        return first + k * stride;
    size_t found = 0;
    for (size_t i = 0; i < file.size();) {
        size_t end = i + 1;
        if (file[i] == 0xF0)
            while (end < file.size() && file[end - 1] != 0xF7)
                ++end;
        else if (file[i] == 0xC0)
            end = i + 2;
        // A single of this instrument: the template's length, and for the tone memory the
        // tone area's address 08 2m 00.
        bool single = end - i == single_length && file[i] == 0xF0 &&
                      (std::string(b.tem).rfind("D110", 0) != 0 ||
                       (file[i + 5] == 0x08 && file[i + 7] == 0x00));
        if (single && found++ == k)
            return i;
        i = end;
    }
    return file.size();
}

class BankFiles : public ::testing::TestWithParam<BankFile> {};

// clang-format off
const BankFile bank_files[] = {
    // what            template      file                                               slots skipped name  size first
    {"dx21_presets",   "DX21.TEM",   "yamaha_dx21_presets1_bank.syx",                    32,  0,  57, 10, "Deep Grand"},
    {"tx81z_01a",      "DX21.TEM",   "yamaha_tx81z_01a_bank.syx",                        32,  0,  57, 10, nullptr},
    {"k4_all_data",    "K4.TEM",     "kawai_k4_all_data_a401.syx",                       64,  0,   0, 10, "Melo Vox 1"},
    {"k4f_all_data",   "K4F.TEM",    "kawai_k4_all_data_a401.syx",                       64,  0,   0, 10, "Melo Vox 1"},
    {"d10_tones",      "D110.TEM",   "roland_d10_tone_memory_bank.syx",                  64,  0,   8, 10, "2 BIG Synt"},
    {"d10_tones_p3",   "D110P3.TEM", "roland_d10_tone_memory_bank.syx",                  64,  0,   8, 10, "2 BIG Synt"},
    {"d20_mixed",      "D110.TEM",   "roland_d20_memory_dump_mixed.syx",                 64, 102,  8, 10, "Crystalica"},
    {"dw8000_a",       "DW8000.TEM", "korg_dw8000_bank_a.syx",                           64, 64,   0,  0, nullptr},
    {"dw8000_changes", "DW8000.TEM", "korg_dw8000_collection_with_program_changes.syx",  64, 128,  0,  0, nullptr},
};
// clang-format on

TEST_P(BankFiles, SlotsNamesAndPuttingBack)
{
    const BankFile& b = GetParam();
    LoadedTemplate tem(b.tem);
    ASSERT_TRUE(tem.loaded);
    ASSERT_TRUE(bank::has_bank(tem.t));
    const std::vector<uint8_t> file = bank_fixture(b.file);
    ASSERT_FALSE(file.empty());
    const bank::bank_contents c = bank::read_bank(tem.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), b.slots);
    EXPECT_EQ(c.skipped, b.skipped);
    const bool packed = c.slots[0].form >= 0;
    const size_t stride = packed ? (std::string(b.tem).rfind("K4", 0) == 0 ? 131 : 128) : 0;
    const size_t first = packed ? (std::string(b.tem).rfind("K4", 0) == 0 ? 8 : 6) : 0;
    std::vector<uint8_t> merged = file;
    for (size_t k = 0; k < c.slots.size(); ++k) {
        const std::vector<uint8_t> single = bank::extract_slot(tem.t, file.data(), c.slots[k]);
        ASSERT_EQ(single.size(), static_cast<size_t>(tem.t.patch_lng)) << k;
        EXPECT_TRUE(bank::is_single(tem.t, single.data(), single.size())) << k;
        const std::string name =
            bank::slot_name(tem.t, bank::slot_values(tem.t, file.data(), c.slots[k]));
        const size_t at = slot_bytes(b, file, k, stride, first, single.size());
        ASSERT_LT(at + b.name_at + b.name_size, file.size()) << k;
        EXPECT_EQ(name, std::string(reinterpret_cast<const char*>(file.data() + at + b.name_at),
                                    b.name_size))
            << "slot " << k + 1;
        if (k == 0 && b.first_name != nullptr) {
            EXPECT_EQ(name, b.first_name);
        }
        ASSERT_TRUE(bank::merge_slot(tem.t, merged, c.slots[k], static_cast<int>(k), single));
    }
    EXPECT_EQ(merged, file) << "extract then merge of every slot changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BankFiles, ::testing::ValuesIn(bank_files),
                         kelvo_test::NamedByWhat());

// The singles cut from the K4's all-data dump and from the D-10's tone memory are those slots
// taken out, byte for byte.
TEST(BankSlots, SinglesCutFromTheBanksAreTheirSlots)
{
    struct Cut {
        const char* tem;
        const char* bank;
        int slot;
        const char* single;
    };
    const Cut cuts[] = {
        {"K4.TEM", "kawai_k4_all_data_a401.syx", 0, "kawai_k4_single_00.syx"},
        {"K4.TEM", "kawai_k4_all_data_a401.syx", 1, "kawai_k4_single_01.syx"},
        {"K4F.TEM", "kawai_k4_all_data_a401.syx", 17, "kawai_k4_single_17.syx"},
        {"K4.TEM", "kawai_k4_all_data_a401.syx", 40, "kawai_k4_single_40.syx"},
        {"D110.TEM", "roland_d10_tone_memory_bank.syx", 0, "roland_d10_tone_00.syx"},
        {"D110P2.TEM", "roland_d10_tone_memory_bank.syx", 1, "roland_d10_tone_01.syx"},
        {"D110P4.TEM", "roland_d10_tone_memory_bank.syx", 10, "roland_d10_tone_10.syx"},
        {"D110.TEM", "roland_d10_tone_memory_bank.syx", 33, "roland_d10_tone_33.syx"},
    };
    for (const Cut& cut : cuts) {
        LoadedTemplate tem(cut.tem);
        ASSERT_TRUE(tem.loaded) << cut.tem;
        const std::vector<uint8_t> file = bank_fixture(cut.bank);
        const bank::bank_contents c = bank::read_bank(tem.t, file.data(), file.size());
        ASSERT_GT(c.slots.size(), static_cast<size_t>(cut.slot));
        EXPECT_EQ(bank::extract_slot(tem.t, file.data(), c.slots[cut.slot]), fixture(cut.single))
            << cut.tem << " slot " << cut.slot;
    }
}

// A message cut short in a file ends at the next status byte: the bank after it is read whole.
TEST(BankSlots, AMessageCutShortDoesNotSwallowTheBankAfterIt)
{
    LoadedTemplate tem("DX7.TEM");
    ASSERT_TRUE(tem.loaded);
    std::vector<uint8_t> file = {0x90, 0x3C, 0xC0};
    const std::vector<uint8_t> bank = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    file.insert(file.end(), bank.begin(), bank.end());
    const bank::bank_contents c = bank::read_bank(tem.t, file.data(), file.size());
    EXPECT_EQ(c.slots.size(), 32u);
    EXPECT_EQ(c.skipped, 2);
}

// A slot's number is the slot's own, not its place in the file: in a file of two K4 banks the
// second bank's slot 1 is single 1 (byte 7, by the facts), and a tone merged into a file of
// tones 10 and 33 takes the address of the tone it replaces (08 2m 00, m = 33).
TEST(BankSlots, ASlotsNumberIsItsOwnNotItsPlaceInTheFile)
{
    {
        LoadedTemplate tem("K4.TEM");
        ASSERT_TRUE(tem.loaded);
        std::vector<uint8_t> two = bank_fixture("kawai_k4_all_data_a401.syx");
        const std::vector<uint8_t> one = two;
        two.insert(two.end(), one.begin(), one.end());
        const bank::bank_contents c = bank::read_bank(tem.t, two.data(), two.size());
        ASSERT_EQ(c.slots.size(), 128u);
        const std::vector<uint8_t> single = bank::extract_slot(tem.t, two.data(), c.slots[65]);
        ASSERT_EQ(single.size(), 140u);
        EXPECT_EQ(single[7], 1);
        EXPECT_EQ(single, bank::extract_slot(tem.t, one.data(), c.slots[1]));
    }
    {
        LoadedTemplate tem("D110.TEM");
        ASSERT_TRUE(tem.loaded);
        std::vector<uint8_t> file = fixture("roland_d10_tone_10.syx");
        const std::vector<uint8_t> tone_33 = fixture("roland_d10_tone_33.syx");
        file.insert(file.end(), tone_33.begin(), tone_33.end());
        const bank::bank_contents c = bank::read_bank(tem.t, file.data(), file.size());
        ASSERT_EQ(c.slots.size(), 2u);
        EXPECT_EQ(bank::extract_slot(tem.t, file.data(), c.slots[1]), tone_33);
        ASSERT_TRUE(
            bank::merge_slot(tem.t, file, c.slots[1], 1, fixture("roland_d110_tone_init.syx")));
        const uint8_t* merged = file.data() + c.slots[1].message;
        EXPECT_EQ(merged[5], 0x08);
        EXPECT_EQ(merged[6], 2 * 33 & 0x7F);
        EXPECT_EQ(merged[7], 0x00);
        int sum = 0;
        for (size_t i = 5; i + 1 < c.slots[1].length; ++i)  // address, data and checksum
            sum += merged[i];
        EXPECT_EQ(sum % 128, 0) << "Roland checksum";
    }
}

// A tone put into another slot of the tone memory takes that slot's address, and its checksum
// follows; the other 63 messages stay as they were.
TEST(BankSlots, AToneMergedIntoASlotTakesItsAddress)
{
    LoadedTemplate tem("D110.TEM");
    ASSERT_TRUE(tem.loaded);
    const std::vector<uint8_t> file = bank_fixture("roland_d10_tone_memory_bank.syx");
    const bank::bank_contents c = bank::read_bank(tem.t, file.data(), file.size());
    ASSERT_EQ(c.slots.size(), 64u);
    const std::vector<uint8_t> tone = fixture("roland_d110_tone_init.syx");
    std::vector<uint8_t> merged = file;
    ASSERT_TRUE(bank::merge_slot(tem.t, merged, c.slots[5], 5, tone));
    for (size_t i = 0; i < file.size(); ++i)
        if (i / 266 != 5) {
            ASSERT_EQ(merged[i], file[i]) << i;
        }
    const uint8_t* m = merged.data() + 5 * 266;
    EXPECT_EQ(m[6], 2 * 5);
    int sum = 0;
    for (int i = 5; i <= 264; ++i)
        sum += m[i];
    EXPECT_EQ(sum % 128, 0) << "Roland checksum";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m + 8), 10),
              std::string(reinterpret_cast<const char*>(tone.data() + 8), 10));
}

// A DW-8000 file has no bank message: by the facts, program pp is the 57-byte dump that the
// write request F0 42 3n 03 11 pp F7 follows. Each slot is that dump, byte for byte, in both
// forms of file found in the wild (with and without a program change before each dump).
TEST(BankSlots, EachDw8000SlotIsTheDumpItsWriteRequestStores)
{
    LoadedTemplate tem("DW8000.TEM");
    ASSERT_TRUE(tem.loaded);
    for (const char* name :
         {"korg_dw8000_bank_a.syx", "korg_dw8000_collection_with_program_changes.syx"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = bank_fixture(name);
        std::vector<std::vector<uint8_t>> stored(64);
        for (size_t i = 57; i + 7 <= file.size(); ++i) {
            const uint8_t* w = file.data() + i;
            const bool write_request = w[0] == 0xF0 && w[1] == 0x42 && (w[2] & 0xF0) == 0x30 &&
                                       w[3] == 0x03 && w[4] == 0x11 && w[6] == 0xF7;
            if (write_request && w[5] < 64)
                stored[w[5]].assign(w - 57, w);
        }
        const bank::bank_contents c = bank::read_bank(tem.t, file.data(), file.size());
        ASSERT_EQ(c.slots.size(), 64u);
        for (int k = 0; k < 64; ++k) {
            ASSERT_EQ(stored[static_cast<size_t>(k)].size(), 57u) << k;
            EXPECT_EQ(stored[static_cast<size_t>(k)][0], 0xF0) << k;
            EXPECT_EQ(bank::extract_slot(tem.t, file.data(), c.slots[static_cast<size_t>(k)]),
                      stored[static_cast<size_t>(k)])
                << "program " << k;
        }
    }
}

// A DW-8000 bank made of one program: 64 dumps, each with its write request for its slot.
TEST(BankCreate, ADw8000BankIsProgramsWithTheirWriteRequests)
{
    LoadedTemplate tem("DW8000.TEM");
    ASSERT_TRUE(tem.loaded);
    const std::vector<uint8_t> program = fixture("korg_dw8000_program_05.syx");
    const std::vector<uint8_t> created = bank::create_bank(tem.t, program);
    ASSERT_EQ(created.size(), 64u * 64u);
    for (int k = 0; k < 64; ++k) {
        const uint8_t* at = created.data() + 64 * k;
        EXPECT_TRUE(std::equal(program.begin(), program.end(), at)) << k;
        const uint8_t write[] = {0xF0, 0x42, program[2], 0x03, 0x11, static_cast<uint8_t>(k), 0xF7};
        EXPECT_TRUE(std::equal(std::begin(write), std::end(write), at + 57)) << k;
    }
    const bank::bank_contents c = bank::read_bank(tem.t, created.data(), created.size());
    EXPECT_EQ(c.slots.size(), 64u);
    EXPECT_EQ(c.skipped, 64);
}

// A K1 bank made of one single, read back: slot k is patch k of its half, its checksum right.
TEST(BankCreate, AK1BankGivesEachSlotItsPatchNumber)
{
    LoadedTemplate tem("K1.TEM");
    ASSERT_TRUE(tem.loaded);
    const std::vector<uint8_t> single = fixture("kawai_k1_fretless1_single.syx");
    const std::vector<uint8_t> created = bank::create_bank(tem.t, single);
    ASSERT_EQ(created.size(), 2825u);
    const bank::bank_contents c = bank::read_bank(tem.t, created.data(), created.size());
    ASSERT_EQ(c.slots.size(), 32u);
    for (int k = 0; k < 32; ++k) {
        const std::vector<uint8_t> out = bank::extract_slot(tem.t, created.data(), c.slots[k]);
        ASSERT_EQ(out.size(), 97u);
        EXPECT_EQ(out[7], k);
        EXPECT_TRUE(std::equal(single.begin() + 8, single.end(), out.begin() + 8)) << k;
    }
}

}  // namespace
