// A bank of an instrument that sends its data as nibbles: the slot is the single's own layout
// moved, its text, numbers and bit fields of nibble pairs included (each pair two bytes, so an
// entry reaching past the slot stays out of it), and the bank section's checks know the nibble
// entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "bank/bank_slot.h"
#include "template/template_bank.h"
#include "template/template_record.h"
#include "tests/support/small_instruments.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Single: F0 7D 01, name (2 characters), level, a byte of two switches, checksum of the data,
// F7. Bank: F0 7D 02, 4 slots of the single's bytes 3 to 10, F7.
const std::string nibble_template =
    std::string(kelvo_test::nibble_instrument) + "@EACH =RECORD,3\n";

struct loaded {
    explicit loaded(const std::string& text)
    {
        dir.write("NIB.TEM", text);
        FILE* f = std::fopen(dir.file("NIB.TEM").c_str(), "r");
        ok = f != nullptr && template_module::load_template_stream(t, f, nullptr, 1) == 1;
        if (f != nullptr)
            std::fclose(f);
    }
    ~loaded()
    {
        if (ok)
            template_module::free_template(t);
    }
    kelvo_test::TempDir dir{"kelvo-nibble-bank"};
    template_struct t{};
    bool ok = false;
};

Bytes single_of(std::vector<int> data)
{
    Bytes b{0xF0, 0x7D, 0x01};
    int sum = 0;
    for (int d : data) {
        b.push_back(static_cast<uint8_t>(d & 0x0F));
        b.push_back(static_cast<uint8_t>(d >> 4));
        sum += d;
    }
    b.push_back(static_cast<uint8_t>(sum & 0x7F));
    b.push_back(0xF7);
    return b;
}

TEST(NibbleBank, SlotIsTheSinglesLayoutMoved)
{
    loaded l(nibble_template);
    ASSERT_TRUE(l.ok);
    ASSERT_NE(l.t.bank, nullptr);
    // The name, the level and the two switches; the checksum at 11 lies past the slot.
    ASSERT_EQ(l.t.bank->forms.at(0).slot.count(), 4);
    const Bytes single = single_of({'A', 'B', 0xF5, 0x01});
    const Bytes made = bank::create_bank(l.t, single);
    Bytes expected{0xF0, 0x7D, 0x02};
    for (int k = 0; k < 4; ++k)
        expected.insert(expected.end(), single.begin() + 3, single.begin() + 11);
    expected.push_back(0xF7);
    ASSERT_EQ(made, expected);
    const bank::bank_contents c = bank::read_bank(l.t, made.data(), made.size());
    ASSERT_EQ(c.slots.size(), 4u);
    EXPECT_EQ(bank::slot_name(l.t, bank::slot_values(l.t, made.data(), c.slots[2])), "AB");
    EXPECT_EQ(bank::extract_slot(l.t, made.data(), c.slots[2]), single);
}

// A slot of 7 bytes ends inside the switches' nibble pair: that entry is no part of the slot.
TEST(NibbleBank, PairThatReachesPastTheSlotStaysOut)
{
    std::string text = nibble_template;
    text.replace(text.find("@LENGTH 36"), 10, "@LENGTH 32");
    text.replace(text.find("@SLOTS 4,3,8"), 12, "@SLOTS 4,3,7");
    text.replace(text.find("35,CO,1,247"), 11, "31,CO,1,247");
    loaded l(text);
    ASSERT_TRUE(l.ok);
    ASSERT_NE(l.t.bank, nullptr);
    const bank_entries& slot = l.t.bank->forms.at(0).slot;
    ASSERT_EQ(slot.count(), 2);  // the name and the level
    EXPECT_STREQ(slot.list[1].rt, "AN");
    EXPECT_STREQ(slot.list[2].rt, "NR");
}

}  // namespace
