// The instrument's bank memory with the shipped templates, message by message at the wire's
// pace: what a program change before a data request selects, what a write request stores, and
// which banks it refuses.
#include <gtest/gtest.h>

#include <string>

#include "instrument_helpers.h"
#include "tests/support/temp_dir.h"

namespace instrument_tests {
namespace {

Bytes bank_fixture(const std::string& name)
{
    return kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/banks/" + name);
}

const Bytes data_request = {0xF0, 0x42, 0x30, 0x03, 0x10, 0xF7};  // DW-8000, channel 1

Bytes write_request(uint8_t program) { return {0xF0, 0x42, 0x30, 0x03, 0x11, program, 0xF7}; }

// The 57-byte program dump `k` of a 64 x (dump + write request) file.
Bytes program_of(const Bytes& bank, size_t k)
{
    return Bytes(bank.begin() + static_cast<long>(k * 64),
                 bank.begin() + static_cast<long>(k * 64 + 57));
}

struct BankMemory : ::testing::Test {
    instrument::VirtualInstrument synth{std::string(KELVO_TEMPLATES_DIR)};
    uint64_t t_us = 0;
};

TEST_F(BankMemory, AProgramChangeBeforeTheDataRequestAsksForThatProgram)
{
    const Bytes edited = exchange(synth, data_request, t_us);
    ASSERT_EQ(edited.size(), 57u);
    Bytes programs[3];
    for (uint8_t p : {0, 7, 63}) {
        Bytes asked = {0xC0, p};
        asked.insert(asked.end(), data_request.begin(), data_request.end());
        programs[p == 0 ? 0 : p == 7 ? 1 : 2] = exchange(synth, asked, t_us);
    }
    for (const Bytes& p : programs)
        EXPECT_EQ(p.size(), 57u);
    EXPECT_NE(programs[0], programs[1]);
    EXPECT_NE(programs[1], programs[2]);
    // The data request alone still asks for the program being edited, as before any bank.
    EXPECT_EQ(exchange(synth, data_request, t_us), edited);
    // A program change that cuts a message short still chooses the program; one whose running
    // status a System Exclusive message ended chooses none.
    Bytes cut = {0x90, 0x3C, 0x00, 0xF0, 0x42, 0xC0, 7};
    cut.insert(cut.end(), data_request.begin(), data_request.end());
    EXPECT_EQ(exchange(synth, cut, t_us), programs[1]);
    Bytes stale = {0xC0, 63, 0xF0, 0x7E, 0xF7, 7};
    stale.insert(stale.end(), data_request.begin(), data_request.end());
    EXPECT_EQ(exchange(synth, stale, t_us), edited);
}

TEST_F(BankMemory, AProgramFollowedByItsWriteRequestIsStoredThere)
{
    const Bytes bank = bank_fixture("korg_dw8000_bank_a.syx");
    const Bytes five = program_of(bank, 5);
    deliver(synth, five, t_us);
    deliver(synth, write_request(12), t_us);
    // A write request with no program just before it stores nothing.
    deliver(synth, write_request(13), t_us);
    const Bytes twelve = exchange(synth, {0xC0, 12, 0xF0, 0x42, 0x30, 0x03, 0x10, 0xF7}, t_us);
    EXPECT_EQ(twelve, five);
    const Bytes thirteen = exchange(synth, {0xC0, 13, 0xF0, 0x42, 0x30, 0x03, 0x10, 0xF7}, t_us);
    EXPECT_NE(thirteen, five);
    EXPECT_EQ(thirteen.size(), 57u);
}

TEST_F(BankMemory, ABankWithAWrongChecksumIsRefused)
{
    const Bytes request = {0xF0, 0x43, 0x20, 0x09, 0xF7};
    const Bytes before = exchange(synth, request, t_us);
    ASSERT_EQ(before.size(), 4104u);
    Bytes bank = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    bank[4102] ^= 0x01;
    deliver(synth, bank, t_us);
    EXPECT_EQ(synth.bad_checksums(), 1);
    EXPECT_EQ(synth.banks_kept(), 0);
    EXPECT_EQ(exchange(synth, request, t_us), before);
    bank[4102] ^= 0x01;
    deliver(synth, bank, t_us);
    EXPECT_EQ(synth.banks_kept(), 1);
    EXPECT_EQ(exchange(synth, request, t_us), bank);
}

// The K4's all-data dump is read for its singles: they go into the bank's slots, and the
// block of singles asked for afterwards holds them.
TEST_F(BankMemory, AnAllDataDumpFillsTheSinglesOfTheBank)
{
    const Bytes all = bank_fixture("kawai_k4_all_data_a401.syx");
    deliver(synth, all, t_us);
    const Bytes block =
        exchange(synth, {0xF0, 0x40, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0xF7}, t_us);
    ASSERT_EQ(block.size(), 8393u);
    EXPECT_EQ(Bytes(block.begin() + 8, block.end() - 1),
              Bytes(all.begin() + 8, all.begin() + 8 + 64 * 131));
}

// A single asked for alone is then that slot of the bank too.
TEST_F(BankMemory, ASingleAskedForAloneIsItsSlotOfTheBankSent)
{
    const Bytes all = bank_fixture("kawai_k4_all_data_a401.syx");
    deliver(synth, all, t_us);
    for (uint8_t patch : {0, 9, 63}) {
        const Bytes single =
            exchange(synth, {0xF0, 0x40, 0x00, 0x00, 0x00, 0x04, 0x00, patch, 0xF7}, t_us);
        ASSERT_EQ(single.size(), 140u) << int{patch};
        const auto slot = all.begin() + 8 + 131 * patch;
        EXPECT_EQ(Bytes(single.begin() + 8, single.end() - 1), Bytes(slot, slot + 131))
            << int{patch};
    }
}

}  // namespace
}  // namespace instrument_tests
