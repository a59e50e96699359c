// The port protocol, line detection, open and close, the first-level handler and the ring,
// against an emulated PC under the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "mcc/coproc.h"
#include "mcc/mcc.h"
#include "mcc/mclk.h"
#include "platform/pc.h"
#include "tests/support/fake_card.h"

namespace {

constexpr int port = 0x330;

// Filled by recorder, one entry in each vector per byte, so equal indexes belong to the same byte.
std::vector<int> handed;
std::vector<bool> handed_with_interrupts;
// Notes the interrupt state at the moment of the call, since by the time mcc_command returns the
// state has been restored and could not be checked.
void recorder(int byte)
{
    handed.push_back(byte);
    handed_with_interrupts.push_back(interrupts_enabled());
}

int foreign_interrupts = 0;
// Stands for whoever owned the vector before the driver. It writes the end of interrupt to the
// controller at port 0x20; without that the controller would hold back further interrupts on the
// line.
void foreign_handler()
{
    ++foreign_interrupts;
    outportb(0x20, 0x20);
}

struct Driver : ::testing::Test {
    void SetUp() override
    {
        // Closes a driver an earlier test left open before the PC under it is reset. The variant
        // without a reset command is used because no card is on the bus yet.
        mcc_close_nr();
        pc::reset();
        pc::use_virtual_clock();
        handed.clear();
        handed_with_interrupts.clear();
        foreign_interrupts = 0;
    }
    void TearDown() override
    {
        // The test's FakeCard is a local and is already gone here, so the driver is closed without
        // sending it a reset. The handler is then put back, as recorder would otherwise stay
        // installed.
        mcc_close_nr();
        set_slih(mcc_noslih);
        pc::reset();
    }
    static bool line_masked(int line) { return inportb(0x21) & (1 << line); }
};

TEST_F(Driver, StrayBytesBeforeTheAcknowledgeReachTheHandlerInOrder)
{
    test::FakeCard card(port, 2);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(recorder);
    // The card sends these four before it acknowledges the command. mcc_command has to pass them
    // on while it waits, yet keep the acknowledge for itself, so no 0xFE appears in handed.
    card.before_ack = {0xF0, 0xFD, 0x12, 0xF8};
    EXPECT_EQ(mcc_command(0x8C), 1);
    EXPECT_EQ(handed, (std::vector<int>{0xF0, 0xFD, 0x12, 0xF8}));
    for (bool enabled : handed_with_interrupts)
        EXPECT_FALSE(enabled);
    EXPECT_TRUE(interrupts_enabled());
}

TEST_F(Driver, CommandAndWriteGiveUpOnACardThatNeverAnswers)
{
    test::FakeCard card(port, 2);
    ASSERT_EQ(mcc_open(port, 2), 1);
    // Two different failures follow. Here the card takes the command but never acknowledges it;
    // with busy set below it is never ready to take a byte, so nothing at all may be written to
    // it.
    card.answers = false;
    EXPECT_EQ(mcc_command(0x8C), 0);
    EXPECT_TRUE(interrupts_enabled());
    card.busy = true;
    size_t commands = card.commands.size();
    EXPECT_EQ(mcc_command(0x8C), 0);
    EXPECT_EQ(mcc_put(0x42), 0);
    EXPECT_EQ(card.commands.size(), commands);
    EXPECT_TRUE(card.data_written.empty());
    // answers is still false, yet the write succeeds: a data byte needs a ready card but no
    // acknowledge.
    card.busy = false;
    EXPECT_EQ(mcc_put(0x42), 1);
    EXPECT_EQ(card.data_written, (std::vector<uint8_t>{0x42}));
}

TEST_F(Driver, ACardThatStreamsWithoutAcknowledgingCannotHoldACommand)
{
    test::FakeCard card(port, 2);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(recorder);
    card.answers = false;
    // A byte every 320 us for a whole second, far past the handshake's limit.
    const int stream = 3125;
    // 3125 bytes 320 us apart last one second. Fewer than 1562 may be handed over, about half a
    // second's worth, so the command's limit must run from its start: a wait renewed by each byte
    // would last as long as the stream.
    for (int i = 0; i < stream; ++i)
        card.send_at(pc::now_us() + 320 * static_cast<uint64_t>(i + 1), 0xF8);
    EXPECT_EQ(mcc_command(0x8C), 0);
    EXPECT_FALSE(handed.empty());
    EXPECT_LT(handed.size(), static_cast<size_t>(stream / 2));
    EXPECT_TRUE(interrupts_enabled());
}

TEST_F(Driver, LineDetectionFindsEachOfTheCardsLines)
{
    for (int line : {2, 3, 5, 7}) {
        pc::reset();
        pc::use_virtual_clock();
        test::FakeCard card(port, line);
        // Probing has to open lines in the mask to see which one fires, so the mask is compared
        // before and after.
        uint8_t mask = inportb(0x21);
        EXPECT_EQ(mcc_irq(port), line);
        EXPECT_EQ(inportb(0x21), mask) << "line " << line;
        EXPECT_TRUE(interrupts_enabled());
    }
}

TEST_F(Driver, LineDetectionFailsWithoutACardOnItsLines)
{
    {
        test::FakeCard card(port, 4);
        EXPECT_EQ(mcc_irq(port), 0);
        int resets = 0;
        for (uint8_t c : card.commands)
            resets += c == 0xFF;
        EXPECT_EQ(resets, 5);
    }
    EXPECT_EQ(mcc_irq(port), 0);  // nothing on the bus at all
    EXPECT_TRUE(interrupts_enabled());
}

TEST_F(Driver, OpenTakesTheLineAndCloseGivesItBack)
{
    test::FakeCard card(port, 5);
    setvect(5 + 8, foreign_handler);
    ASSERT_EQ(mcc_open(port, 5), 1);
    EXPECT_EQ(mcc_is_open(), 1);
    EXPECT_EQ(getvect(5 + 8), mcc_flih);
    EXPECT_FALSE(line_masked(5));
    EXPECT_EQ(card.commands, (std::vector<uint8_t>{0xFF, 0xAC}));

    mcc_close();
    EXPECT_EQ(mcc_is_open(), 0);
    EXPECT_EQ(getvect(5 + 8), foreign_handler);
    EXPECT_TRUE(line_masked(5));
    EXPECT_EQ(card.commands.back(), 0xFF);
}

TEST_F(Driver, VersionByteFFCountsAsNoAnswer)
{
    test::FakeCard card(port, 3);
    // The card acknowledges the commands, but this version makes the open fail. By then the line
    // may have been taken, so the mask and the vector are checked as well as the result.
    card.version = 0xFF;
    EXPECT_EQ(mcc_open(port, 3), 0);
    EXPECT_EQ(mcc_is_open(), 0);
    EXPECT_TRUE(line_masked(3));
    EXPECT_NE(getvect(3 + 8), mcc_flih);
}

TEST_F(Driver, OpenOfAnOpenDriverOnlyDropsBytesAgain)
{
    test::FakeCard card(port, 2);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(recorder);
    size_t commands = card.commands.size();
    // The second open reports success without a command to the card, but it replaces the handler:
    // recorder no longer gets the 0x42. A caller has to call set_slih again after it.
    EXPECT_EQ(mcc_open(port, 2), 1);
    EXPECT_EQ(card.commands.size(), commands);
    card.send_now(0x42);
    pc::service();
    EXPECT_TRUE(handed.empty());
}

TEST_F(Driver, CloseOfAClosedDriverDoesNothing)
{
    test::FakeCard card(port, 2);
    uint8_t mask = inportb(0x21);
    isr_t vector = getvect(2 + 8);
    mcc_close();
    mcc_close_nr();
    EXPECT_TRUE(card.commands.empty());
    EXPECT_EQ(inportb(0x21), mask);
    EXPECT_EQ(getvect(2 + 8), vector);
}

TEST_F(Driver, CloseWithoutResetSendsNothing)
{
    test::FakeCard card(port, 7);
    ASSERT_EQ(mcc_open(port, 7), 1);
    size_t commands = card.commands.size();
    mcc_close_nr();
    EXPECT_EQ(card.commands.size(), commands);
    EXPECT_TRUE(line_masked(7));
}

TEST_F(Driver, ProbingAnOpenDriverHandsItTheResetsAcknowledge)
{
    test::FakeCard card(port, 3);
    ASSERT_EQ(mcc_open(port, 3), 1);
    set_slih(recorder);
    // The probe resets the card while the driver's own handler is in place, so the acknowledge
    // 0xFE arrives there as an ordinary byte. A handler that stores bytes would see it in its
    // stream.
    EXPECT_EQ(mcc_irq(port), 3);
    EXPECT_EQ(handed, (std::vector<int>{0xFE}));
    EXPECT_EQ(mcc_is_open(), 1);
}

TEST_F(Driver, InterruptWithoutACardByteGoesToThePreviousOwner)
{
    test::FakeCard card(port, 2);
    setvect(2 + 8, foreign_handler);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(recorder);
    // Raises the line by hand with no byte waiting in the card, as another device sharing the line
    // would. The driver finds nothing to read and calls the handler it saved at open.
    pc::pic_line(2, true);
    pc::service();
    pc::pic_line(2, false);
    EXPECT_EQ(foreign_interrupts, 1);
    EXPECT_TRUE(handed.empty());
    card.send_now(0x90);  // the line is usable again: the previous owner ended the interrupt
    pc::service();
    EXPECT_EQ(handed, (std::vector<int>{0x90}));
}

TEST_F(Driver, RingKeepsOrderWrapsAndRefusesAByteWhenFull)
{
    test::FakeCard card(port, 2);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(mcc_receive);
    EXPECT_EQ(mcc_get(), -1);
    // Putting in and taking out 1000 bytes moves the ring's start along, so that the next 1024,
    // its full capacity, have to run over its end.
    for (int i = 0; i < 1000; ++i)
        card.send_now(static_cast<uint8_t>(i));
    pc::service();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(mcc_get(), i & 0xFF);
    // Now 1025 bytes, across the end of the ring: the last finds it full.
    for (int i = 0; i < 1025; ++i)
        card.send_now(static_cast<uint8_t>(255 - i));
    pc::service();
    EXPECT_EQ(mcc_ring_dropped(), 1u);
    EXPECT_EQ(mcc_ring_dropped(), 0u);
    // The byte refused is the newest, so the 1024 already there come out untouched, from 255 down
    // to 0 four times. Reading the dropped count has also cleared it.
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(mcc_get(), (255 - i) & 0xFF) << i;
    EXPECT_EQ(mcc_get(), -1);

    card.send_now(0xFF);
    card.send_now(0x01);
    pc::service();
    mcc_flush();
    EXPECT_EQ(mcc_get(), -1);
    // 0xFF must come back as 255, since -1 is how mcc_get says the ring is empty.
    card.send_now(0xFF);
    pc::service();
    EXPECT_EQ(mcc_get(), 255);
}

TEST_F(Driver, ResetTakesWhatTheCardLeftInItsDataPort)
{
    test::FakeCard card(port, 2);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(mcc_receive);
    EXPECT_EQ(mcc_reset(), 1);
    EXPECT_EQ(card.commands.back(), 0xFF);
    // The ring is the handler here, and after the reset it holds nothing: no byte of the exchange
    // is left for a reader to take for data.
    EXPECT_EQ(mcc_get(), -1);
}

}  // namespace

