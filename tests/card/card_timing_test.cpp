// The card in intelligent mode: playing a track on its tick grid, recording a performance into
// its stream, clock-to-host messages, MIDI thru and the metronome.
#include "card/mpu401.h"
#include "tests/card/card_host.h"

#include <gtest/gtest.h>

using card_test::Cable;
using card_test::Host;
using card_test::tick_at;
using card_test::Timed;
using Bytes = std::vector<uint8_t>;

namespace {

class CardTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::reset();
        pc::use_virtual_clock();
    }
    void start(const card::Mpu401::Settings& s = {})
    {
        card_ = std::make_unique<card::Mpu401>(s);
        card_->connect(&cable);
        pc::attach(card_.get());
        host.ask(0xFF);
        host.ask(0xC4);        // timebase 96
        host.ask(0xE0, 0x42);  // tempo 66
    }
    void TearDown() override { pc::reset(); }

    std::unique_ptr<card::Mpu401> card_;
    Cable cable;
    Host host;
};

TEST_F(CardTiming, TrackPlaysOnTheTickGridWithRunningStatus)
{
    start();
    // Events as the host feeds them, one per request: timing byte first.
    const std::vector<Bytes> track = {
        {0, 0x90, 0x3C, 0x64},
        {48, 0x3C, 0x00},  // running status: a note-off by velocity 0
        {48, 0xC0, 0x05},
        {0xF8},  // 240 ticks of nothing
        {10, 0x90, 0x3E, 0x50},
        {20, 0xF9},  // measure end: nothing goes out
        {30, 0xFC},  // the track's end
    };
    host.ask(0xEC, 0x01);
    host.ask(0xB8);
    host.command(0x0A);
    uint64_t t0 = pc::now_us();

    size_t next = 0;
    int requests = 0, all_end = 0;
    Bytes other;
    while (pc::now_us() < t0 + 5'000'000) {
        auto b = host.get(t0 + 5'000'000);
        if (!b)
            break;
        if (*b == 0xF0) {
            ++requests;
            ASSERT_LT(next, track.size());
            for (uint8_t x : track[next++])
                host.put(x);
        } else if (*b == 0xFC) {
            ++all_end;
        } else {
            other.push_back(*b);
        }
    }
    EXPECT_EQ(requests, 7);
    EXPECT_EQ(all_end, 1);
    EXPECT_EQ(other, Bytes{0xFE});  // the start's acknowledge, nothing else
    const Bytes out = {0xFA, 0x90, 0x3C, 0x64, 0x90, 0x3C, 0x00, 0xC0, 0x05, 0x90, 0x3E, 0x50};
    ASSERT_EQ(cable.bytes(), out);
    // Each message starts on the wire at its tick and its first byte lands one byte later.
    EXPECT_EQ(cable.got[4].t_us, tick_at(t0, 48) + 320);
    EXPECT_EQ(cable.got[7].t_us, tick_at(t0, 96) + 320);
    EXPECT_EQ(cable.got[9].t_us, tick_at(t0, 96 + 240 + 10) + 320);
    EXPECT_LT(cable.got[1].t_us, t0 + 1000);  // tick 0: as soon as the host has answered

    // Stopping ends the note still sounding after MIDI Stop.
    cable.got.clear();
    EXPECT_EQ(host.ask(0x05), Bytes{0xFE});
    pc::advance(5000);
    EXPECT_EQ(cable.bytes(), (Bytes{0xFC, 0x80, 0x3E, 0x40}));
    EXPECT_FALSE(card_->playing());
}

TEST_F(CardTiming, RequestsOneAtATimeInTrackOrder)
{
    start();
    host.ask(0xEC, 0x05);  // tracks 1 and 3
    host.ask(0xB8);
    host.command(0x0A);
    EXPECT_EQ(host.bytes_until(pc::now_us() + 2000), (Bytes{0xFE, 0xF0}));
    host.put(0x00);
    host.put(0xFC);
    EXPECT_EQ(host.bytes_until(pc::now_us() + 2000), Bytes{0xF2});
    host.put(0x05);
    host.put(0xFC);
    EXPECT_EQ(host.bytes_until(tick_at(0, 100) + pc::now_us()), Bytes{0xFC});
}

