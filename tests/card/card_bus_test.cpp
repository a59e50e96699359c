// The card as the host sees it on the bus: status bits, reset and acknowledge rules, version,
// UART mode both ways at wire speed, and its interrupt line.
#include "card/mpu401.h"
#include "tests/card/card_host.h"

#include <gtest/gtest.h>

using card_test::Cable;
using card_test::Host;
using card_test::Timed;
using Bytes = std::vector<uint8_t>;

namespace {

class CardBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::reset();
        pc::use_virtual_clock();
    }
    void TearDown() override { pc::reset(); }
};

TEST_F(CardBus, IdleStatusAndReset)
{
    card::Mpu401 card;
    pc::attach(&card);
    Host host;
    EXPECT_EQ(inportb(0x331), 0xBF);
    EXPECT_EQ(inportb(0x332), 0xFF);  // not the card's

    outportb(0x331, 0xFF);
    EXPECT_EQ(inportb(0x331), 0x7F);  // the acknowledge waits, and the reset keeps it busy
    EXPECT_EQ(inportb(0x330), 0xFE);
    EXPECT_EQ(inportb(0x331) & 0x40, 0x40);
    EXPECT_TRUE(host.wait_ready());
    EXPECT_LE(pc::now_us(), 3000u);  // a few milliseconds
    EXPECT_EQ(inportb(0x331), 0xBF);

    outportb(0x331, 0x8C);
    EXPECT_EQ(inportb(0x331), 0x7F);  // busy a moment after any write
    EXPECT_EQ(inportb(0x330), 0xFE);
    pc::advance(card::Mpu401::write_busy_us);
    EXPECT_EQ(inportb(0x331), 0xBF);
}

TEST_F(CardBus, VersionAndRevision)
{
    card::Mpu401 card;
    pc::attach(&card);
    Host host;
    EXPECT_EQ(host.ask(0xAC), (Bytes{0xFE, 0x15}));
    EXPECT_EQ(host.ask(0xAD), (Bytes{0xFE, 0x01}));
    EXPECT_EQ(host.ask(0x8E), Bytes{0xFE});  // any other command: just the acknowledge
}

TEST_F(CardBus, ResetEmptiesTheQueueAndRestoresDefaults)
{
    card::Mpu401 card;
    pc::attach(&card);
    Host host;
    host.ask(0xC4);
    host.ask(0xE0, 0x42);
    EXPECT_EQ(card.timebase(), 96);
    EXPECT_EQ(card.tempo(), 66);
    host.command(0xAC);  // answer left unread
    host.command(0xFF);
    EXPECT_EQ(host.bytes_until(pc::now_us() + 5000), Bytes{0xFE});
    EXPECT_EQ(card.timebase(), 120);
    EXPECT_EQ(card.tempo(), 100);
}

TEST_F(CardBus, UartResetAcknowledgeIsASetting)
{
    for (bool acked : {false, true}) {
        pc::reset();
        pc::use_virtual_clock();
        card::Mpu401::Settings s;
        s.uart_reset_acknowledged = acked;
        card::Mpu401 card(s);
        pc::attach(&card);
        Host host;
        EXPECT_EQ(host.ask(0x3F), Bytes{0xFE});
        EXPECT_EQ(card.mode(), card::Mpu401::Mode::uart);
        EXPECT_EQ(host.ask(0xAC), Bytes{}) << "UART mode knows only the reset";
        EXPECT_EQ(host.ask(0xFF), acked ? Bytes{0xFE} : Bytes{}) << acked;
        EXPECT_EQ(card.mode(), card::Mpu401::Mode::intelligent);
        EXPECT_EQ(host.ask(0xAC), (Bytes{0xFE, 0x15}));
    }
}

