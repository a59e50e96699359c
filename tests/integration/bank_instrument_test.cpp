// Banks between the program and the built-in instrument, through the emulated card on the
// virtual clock, for every shipped template that describes one: the bank the instrument keeps
// comes whole (a slot a patch of its own), a bank sent to it comes back byte for byte, a slot
// edited and sent goes where it belongs, and Esc part-way leaves nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "bank/bank_request.h"
#include "bank/bank_slot.h"
#include "midi/bank_transfer.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "template/template.h"
#include "template/template_bank.h"
#include "tests/integration/rig.h"
#include "tests/support/temp_dir.h"

namespace {

using bytes = std::vector<uint8_t>;
using kelvo_integration::Bench;
using kelvo_integration::TemplateDir;

struct Case {
    const char* file;
    int16_t answer;       // to every question of the bank request but the memory's
    const char* fixture;  // a real bank of the instrument, or none
    int requests;         // that a whole bank takes
};

const Case cases[] = {
    {"DX7.TEM", 1, "yamaha_dx7_rom1a_bank.syx", 1},
    {"DX21.TEM", 1, "yamaha_tx81z_01a_bank.syx", 1},
    {"K4.TEM", 1, nullptr, 1},
    {"K1.TEM", 1, nullptr, 1},
    {"D110.TEM", 17, "roland_d10_tone_memory_bank.syx", 64},
    {"DW8000.TEM", 1, "korg_dw8000_bank_a.syx", 64},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }

std::string case_name(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

bytes bank_fixture(const char* name)
{
    return kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/banks/" + name);
}

class BankInstrument : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        std::strcpy(t.template_file_name, GetParam().file);
        std::strcpy(t.patch_file_name, "*NONE");
        ASSERT_EQ(kT_load_template_quiet(&t, nullptr, 1), 1);
        ASSERT_TRUE(bank::has_bank_request(t));
        t.MIDI_interrupt_address = default_card_port;
        // The memory questions (internal or external) keep their 0.
        for (dump_req_struct& e : t.bank->request)
            if (e.dp != nullptr && std::strstr(e.dp, "Memory") == nullptr)
                e.dnum = GetParam().answer;
    }
    void TearDown() override
    {
        if (t.template_loaded)
            kT_free_template(&t);
    }

    bytes receive()
    {
        bytes library;
        EXPECT_EQ(kM_receive_bank(&t, library), 1) << kM_last_failure();
        return library;
    }
    std::vector<bytes> singles(const bytes& library) const
    {
        std::vector<bytes> out;
        const bank::bank_contents contents = bank::read_bank(t, library.data(), library.size());
        for (size_t k = 0; k < contents.slots.size(); ++k)
            out.push_back(bank::extract_slot(t, library.data(), contents.slots[k]));
        return out;
    }
    size_t requests_heard() const { return bench.synth->requests_answered(); }

    TemplateDir dir;
    Bench bench{dir.path()};
    template_struct t{};
};

TEST_P(BankInstrument, TheBankItKeepsComesWholeEverySlotAPatchOfItsOwn)
{
    const bytes library = receive();
    EXPECT_EQ(requests_heard(), static_cast<size_t>(GetParam().requests));
    const bank::bank_contents contents = bank::read_bank(t, library.data(), library.size());
    ASSERT_EQ(static_cast<int>(contents.slots.size()), bank::bank_slots(t));
    const std::vector<bytes> slots = singles(library);
    const std::set<bytes> distinct(slots.begin(), slots.end());
    EXPECT_EQ(distinct.size(), slots.size());
    for (const bytes& single : slots)
        EXPECT_TRUE(bank::is_single(t, single.data(), single.size()));
    // Asked again, it is the same bank.
    EXPECT_EQ(receive(), library);
}

TEST_P(BankInstrument, ABankSentComesBackByteForByte)
{
    const Case& c = GetParam();
    bytes sent = c.fixture != nullptr ? bank_fixture(c.fixture) : receive();
    ASSERT_FALSE(sent.empty());
    // One slot edited: slot 9's patch put into slot 5, as the librarian's merge does.
    const bank::bank_contents contents = bank::read_bank(t, sent.data(), sent.size());
    ASSERT_GT(contents.slots.size(), 9u);
    const bytes nine = bank::extract_slot(t, sent.data(), contents.slots[9]);
    ASSERT_TRUE(bank::merge_slot(t, sent, contents.slots[5], 5, nine));
    ASSERT_EQ(kM_send_bank(&t, sent), 1) << kM_last_failure();
    EXPECT_EQ(kM_last_failure(), kM_none);
    EXPECT_EQ(receive(), sent);
}

TEST_P(BankInstrument, EscPartWayLeavesNoLibrary)
{
    static uint64_t stop_at = 0;
    stop_at = pc::now_us() + 400'000;  // past the settle wait, inside the first bank's transfer
    kM_set_cancel_check([] { return pc::now_us() >= stop_at ? 1 : -1; });
    bytes library = {1};
    EXPECT_EQ(kM_receive_bank(&t, library), 0);
    kM_set_cancel_check(nullptr);
    EXPECT_EQ(kM_last_failure(), kM_cancelled);
    EXPECT_TRUE(library.empty());
    EXPECT_EQ(mcc_is_open(), 0);
    // Once the instrument has finished what it was sending, it is asked again as if nothing had
    // happened.
    pc::advance(2'000'000);
    EXPECT_FALSE(receive().empty());
}

INSTANTIATE_TEST_SUITE_P(Shipped, BankInstrument, testing::ValuesIn(cases), case_name);

// Templates that show one patch a part each share the instrument's one patch: a tone memory
// sent for one D-110 screen comes back for another.
TEST(BankInstrumentShared, AToneMemorySentThroughOneScreenComesBackThroughAnother)
{
    TemplateDir dir;
    Bench bench(dir.path());
    template_struct one{};
    template_struct four{};
    std::strcpy(one.template_file_name, "D110.TEM");
    std::strcpy(four.template_file_name, "D110P4.TEM");
    ASSERT_EQ(kT_load_template_quiet(&one, nullptr, 1), 1);
    ASSERT_EQ(kT_load_template_quiet(&four, nullptr, 1), 1);
    for (template_struct* t : {&one, &four}) {
        t->MIDI_interrupt_address = default_card_port;
        for (dump_req_struct& e : t->bank->request)
            if (e.dp != nullptr)
                e.dnum = 17;
    }
    const bytes sent = bank_fixture("roland_d10_tone_memory_bank.syx");
    EXPECT_EQ(kM_send_bank(&one, sent), 1);
    bytes got;
    EXPECT_EQ(kM_receive_bank(&four, got), 1);
    EXPECT_EQ(got, sent);
    kT_free_template(&one);
    kT_free_template(&four);
}

}  // namespace