struct RecordCase {
    const char* name;
    bool full_status;
    bool bender;
    Bytes want;
};

TEST_F(CardTiming, PerformanceIsRecordedIntoTheStream)
{
    const RecordCase cases[] = {
        {"running status",
         false,
         true,
         {10, 0x90, 0x3C, 0x64, 30, 0x3C, 0x00, 5, 0xB0, 0x07, 0x64, 0xF8, 0xF8, 15, 0x90, 0x40,
          0x70, 0x00, 0xFC}},
        {"full status", true, true, {10,   0x90, 0x3C, 0x64, 30, 0x90, 0x3C, 0x00, 5,    0xB0,
                                     0x07, 0x64, 0xF8, 0xF8, 15, 0x90, 0x40, 0x70, 0x00, 0xFC}},
        {"no bender",
         false,
         false,
         {10, 0x90, 0x3C, 0x64, 30, 0x3C, 0x00, 0xF8, 0xF8, 20, 0x40, 0x70, 0x00, 0xFC}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        pc::reset();
        pc::use_virtual_clock();
        cable = Cable{};
        card::Mpu401::Settings s;
        s.record_full_status = c.full_status;
        start(s);
        host.ask(0x8C);  // no measure-end marks
        if (c.bender)
            host.ask(0x87);
        host.command(0x22);
        uint64_t t0 = pc::now_us();
        ASSERT_EQ(host.bytes_until(t0 + 100), Bytes{0xFE});

        // Each message is complete a little after its tick; the wire carries running status too.
        cable.send_at(tick_at(t0, 10) + 2000, {0x90, 0x3C, 0x64});
        cable.send_at(tick_at(t0, 40) + 1000, {0x3C, 0x00});
        cable.send_at(tick_at(t0, 45) + 3000, {0xB0, 0x07, 0x64});
        cable.send_at(tick_at(t0, 45) + 6000,
                      {0xF8, 0xFE});  // clock and active sensing: never recorded
        cable.send_at(tick_at(t0, 45 + 480 + 15) + 500, {0x90, 0x40, 0x70});
        uint64_t stop = tick_at(t0, 45 + 480 + 15) + 5000;
        Bytes got = host.bytes_until(stop);
        host.command(0x11);
        Bytes tail = host.bytes_until(pc::now_us() + 1000);
        ASSERT_FALSE(tail.empty());
        EXPECT_EQ(tail.front(), 0xFE);
        got.insert(got.end(), tail.begin() + 1, tail.end());
        EXPECT_EQ(got, c.want);
        pc::advance(10'000);
        ASSERT_GE(cable.got.size(), 1u);
        EXPECT_EQ(cable.got.front().byte, 0xFA);  // recording starts with MIDI Start
        EXPECT_EQ(cable.got.back().byte, 0xFC);   // and stops with MIDI Stop
        EXPECT_FALSE(card_->recording());
    }
}

// 0xB9 clears the play map: the notes that playing left on are ended at once, and stopping
// later has none left to end.
TEST_F(CardTiming, ClearPlayMapEndsTheNotesLeftOn)
{
    start();
    host.ask(0xEC, 0x01);
    host.ask(0xB8);
    host.command(0x0A);
    uint64_t t0 = pc::now_us();
    ASSERT_EQ(host.get(t0 + 1000), 0xFE);
    ASSERT_EQ(host.get(t0 + 1000), 0xF0);
    for (uint8_t x : {0, 0x90, 0x3C, 0x64})
        host.put(x);
    ASSERT_EQ(host.get(t0 + 1000), 0xF0);  // the next event is asked for, and not given
    pc::advance(5000);
    ASSERT_EQ(cable.bytes(), (Bytes{0xFA, 0x90, 0x3C, 0x64}));

    cable.got.clear();
    EXPECT_EQ(host.ask(0xB9), Bytes{0xFE});
    pc::advance(5000);
    EXPECT_EQ(cable.bytes(), (Bytes{0x80, 0x3C, 0x40}));
    EXPECT_TRUE(card_->playing());

    cable.got.clear();
    EXPECT_EQ(host.ask(0x05), Bytes{0xFE});
    pc::advance(5000);
    EXPECT_EQ(cable.bytes(), Bytes{0xFC});
}

// 0xBA clears the record counter: the next event's timing byte counts from the clear.
TEST_F(CardTiming, ClearRecordCounterRestartsTheTiming)
{
    start();
    host.ask(0x8C);  // no measure-end marks
    host.command(0x22);
    uint64_t t0 = pc::now_us();
    ASSERT_EQ(host.bytes_until(t0 + 100), Bytes{0xFE});
    ASSERT_EQ(host.bytes_until(tick_at(t0, 100) + 2000), Bytes{});
    host.command(0xBA);
    uint64_t t1 = pc::now_us();
    ASSERT_EQ(host.bytes_until(t1 + 100), Bytes{0xFE});
    // The ticks go on on the card's own grid, so the clear lands within the tick it came in.
    cable.send_at(tick_at(t0, 100 + 1 + 20) + 2000, {0x90, 0x3C, 0x64});
    Bytes got = host.bytes_until(tick_at(t0, 100 + 1 + 20) + 5000);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_NEAR(got[0], 20, 1);
    EXPECT_EQ(got[1], 0x90);
}

TEST_F(CardTiming, IdleRecordingOverflowsAndMarksMeasures)
{
    start();
    host.ask(0xE4, 0x18);  // beat = 24 MIDI clocks = 96 ticks
    host.ask(0xE6, 0x04);  // 4 beats: a measure of 384 ticks
    host.ask(0x8D);
    host.command(0x22);
    uint64_t t0 = pc::now_us();
    Bytes got = host.bytes_until(tick_at(t0, 500) + 100);
    host.command(0x11);
    Bytes tail = host.bytes_until(pc::now_us() + 1000);
    got.insert(got.end(), tail.begin(), tail.end());
    EXPECT_EQ(got, (Bytes{0xFE, 0xF8, 144, 0xF9, 0xFE, 116, 0xFC}));
}

// A tick that changes only the card's counts is no event: a host waiting on an idle recording
// or a sparse clock wakes for what the card does, not 104 times a second, and still sees each
// byte on its own tick.
int waits = 0;
void count_wait() { ++waits; }

TEST_F(CardTiming, SilentTicksWakeNobody)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> setup;  // commands, each 0xE0-0xEF one followed by its value
        uint8_t start;
        uint32_t first_busy_tick;
        int busy_ticks;  // up to tick 480
    };
    const std::vector<Case> cases = {
        {"idle recording: the overflow first", {0xE4, 0x18, 0xE6, 0x04}, 0x22, 240, 2},
        {"idle recording: a short measure first", {0xE4, 0x18, 0xE6, 0x01}, 0x22, 96, 5},
        {"clock to host every 16 ticks", {0xE7, 0x40}, 0x95, 16, 30},
        {"metronome on every beat", {0xE4, 0x06, 0x83, 0x85}, 0x22, 24, 22},
    };
    for (const Case& c : cases) {
        pc::reset();
        pc::use_virtual_clock();
        cable = Cable{};
        start();
        for (size_t i = 0; i < c.setup.size(); ++i) {
            if ((c.setup[i] & 0xF0) == 0xE0) {
                host.ask(c.setup[i], c.setup[i + 1]);
                ++i;
            } else {
                host.ask(c.setup[i]);
            }
        }
        host.command(c.start);
        uint64_t t0 = pc::now_us();
        host.bytes_until(t0 + 5000);  // the acknowledge, within the first tick
        EXPECT_EQ(card_->next_event_us(), tick_at(t0, c.first_busy_tick)) << c.what;

        waits = 0;
        pc::set_wait_hook(count_wait);
        std::vector<Timed> got = host.read_until(tick_at(t0, 480) + 100);
        pc::set_wait_hook(nullptr);
        EXPECT_LE(waits, c.busy_ticks + 2) << c.what;
        ASSERT_FALSE(got.empty()) << c.what;
        for (const Timed& x : got) {
            // Each byte is seen on a tick of the card's grid.
            uint64_t n = (x.t_us - t0) * 66ull * 96ull * 64ull / 3'840'000'000ull;
            EXPECT_TRUE(x.t_us == tick_at(t0, n) || x.t_us == tick_at(t0, n + 1))
                << c.what << " at " << x.t_us;
        }
    }
}