TEST_F(CardBus, UartPassesBytesBothWaysAtWireSpeed)
{
    card::Mpu401 card;
    Cable cable;
    card.connect(&cable);
    pc::attach(&card);
    Host host;
    host.ask(0x3F);

    // Out: each byte finishes 320 us after the one before, however fast the host writes.
    uint64_t t0 = pc::now_us();
    const Bytes msg = {0xF0, 0x41, 0x10, 0x16, 0x11, 0xF7};
    for (uint8_t b : msg)
        host.put(b);
    pc::advance(10'000);
    ASSERT_EQ(cable.bytes(), msg);
    for (size_t i = 0; i < msg.size(); ++i) {
        EXPECT_GE(cable.got[i].t_us, t0 + (i + 1) * 320) << i;
        if (i) {
            EXPECT_GE(cable.got[i].t_us - cable.got[i - 1].t_us, 320u) << i;
        }
    }

    // In: bytes the far end has ready at once still come 320 us apart, raw, real time too.
    uint64_t t1 = pc::now_us() + 1000;
    for (uint8_t b : {0xF0, 0x43, 0xF8, 0x00, 0xF7})
        cable.plan.push_back({b, t1});
    std::vector<Timed> in = host.read_until(t1 + 10'000);
    ASSERT_EQ(in.size(), 5u);
    const Bytes want = {0xF0, 0x43, 0xF8, 0x00, 0xF7};
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(in[i].byte, want[i]);
        EXPECT_EQ(in[i].t_us, t1 + i * 320) << i;
    }
}

TEST_F(CardBus, UncabledCardStillAnswers)
{
    card::Mpu401 card;
    card.connect(nullptr);
    pc::attach(&card);
    Host host;
    host.ask(0x3F);
    host.put(0x90);
    pc::advance(1000);
    EXPECT_EQ(host.ask(0xFF), Bytes{});
    EXPECT_EQ(host.ask(0xAC), (Bytes{0xFE, 0x15}));
}

std::vector<uint8_t> taken_by_handler;

void card_handler()
{
    if ((inportb(0x331) & 0x80) == 0)
        taken_by_handler.push_back(inportb(0x330));
    outportb(0x20, 0x20);
}

// The reset's acknowledge shows in the request register on the card's line, and only there.
TEST_F(CardBus, LineSettingShowsInTheRequestRegister)
{
    for (int line : {2, 3, 5, 7, 4, 6}) {
        pc::reset();
        pc::use_virtual_clock();
        card::Mpu401::Settings s;
        s.irq_line = line;
        card::Mpu401 card(s);
        pc::attach(&card);
        disable();
        outportb(0x21, inportb(0x21) & 0x53);
        outportb(0x331, 0xFF);
        pc::advance(5000);
        outportb(0x20, 0x0A);
        EXPECT_EQ(inportb(0x20), 1u << line) << line;
        inportb(0x330);
        EXPECT_EQ(inportb(0x20), 0) << line;  // the line fell before it was taken
        enable();
    }
}

TEST_F(CardBus, OneInterruptForEachQueuedByte)
{
    card::Mpu401::Settings s;
    s.irq_line = 5;
    card::Mpu401 card(s);
    pc::attach(&card);
    taken_by_handler.clear();
    setvect(5 + 8, card_handler);
    disable();
    outportb(0x21, 0xDC);
    outportb(0x331, 0xAC);  // acknowledge and version wait together
    pc::advance(100);
    EXPECT_TRUE(taken_by_handler.empty());
    enable();
    // One byte per interrupt: the second only arrives because reading the first made a new edge.
    EXPECT_EQ(taken_by_handler, (Bytes{0xFE, 0x15}));
    EXPECT_EQ(inportb(0x331), 0xBF);
}

}  // namespace

namespace {

// Received MIDI bytes wait for the host in a small FIFO: a host that does not read for a while
// keeps the oldest ones and loses, counted, what came once it was full. One that reads as the
// bytes come loses nothing.
TEST_F(CardBus, UartFifoKeepsTheOldestBytesAndCountsTheLostOnes)
{
    struct Case {
        const char* what;
        size_t fifo;
        size_t sent;
    };
    const Case cases[] = {{"the shipped depth", 16, 40},
                          {"a deeper setting", 32, 40},
                          {"fewer than it holds", 16, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::reset();
        pc::use_virtual_clock();
        card::Mpu401Settings s;
        s.uart_in_fifo = c.fifo;
        card::Mpu401 card(s);
        Cable cable;
        card.connect(&cable);
        pc::attach(&card);
        Host host;
        host.ask(0x3F);
        uint64_t t0 = pc::now_us() + 1000;
        for (size_t i = 0; i < c.sent; ++i)
            cable.plan.push_back({static_cast<uint8_t>(i), t0});
        pc::advance(1000 + c.sent * card::Mpu401::byte_us + 1000);  // nobody reads meanwhile

        size_t kept = std::min(c.fifo, c.sent);
        EXPECT_EQ(card.bytes_waiting(), kept);
        EXPECT_EQ(card.lost_midi_in(), c.sent - kept);
        Bytes want;
        for (size_t i = 0; i < kept; ++i)
            want.push_back(static_cast<uint8_t>(i));
        EXPECT_EQ(host.bytes_until(pc::now_us() + 1000), want);

        // Read as they come, 40 more arrive whole.
        uint64_t t1 = pc::now_us() + 1000;
        for (int i = 0; i < 40; ++i)
            cable.plan.push_back({0x55, t1});
        EXPECT_EQ(host.bytes_until(t1 + 40 * card::Mpu401::byte_us + 1000), Bytes(40, 0x55));
        EXPECT_EQ(card.lost_midi_in(), c.sent - kept);
    }
}

}  // namespace