namespace {

TEST_F(Driver, ClockStartsCountingAtTheFirstClockMessage)
{
    test::FakeCard card(port, 2);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(coproc_slih);
    mclk_init(4);
    uint64_t t0 = pc::now_us();
    // mclk_start waits for the message at 38 ms and starts the count from it at 0. Advancing 40 ms
    // from there reaches 78 ms, past the one at 76 ms, which adds one step of 4.
    card.send_at(t0 + 38'000, 0xFD);
    card.send_at(t0 + 76'000, 0xFD);
    mclk_start();
    EXPECT_EQ(card.commands.back(), 0x95);
    EXPECT_EQ(midi_clock(), 0);  // the first message only started the count
    pc::advance(40'000);
    EXPECT_EQ(midi_clock(), 4);
    mclk_stop();
    EXPECT_EQ(card.commands.back(), 0x94);
}

TEST_F(Driver, ClockStartGoesOnWhenNoClockMessageComes)
{
    test::FakeCard card(port, 2);
    ASSERT_EQ(mcc_open(port, 2), 1);
    set_slih(coproc_slih);
    // No clock message is planned, so the wait inside has to end by its own limit. Coming back
    // from this call is the main thing tested.
    mclk_start();
    EXPECT_EQ(midi_clock(), 0);
}

}  // namespace