TEST_F(CardTiming, ChannelMaskAndSystemMessagesToHost)
{
    start();
    host.ask(0x8C);
    host.ask(0xEE, 0xFE);  // channel 1 not accepted
    host.ask(0x37);        // exclusive to host
    host.ask(0x39);        // real time to host
    host.command(0x22);
    uint64_t t0 = pc::now_us();
    host.bytes_until(t0 + 100);
    cable.send_at(tick_at(t0, 3) + 1000, {0x90, 0x3C, 0x64});
    cable.send_at(tick_at(t0, 5) + 1000, {0x91, 0x3C, 0x64});
    cable.send_at(tick_at(t0, 8) + 2000, {0xF0, 0x7E, 0x01, 0xF7});
    cable.send_at(tick_at(t0, 9) + 2000, {0xFB, 0xF8});
    EXPECT_EQ(host.bytes_until(tick_at(t0, 20)),
              (Bytes{5, 0x91, 0x3C, 0x64, 0xFF, 0xF0, 0x7E, 0x01, 0xF7, 0xFF, 0xFB}));
}

TEST_F(CardTiming, ClockToHostEveryIntervalWhetherPlayingOrNot)
{
    start();
    host.ask(0xE7, 0x10);  // one every 4 ticks
    host.command(0x95);
    uint64_t t0 = pc::now_us();
    std::vector<Timed> got = host.read_until(tick_at(t0, 21));
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].byte, 0xFE);
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_EQ(got[i].byte, 0xFD);
        EXPECT_EQ(got[i].t_us, tick_at(t0, 4 * i)) << i;
    }

    // A MIDI Start puts the phase back: the next message is 4 ticks after it.
    pc::advance(2000);
    host.command(0x0A);
    uint64_t t1 = pc::now_us();
    got = host.read_until(tick_at(t1, 4));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].byte, 0xFD);
    EXPECT_EQ(got[1].t_us, tick_at(t1, 4));

    // A host that does not read finds every message waiting, none merged.
    pc::advance(tick_at(0, 41));
    EXPECT_EQ(host.bytes_until(pc::now_us()), Bytes(10, 0xFD));

    host.ask(0x94);
    pc::advance(tick_at(0, 40));
    EXPECT_EQ(host.bytes_until(pc::now_us()), Bytes{});
}

