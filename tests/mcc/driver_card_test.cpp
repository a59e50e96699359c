// The driver against the MPU-401 model on the emulated bus.
#include <gtest/gtest.h>

#include <vector>

#include "card/mpu401.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "tests/support/queued_port.h"

#include <ctime>

namespace {

constexpr int port = 0x330;

std::vector<int> handed;
void recorder(int byte) { handed.push_back(byte); }

struct DriverOnCard : ::testing::Test {
    void SetUp() override
    {
        mcc_close_nr();
        pc::reset();
        pc::use_virtual_clock();
        handed.clear();
    }
    void TearDown() override
    {
        mcc_close_nr();
        set_slih(mcc_noslih);
        pc::reset();
    }
};

// A card on the bus for as long as it lives, whatever way the test ends.
struct BusCard {
    card::Mpu401 card;
    explicit BusCard(const card::Mpu401Settings& s = {}) : card(s) { pc::attach(&card); }
    ~BusCard() { pc::detach(&card); }
};

card::Mpu401Settings on_line(int line)
{
    card::Mpu401Settings s;
    s.irq_line = line;
    return s;
}

TEST_F(DriverOnCard, FindsTheLineAndOpensOnIt)
{
    for (int line : {2, 3, 5, 7}) {
        pc::reset();
        pc::use_virtual_clock();
        BusCard card(on_line(line));
        EXPECT_EQ(mcc_irq(port), line);
        EXPECT_EQ(mcc_open(port, line), 1) << "line " << line;
        EXPECT_EQ(getvect(line + 8), mcc_flih);
        mcc_close();
        EXPECT_EQ(mcc_is_open(), 0);
    }
}

TEST_F(DriverOnCard, FindsNoLineOutsideTheFour)
{
    for (int line : {4, 6}) {
        BusCard card(on_line(line));
        EXPECT_EQ(mcc_irq(port), 0) << "line " << line;
    }
}

TEST_F(DriverOnCard, OpeningOnTheWrongLineFailsAndLeavesItClosed)
{
    BusCard card(on_line(5));
    EXPECT_EQ(mcc_open(port, 3), 0);
    EXPECT_EQ(mcc_is_open(), 0);
    EXPECT_NE(getvect(3 + 8), mcc_flih);
}

// Clock messages that pile up while interrupts are off come out through the handshake of the
// next command, in their order and before its acknowledge.
TEST_F(DriverOnCard, ClockMessagesWaitingAtACommandReachTheHandler)
{
    BusCard card;
    ASSERT_EQ(mcc_open(port, mcc_irq(port)), 1);
    set_slih(recorder);
    ASSERT_EQ(mcc_command(0xE7), 1);  // a clock message every 4 ticks
    ASSERT_EQ(mcc_put(0x10), 1);
    ASSERT_EQ(mcc_command(0x95), 1);
    disable();
    pc::advance(200'000);
    EXPECT_EQ(mcc_command(0x8C), 1);
    EXPECT_FALSE(interrupts_enabled());  // the caller's state comes back
    enable();
    EXPECT_GE(handed.size(), 4u);
    for (int b : handed)
        EXPECT_EQ(b, 0xFD);
    mcc_command(0x94);
}

TEST_F(DriverOnCard, OpenOfAnOpenDriverAndCloseOfAClosedOne)
{
    BusCard card;
    mcc_close();
    EXPECT_EQ(mcc_is_open(), 0);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(recorder);
    EXPECT_EQ(mcc_open(port, 2), 1);
    mcc_command(0xAC);  // its version byte now goes to the handler open installed: dropped
    pc::advance(10'000);
    EXPECT_TRUE(handed.empty());
    mcc_close();
    mcc_close();
    EXPECT_EQ(mcc_is_open(), 0);
}

// On the real clock a program that looks at the bus late (busy, or its process not running)
// loses nothing: what fell due meanwhile runs one event at a time, each byte's interrupt taken
// before the next byte comes, as on the PC. With interrupts held off as long, the card's FIFO
// keeps what it can hold and the rest is lost, as on the PC.
TEST_F(DriverOnCard, ALateLookLosesNothingUnlessInterruptsWereOff)
{
    for (bool interrupts_off : {false, true}) {
        SCOPED_TRACE(interrupts_off ? "interrupts off" : "interrupts on");
        mcc_close_nr();
        pc::reset();
        struct Far : kelvo_test::QueuedPort {
            void deliver(uint8_t, uint64_t) override {}
        } far;
        BusCard card;
        card.card.connect(&far);
        ASSERT_EQ(mcc_open(port, mcc_irq(port)), 1);
        ASSERT_EQ(mcc_command(0x3F), 1);
        set_slih(recorder);
        const int sent = 60;
        uint64_t t0 = pc::now_us() + 1000;
        for (int i = 0; i < sent; ++i)
            far.plan.push_back({static_cast<uint8_t>(i), t0});
        if (interrupts_off)
            disable();
        // Nothing reaches the bus while the 60 bytes (19 ms on the wire) arrive.
        timespec away{0, 40'000'000};
        nanosleep(&away, nullptr);
        pc::service();
        enable();
        size_t kept = interrupts_off ? card.card.settings().uart_in_fifo : sent;
        EXPECT_EQ(handed.size(), kept);
        EXPECT_EQ(card.card.lost_midi_in(), sent - kept);
        for (size_t i = 0; i < handed.size(); ++i)
            EXPECT_EQ(handed[i], static_cast<int>(i));
        handed.clear();
        mcc_reset();
        mcc_close();
    }
}

}  // namespace
