// System Exclusive transfer and patch transmit and receive through the card model and a
// double of the instrument, under the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "card/mpu401.h"
#include "mcc/mcc.h"
#include "midi/midi.h"
#include "midi/sysex.h"
#include "platform/pc.h"
#include "tests/midi/double_on_card.h"
#include "tests/support/case_names.h"
#include "tests/support/fake_card.h"

namespace {

constexpr int port = 0x330;
using bytes = std::vector<uint8_t>;

// It ends in 0xF7, so its last byte is what makes the double queue the scripted reply.
const bytes request = {0xF0, 0x43, 0x20, 0x00, 0xF7};

// Detaching leaves the card object alive in the fixture, still connected to the double, so a test
// can check afterwards that nothing reached the cable.
struct Sysex : test::DoubleOnCard {
    void unplug() { pc::detach(card.get()); }
};

// The stored bytes are what must stand at the front of the buffer, even when the result is 0: a
// reply that stops after 0xF0 0x43 0x00 fails as incomplete but leaves those three bytes there.
struct ReplyCase {
    const char* what;
    bytes reply;
    int result;
    bytes stored;
    kM_failure failure;
};

class SysexReplies : public Sysex, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SysexReplies, RequestAndReply)
{
    const ReplyCase& c = GetParam();
    synth.reply = c.reply;
    bytes buffer(64, 0xAA);
    // A value no case would store as a length, so the check below can tell that a failed request
    // leaves count alone.
    int16_t count = 77;
    EXPECT_EQ(dump_req(port, request.data(), static_cast<int16_t>(request.size()), buffer.data(),
                       static_cast<uint16_t>(buffer.size()), &count),
              c.result)
        << c.what;
    EXPECT_EQ(count, c.result ? static_cast<int16_t>(c.stored.size()) : 77) << c.what;
    // With an empty expectation both ranges are empty and this holds whatever the buffer contains.
    EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.stored.size())), c.stored)
        << c.what;
    EXPECT_EQ(kM_last_failure(), c.failure) << c.what;
    EXPECT_EQ(mcc_is_open(), 0) << c.what;
    // The transfer must put the card back in intelligent mode and close the port on failure as
    // well as on success, or the next operation would start from a card in the wrong state.
    EXPECT_EQ(card->mode(), card::Mpu401Mode::intelligent) << c.what;
    // Exactly one message means the request is not repeated, even when no reply comes.
    ASSERT_EQ(synth.messages.size(), 1u) << c.what;
    EXPECT_EQ(synth.messages[0], request) << c.what;
}

// clang-format off
const ReplyCase reply_cases[] = {
    {"an end of exclusive with no start is no reply", {0xF7}, 0, {}, kM_no_answer},
    {"a dump", {0xF0, 0x43, 0x00, 0x01, 0x02, 0xF7}, 1, {0xF0, 0x43, 0x00, 0x01, 0x02, 0xF7},
     kM_none},
    {"bytes before the reply's start are no part of it", {0x90, 0x3C, 0x40, 0xF7, 0xF0, 0x43, 0xF7},
     1, {0xF0, 0x43, 0xF7}, kM_none},
    {"real-time bytes before and inside the reply are dropped",
     {0xF8, 0xFE, 0xF0, 0x43, 0xF8, 0x01, 0xFE, 0xFA, 0xFC, 0xFF, 0x02, 0xF9, 0xFD, 0xF7}, 1,
     {0xF0, 0x43, 0x01, 0x02, 0xF7}, kM_none},
    {"a reply that stops in the middle", {0xF0, 0x43, 0x00}, 0, {0xF0, 0x43, 0x00},
     kM_incomplete},
    {"no reply", {}, 0, {}, kM_no_answer},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Replies, SysexReplies, ::testing::ValuesIn(reply_cases),
                         kelvo_test::NamedByWhat());

// With the template's constants the reply is told from other messages on the cable: the
// request itself, given back by a far end that echoes, and any message with another byte where
// the image holds a constant. Each is passed over, and the reply that follows is taken.
struct FilterCase {
    const char* what;
    bytes cable;  // everything the far end sends, in order
    int result;
    bytes stored;
    kM_failure failure;
};

class SysexFilter : public Sysex, public ::testing::WithParamInterface<FilterCase> {};

// This matches the constants used below: 0xF0, 0x43, 0x09 and 0xF7 at offsets 0, 1, 3 and 7. The
// echoed request has 0x00 at offset 3 and so is passed over.
const bytes dump = {0xF0, 0x43, 0x02, 0x09, 0x11, 0x22, 0x33, 0xF7};