TEST_F(CardTiming, ThruCopiesChannelMessagesUntilTurnedOff)
{
    start();
    uint64_t t0 = pc::now_us();
    cable.send_at(t0 + 2000, {0x90, 0x3C, 0x64});
    pc::advance(5000);
    EXPECT_EQ(cable.bytes(), (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(host.bytes_until(pc::now_us()), Bytes{});  // nothing recorded when not recording

    host.ask(0x88);
    cable.got.clear();
    cable.send_at(pc::now_us() + 2000, {0x80, 0x3C, 0x40});
    pc::advance(5000);
    EXPECT_EQ(cable.bytes(), Bytes{});

    host.ask(0x33);  // all thru off; thru on again for channel messages
    host.ask(0x89);
    cable.send_at(pc::now_us() + 2000, {0x80, 0x3C, 0x40});
    pc::advance(5000);
    EXPECT_EQ(cable.bytes(), (Bytes{0x80, 0x3C, 0x40}));
}

TEST_F(CardTiming, MetronomeClicksOnBeatsWithAccents)
{
    for (bool as_note : {false, true}) {
        pc::reset();
        pc::use_virtual_clock();
        cable = Cable{};
        card::Mpu401::Settings s;
        s.metronome_as_note = as_note;
        start(s);
        host.ask(0xE4, 0x18);
        host.ask(0xE6, 0x04);
        host.ask(0x85);
        host.command(0x22);
        uint64_t t0 = pc::now_us();
        pc::advance(tick_at(t0, 96 * 9) + 2000 - t0);
        EXPECT_EQ(card_->metronome_clicks(), 10) << as_note;  // the start and nine beats
        EXPECT_EQ(card_->accented_clicks(), 3);               // beats 0, 4 and 8
        size_t notes = 0;
        for (const Timed& x : cable.got)
            notes += x.byte == 0x99;
        EXPECT_EQ(notes, as_note ? 10u : 0u);
    }
}

}  // namespace
