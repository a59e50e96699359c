// Banks on the real clock, with a pseudo-terminal as the card's cable and an instrument in
// another process at its far side: a DX7 bank answered with active sensing woven in, a D-110
// tone memory asked for tone by tone, Esc part-way through either, and a bank sent, whose bytes
// the far end notes with the time each arrived.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_bank_far_end.h"
#include "card/mpu401.h"
#include "instrument/raw_port.h"
#include "mcc/mcc.h"
#include "midi/bank_transfer.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "template/template.h"
#include "template/template_bank.h"
#include "tests/integration/rig.h"
#include "tests/support/temp_dir.h"

namespace {

using bytes = std::vector<uint8_t>;
using kelvo_integration::TemplateDir;

using bench::CableLog;
using bench::Plays;
using bench::Script;

bytes bank_fixture(const char* name)
{
    return kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/banks/" + name);
}

uint64_t stop_at_us = 0;
int stop_when_due() { return pc::now_us() >= stop_at_us ? 1 : -1; }

class RealClockBank : public ::testing::Test {
protected:
    void start(const Script& script, const char* template_file)
    {
        ASSERT_TRUE(bench::start_far_end(far, [script](int master, CableLog* log) {
            bench::play_bank_instrument(master, log, script);
        }));
        mcc_close_nr();
        pc::reset();
        pc::use_real_clock();
        port = bench::open_cable(far);
        ASSERT_TRUE(port);
        card = std::make_unique<card::Mpu401>();
        tap = std::make_unique<bench::Tap>(*port, bench::platform_epoch_ns());
        tap->note = [this](uint8_t, int64_t due_ns, int64_t) { due.push_back(due_ns); };
        card->connect(tap.get());
        pc::attach(card.get());
        ASSERT_TRUE(bench::tell_far_end_to_begin(far));
        std::strcpy(t.template_file_name, template_file);
        std::strcpy(t.patch_file_name, "*NONE");
        ASSERT_EQ(kT_load_template_quiet(&t, nullptr, 1), 1);
        t.MIDI_interrupt_address = default_card_port;
        for (dump_req_struct& e : t.bank->request)
            if (e.dp != nullptr)
                e.dnum = std::strstr(e.dp, "Unit") != nullptr ? 17 : 1;
    }
    void TearDown() override
    {
        kM_set_cancel_check(nullptr);
        if (t.template_loaded)
            kT_free_template(&t);
        mcc_close_nr();
        if (card)
            pc::detach(card.get());
        tap.reset();
        const bool started = port != nullptr;
        port.reset();  // the far end ends once its terminal has closed
        if (started)
            bench::stop_far_end(far);
        pc::reset();
    }
    void expect_cancelled_after(uint64_t us)
    {
        stop_at_us = pc::now_us() + us;
        kM_set_cancel_check(stop_when_due);
        bytes library = {1};
        EXPECT_EQ(kM_receive_bank(&t, library), 0);
        kM_set_cancel_check(nullptr);
        EXPECT_EQ(kM_last_failure(), kM_cancelled);
        EXPECT_TRUE(library.empty());
        EXPECT_EQ(mcc_is_open(), 0);
    }
    // Waits (generously) until the far end has heard `count` bytes.
    bool heard_at_least(uint32_t count) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (far.shared->got.load() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    TemplateDir dir;
    bench::FarEnd<CableLog> far;
    std::unique_ptr<instrument::RawPort> port;
    std::unique_ptr<bench::Tap> tap;
    std::vector<int64_t> due;  // when the card meant each byte to reach the far end
    std::unique_ptr<card::Mpu401> card;
    template_struct t{};
};

TEST_F(RealClockBank, TheDx7BankComesByteForByteWithActiveSensingWovenIn)
{
    const bytes bank = bank_fixture("yamaha_dx7_rom1a_bank.syx");
    start({Plays::dx7_bank, bank}, "DX7.TEM");
    bytes library;
    ASSERT_EQ(kM_receive_bank(&t, library), 1) << kM_last_failure();
    EXPECT_EQ(library, bank);
    EXPECT_EQ(far.shared->answered.load(), 1u);
}

TEST_F(RealClockBank, TheD110ToneMemoryComesToneByTone)
{
    const bytes tones = bank_fixture("roland_d10_tone_memory_bank.syx");
    start({Plays::d110_tones, tones}, "D110.TEM");
    bytes library;
    ASSERT_EQ(kM_receive_bank(&t, library), 1) << kM_last_failure();
    EXPECT_EQ(library, tones);
    EXPECT_EQ(far.shared->answered.load(), 64u);
}

// Esc (through the cancel check) part-way: the DX7's bank is still coming, the D-110's tones
// are a few in.
TEST_F(RealClockBank, EscPartWayThroughTheDx7BankLeavesNoLibrary)
{
    start({Plays::dx7_bank, bank_fixture("yamaha_dx7_rom1a_bank.syx")}, "DX7.TEM");
    expect_cancelled_after(700'000);
}

TEST_F(RealClockBank, EscPartWayThroughTheD110TonesLeavesNoLibrary)
{
    start({Plays::d110_tones, bank_fixture("roland_d10_tone_memory_bank.syx")}, "D110.TEM");
    expect_cancelled_after(1'500'000);
    EXPECT_GT(far.shared->answered.load(), 0u);
    EXPECT_LT(far.shared->answered.load(), 64u);
}

TEST_F(RealClockBank, ABankSentArrivesByteForByteAtWireSpeed)
{
    const bytes bank = bank_fixture("yamaha_dx7_rom2b_bank.syx");
    start({Plays::listens, {}}, "DX7.TEM");
    ASSERT_EQ(kM_send_bank(&t, bank), 1) << kM_last_failure();
    ASSERT_TRUE(heard_at_least(static_cast<uint32_t>(bank.size())));
    const CableLog& log = *far.shared;
    ASSERT_EQ(log.got.load(), bank.size());
    EXPECT_EQ(bytes(log.bytes, log.bytes + bank.size()), bank);
    // No faster than the wire: the card means each byte to reach the far end a wire time
    // after the one before, and none reaches it earlier than meant (a program side held up
    // by the machine's load hands over late bytes together, which only makes them later).
    // Over the whole bank the far end sees that pace too.
    const int64_t byte_ns = 320'000;
    const int64_t clock_ns = 50'000;  // the two processes' readings of the one clock
    const size_t n = bank.size();
    ASSERT_EQ(due.size(), n);
    for (size_t i = 1; i < n; ++i)
        ASSERT_GE(due[i] - due[i - 1], byte_ns - 1000) << i;
    for (size_t i = 0; i < n; ++i)
        ASSERT_GE(log.at_ns[i], due[i] - clock_ns) << i;
    EXPECT_GE(log.at_ns[n - 1] - log.at_ns[0], static_cast<int64_t>(n - 1 - 32) * byte_ns);
}

}  // namespace