// The first argument is taken by value, so appending to it leaves the caller's bytes, such as the
// shared request, unchanged.
bytes then(bytes first, const bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The result is 103 bytes, longer than both the 8 constants and the 64-byte buffer of the test, so
// it can be passed over only if its excess bytes neither overrun the buffer nor end the wait.
bytes long_foreign()
{
    bytes b = {0xF0, 0x41};
    b.insert(b.end(), 100, 0x10);
    b.push_back(0xF7);
    return b;
}

TEST_P(SysexFilter, PassesOverWhatIsNotTheReply)
{
    const FilterCase& c = GetParam();
    synth.reply = c.cable;
    // The element type is wider than a byte so that -1 can mark an offset where any value is
    // accepted, apart from the real values 0 to 0xFF.
    const int16_t constant[8] = {0xF0, 0x43, -1, 0x09, -1, -1, -1, 0xF7};
    bytes buffer(64, 0xAA);
    int16_t count = 77;
    EXPECT_EQ(dump_req(port, request.data(), static_cast<int16_t>(request.size()), buffer.data(),
                       static_cast<uint16_t>(buffer.size()), &count, constant, 8),
              c.result);
    EXPECT_EQ(count, c.result ? static_cast<int16_t>(c.stored.size()) : 77);
    EXPECT_EQ(bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.stored.size())), c.stored);
    EXPECT_EQ(kM_last_failure(), c.failure);
    EXPECT_EQ(mcc_is_open(), 0);
}

// clang-format off
const FilterCase filter_cases[] = {
    {"the echoed request then the dump", then(request, dump), 1, dump, kM_none},
    {"only the echoed request", request, 0, {}, kM_no_answer},
    {"a foreign message then the dump", then({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, dump), 1, dump,
     kM_none},
    {"only a foreign message", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, 0, {}, kM_no_answer},
    {"another byte at the last constant's offset", {0xF0, 0x43, 0x02, 0x08, 0x11, 0x22, 0x33, 0xF7},
     0, {}, kM_no_answer},
    {"a message that ends where the image holds a constant", then({0xF0, 0x43, 0x02, 0xF7}, dump), 1,
     dump, kM_none},
    {"a foreign message longer than the image", then(long_foreign(), dump), 1, dump, kM_none},
    {"real-time bytes inside a passed-over message", then({0xF0, 0x7E, 0xF8, 0xF7, 0xFE}, dump), 1,
     dump, kM_none},
    {"a foreign message cut short by the dump", then({0xF0, 0x7E, 0x7F}, dump), 1, dump, kM_none},
    {"a dump cut short by the dump", then({0xF0, 0x43, 0x02, 0x09, 0x11}, dump), 1, dump, kM_none},
    {"a dump cut short by a channel message", then({0xF0, 0x43, 0x02, 0x09, 0x90, 0x3C, 0x40}, dump),
     1, dump, kM_none},
    {"any byte where the image holds none", {0xF0, 0x43, 0x7F, 0x09, 0x00, 0x7F, 0x55, 0xF7}, 1,
     {0xF0, 0x43, 0x7F, 0x09, 0x00, 0x7F, 0x55, 0xF7}, kM_none},
    {"a dump that stops after the echo", then(request, {0xF0, 0x43, 0x02}), 0, {0xF0, 0x43, 0x02},
     kM_incomplete},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Filter, SysexFilter, ::testing::ValuesIn(filter_cases),
                         kelvo_test::NamedByWhat());

// A far end that sends active sensing all the time, and never a reply, keeps no wait going:
// only the reply's own bytes hold the byte time-out off.
TEST_F(Sysex, ActiveSensingAloneIsNoAnswer)
{
    // This plans 17 bytes, 300 ms apart, the last at 4.8 s, so a wait that each of them renewed
    // would run far past the one-second limit checked below.
    for (uint64_t t = 0; t < 5'000'000; t += 300'000)
        synth.plan.push_back({0xFE, pc::now_us() + t});
    bytes buffer(64, 0xAA);
    int16_t count = 77;
    // Only the virtual clock is read, so the limit measures the waiting of dump_req and not the
    // speed of the host.
    uint64_t start = pc::now_us();
    EXPECT_EQ(dump_req(port, request.data(), 5, buffer.data(), 64, &count), 0);
    EXPECT_EQ(kM_last_failure(), kM_no_answer);
    EXPECT_EQ(count, 77);
    EXPECT_LT(pc::now_us() - start, 1'000'000u);
}

TEST_F(Sysex, ReplyLongerThanTheBufferIsRefusedAndNothingWrittenPastIt)
{
    // Nine bytes for a stated room of eight: only the closing 0xF7 does not fit.
    synth.reply = {0xF0, 1, 2, 3, 4, 5, 6, 7, 0xF7};
    // The area is twice the size passed to dump_req, so a write past the eighth byte lands in the
    // 0xAA half, where the loop below finds it.
    bytes area(16, 0xAA);
    int16_t count = 77;
    EXPECT_EQ(dump_req(port, request.data(), 5, area.data(), 8, &count), 0);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(kM_last_failure(), kM_incomplete);
    for (size_t i = 8; i < area.size(); ++i)
        EXPECT_EQ(area[i], 0xAA) << i;
    EXPECT_EQ(mcc_is_open(), 0);
}

TEST_F(Sysex, SendGoesOutUnchangedAndLeavesTheCardReset)
{
    const bytes patch = {0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B, 0x10, 0x20, 0x30, 0x7F, 0xF7};
    EXPECT_EQ(send_sysex(port, patch.data(), static_cast<int16_t>(patch.size())), 1);
    EXPECT_EQ(kM_last_failure(), kM_none);
    ASSERT_EQ(synth.messages.size(), 1u);
    EXPECT_EQ(synth.messages[0], patch);
    EXPECT_EQ(mcc_is_open(), 0);
    // Intelligent mode here shows that send_sysex undoes the switch to UART that sending needs.
    EXPECT_EQ(card->mode(), card::Mpu401Mode::intelligent);
}

TEST_F(Sysex, NoCardMeansNothingSentAndNoInterface)
{
    unplug();
    bytes buffer(16);
    int16_t count = 5;
    EXPECT_EQ(send_sysex(port, request.data(), 5), 0);
    EXPECT_EQ(kM_last_failure(), kM_no_interface);
    EXPECT_EQ(dump_req(port, request.data(), 5, buffer.data(), 16, &count), 0);
    EXPECT_EQ(kM_last_failure(), kM_no_interface);
    EXPECT_EQ(count, 5);
    // The double logs every byte it gets, not just complete messages, so an empty log also rules
    // out a partial send.
    EXPECT_TRUE(synth.received.empty());
}

TEST_F(Sysex, CardOnALineThatCannotBeFoundIsNoInterface)
{
    unplug();
    card::Mpu401Settings settings;
    settings.irq_line = 4;
    card::Mpu401 other(settings);
    // The same double is put on the second card's cable; the fixture's own card is off the bus by
    // now.
    other.connect(&synth);
    pc::attach(&other);
    EXPECT_EQ(send_sysex(port, request.data(), 5), 0);
    EXPECT_EQ(kM_last_failure(), kM_no_interface);
    // The bus was given a pointer to a local object, so it must be detached before the test body
    // ends and destroys it; TearDown runs only after that.
    pc::detach(&other);
}

TEST_F(Sysex, EmptyMessageStillSwitchesToUartAndWaitsTheSettleTime)
{
    ASSERT_EQ(open_mcc(port), 1);
    // Read after the port is open, so the time that opening takes is not counted.
    uint32_t before = bios_ticks();
    // With a length of 0 the null pointer is never read; what remains is the mode switch and the
    // wait.
    sysex_send(nullptr, 0);
    EXPECT_EQ(card->mode(), card::Mpu401Mode::uart);
    // A BIOS tick lasts about 55 ms, so three ticks are roughly 165 ms. The count may come out one
    // higher, depending on where within a tick the wait began.
    EXPECT_GE(bios_ticks() - before, 3u);
    EXPECT_LE(bios_ticks() - before, 4u);
    // sysex_send leaves the card in UART mode, so the reset has to be sent while the port is still
    // open.
    mcc_reset();
    mcc_close();
    EXPECT_EQ(card->mode(), card::Mpu401Mode::intelligent);
}

// A reply during which the ring had no room for a byte has a gap and is no reply.
TEST(SysexRing, BytesDroppedByTheRingFailTheReceive)
{
    // This test has no fixture, so it does the reset and the clock setup itself.
    mcc_close_nr();
    pc::reset();
    pc::use_virtual_clock();
    {
        // The inner scope destroys the fake card before the final reset of the PC.
        test::FakeCard fake(port, 2);
        ASSERT_EQ(mcc_open(port, 2), 1);
        // Incoming bytes reach the ring through this handler, so it has to be set before the first
        // one is sent.
        set_slih(mcc_receive);
        fake.send_now(0xF0);
        // With the start and end bytes 1102 are sent, and nothing reads the ring until
        // sysex_receive, so it overflows.
        for (int i = 0; i < 1100; ++i)
            fake.send_now(0x01);
        fake.send_now(0xF7);
        pc::service();
        // The buffer has room for all 1102 bytes, which leaves the ring's loss as the reason for
        // the failure.
        bytes buffer(2048);
        int16_t count = 9;
        EXPECT_EQ(sysex_receive(buffer.data(), 2048, &count), 0);
        EXPECT_EQ(count, 9);
        EXPECT_EQ(kM_last_failure(), kM_incomplete);
        // The port is closed while the fake card still exists.
        mcc_close_nr();
    }
    pc::reset();
}

}  // namespace
