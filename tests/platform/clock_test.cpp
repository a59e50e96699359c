// Clocks, the BIOS tick count and the platform's waits.
#include "platform/pc.h"
#include "platform/pc_internal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// A device that raises its line at planned times and drops it when its port is read.
class Alarm : public pc::Device {
public:
    std::vector<uint64_t> plan;      // ascending times of its events
    std::vector<uint64_t> serviced;  // times it was advanced to at an event
    size_t done = 0;
    int line = 3;

    bool owns(uint16_t port) const override { return port == 0x300; }
    uint8_t read(uint16_t) override
    {
        pc::pic_line(line, false);
        return static_cast<uint8_t>(done);
    }
    void write(uint16_t, uint8_t) override {}
    uint64_t next_event_us() const override
    {
        return done < plan.size() ? plan[done] : pc::forever;
    }
    void advance_to(uint64_t t) override
    {
        while (done < plan.size() && plan[done] <= t) {
            serviced.push_back(t);
            ++done;
            pc::pic_line(line, true);
        }
    }
};

std::vector<uint64_t> delivered_at;

void alarm_handler()
{
    delivered_at.push_back(pc::now_us());
    inportb(0x300);
    outportb(0x20, 0x20);
}

class Clock : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::reset();
        pc::use_virtual_clock();
        delivered_at.clear();
    }
    void TearDown() override { pc::reset(); }
};

TEST_F(Clock, VirtualTimeMovesOnlyWhenAskedTo)
{
    EXPECT_TRUE(pc::virtual_clock());
    EXPECT_EQ(pc::now_us(), 0u);
    pc::service();
    inportb(0x21);
    EXPECT_EQ(pc::now_us(), 0u);
    pc::advance(1500);
    EXPECT_EQ(pc::now_us(), 1500u);
}

TEST_F(Clock, BiosTicksAt18Point2Hertz)
{
    struct Case {
        uint64_t us;
        uint32_t ticks;
    };
    const Case cases[] = {
        {0, 0},          {54'945, 0},       {54'946, 1},
        {1'000'000, 18}, {10'000'000, 182}, {3'600'000'000, 65'520},
    };
    uint64_t at = 0;
    for (const Case& c : cases) {
        pc::advance(c.us - at);
        at = c.us;
        EXPECT_EQ(bios_ticks(), c.ticks) << c.us;
    }
}

TEST_F(Clock, TheTimeATickCountFallsDueIsTheFirstMicrosecondItShows)
{
    // From the start, from inside a tick, and from far on.
    for (uint64_t step : {uint64_t{0}, uint64_t{30'000}, uint64_t{7'777'777}}) {
        pc::advance(step);
        const uint64_t start = pc::now_us();
        uint32_t from = bios_ticks();
        uint64_t due = bios_ticks_due_us(from, 3);
        pc::advance(due - 1 - pc::now_us());
        EXPECT_EQ(bios_ticks() - from, 2u) << start;
        pc::advance(1);
        EXPECT_EQ(bios_ticks() - from, 3u) << start;
    }
}

TEST_F(Clock, VirtualWaitJumpsToTheNextDeviceEvent)
{
    Alarm alarm;
    alarm.plan = {1234, 5000};
    pc::attach(&alarm);
    setvect(11, alarm_handler);
    outportb(0x21, 0xF4);

    EXPECT_EQ(pc::wait_until(1'000'000), 1234u);
    EXPECT_EQ(delivered_at, std::vector<uint64_t>{1234});
    EXPECT_EQ(pc::wait_until(3000), 3000u);  // the deadline comes first
    EXPECT_EQ(pc::wait_until(pc::forever), 5000u);
    EXPECT_EQ(delivered_at, (std::vector<uint64_t>{1234, 5000}));
    // Nothing more will happen: a wait without a deadline returns at once.
    EXPECT_EQ(pc::wait_until(pc::forever), 5000u);
}

TEST_F(Clock, AdvanceServicesEveryEventOnTheWay)
{
    Alarm alarm;
    alarm.plan = {100, 200, 300, 5000};
    pc::attach(&alarm);
    setvect(11, alarm_handler);
    outportb(0x21, 0xF4);

    pc::advance(1000);
    EXPECT_EQ(pc::now_us(), 1000u);
    EXPECT_EQ(alarm.serviced, (std::vector<uint64_t>{100, 200, 300}));
    EXPECT_EQ(delivered_at, (std::vector<uint64_t>{100, 200, 300}));
}

// Busy for a while after each write, as the card is after a command: the end of the spell is
// an event in time that raises nothing and changes only what the status port reads.
class BusyDevice : public pc::Device {
public:
    uint64_t busy_until = 0;
    uint64_t now = 0;

    bool owns(uint16_t port) const override { return port == 0x301; }
    uint8_t read(uint16_t) override { return now < busy_until ? 1 : 0; }
    void write(uint16_t, uint8_t) override { busy_until = now + 10; }
    uint64_t next_event_us() const override { return busy_until > now ? busy_until : pc::forever; }
    void advance_to(uint64_t t) override { now = t; }
};

// A wait that begins after the spell the caller saw has ended, as a slow moment on the real
// clock makes it, returns at once so that the caller looks again; it used to sleep to its
// deadline, since no event was left to wake it.
TEST_F(Clock, AWaitBegunAfterTheEventItWaitsForReturnsAtOnce)
{
    BusyDevice card;
    pc::attach(&card);
    for (uint64_t late : {uint64_t{0}, uint64_t{9}, uint64_t{10}, uint64_t{500}}) {
        SCOPED_TRACE(late);
        outportb(0x301, 0);
        const uint64_t looked = pc::now_us();
        ASSERT_EQ(inportb(0x301), 1);  // busy: the caller will wait
        pc::clock::set_virtual_now(looked + late);
        uint64_t back = pc::wait_until(looked + 65'000);
        EXPECT_EQ(back, std::max(looked + late, looked + 10));
        EXPECT_EQ(inportb(0x301), 0);
    }
}

// The same for an interrupt that the wait's own catching up delivers: its handler may have
// left the caller what it waits for (a reply's last byte in the receive ring, when the caller
// had looked at the ring and not at a port), and nothing more may come to end the sleep.
TEST_F(Clock, AWaitThatDeliversAnInterruptReturnsAtOnce)
{
    Alarm alarm;
    alarm.plan = {100};
    pc::attach(&alarm);
    setvect(11, alarm_handler);
    outportb(0x21, 0xF4);
    pc::clock::set_virtual_now(150);
    EXPECT_EQ(pc::wait_until(65'000), 150u);
    EXPECT_EQ(delivered_at, std::vector<uint64_t>{150});
    EXPECT_EQ(pc::wait_until(65'000), 65'000u);  // nothing more to come: the deadline
}

TEST_F(Clock, MaskedOrDisabledEventsAreDeliveredLater)
{
    Alarm alarm;
    alarm.plan = {100};
    pc::attach(&alarm);
    setvect(11, alarm_handler);
    outportb(0x21, 0xF4);
    disable();
    pc::advance(400);
    EXPECT_TRUE(delivered_at.empty());
    enable();
    EXPECT_EQ(delivered_at, std::vector<uint64_t>{400});
}

TEST_F(Clock, IdleWithAndWithoutTimeout)
{
    pc::idle(-1, 0);
    EXPECT_EQ(pc::now_us(), 0u);
    pc::idle(-1, 7);
    EXPECT_EQ(pc::now_us(), 7000u);
    pc::idle(-1, -1);  // nothing to wait for
    EXPECT_EQ(pc::now_us(), 7000u);
}

TEST_F(Clock, DetachedDeviceIsNoLongerAdvanced)
{
    Alarm alarm;
    alarm.plan = {100};
    pc::attach(&alarm);
    pc::detach(&alarm);
    pc::advance(1000);
    EXPECT_TRUE(alarm.serviced.empty());
    EXPECT_EQ(inportb(0x300), 0xFF);
}

TEST_F(Clock, SwitchingClocksKeepsTimeGoingForward)
{
    pc::advance(2'000'000);
    pc::use_real_clock();
    EXPECT_GE(pc::now_us(), 2'000'000u);
    pc::use_virtual_clock();
    EXPECT_GE(pc::now_us(), 2'000'000u);
}

TEST(RealClock, ShortAndLongWaitsReturnAfterTheirDeadline)
{
    pc::reset();
    ASSERT_FALSE(pc::virtual_clock());
    for (uint64_t us : {50u, 900u, 3000u}) {
        uint64_t deadline = pc::now_us() + us;
        EXPECT_GE(pc::wait_until(deadline), deadline) << us;
    }
}

TEST(RealClock, WaitEndsWhenTheDescriptorIsReadable)
{
    pc::reset();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    uint64_t deadline = pc::now_us() + 60'000'000;
    EXPECT_LT(pc::wait_until(deadline, fds[0]), deadline);
    close(fds[0]);
    close(fds[1]);
}

TEST(RealClock, AlarmIsDeliveredAtItsTime)
{
    pc::reset();
    delivered_at.clear();
    Alarm alarm;
    uint64_t at = pc::now_us() + 700;
    alarm.plan = {at};
    pc::attach(&alarm);
    setvect(11, alarm_handler);
    outportb(0x21, 0xF4);
    while (delivered_at.empty() && pc::now_us() < at + 5'000'000)
        pc::wait_until(pc::now_us() + 1'000'000);
    ASSERT_EQ(delivered_at.size(), 1u);
    EXPECT_GE(delivered_at[0], at);
    pc::reset();
}

}  // namespace

// The program shows its screen where a wait is about to sleep: once a wait that sleeps, not
// for one whose deadline has passed already.
int hook_calls = 0;
void count_hook() { ++hook_calls; }

TEST_F(Clock, TheWaitHookRunsWhereAWaitSleeps)
{
    hook_calls = 0;
    pc::set_wait_hook(count_hook);
    pc::wait_until(pc::now_us() + 1000);
    EXPECT_EQ(hook_calls, 1);
    pc::wait_until(pc::now_us());
    pc::wait_until(0);
    EXPECT_EQ(hook_calls, 1);
    pc::idle(-1, 5);
    EXPECT_EQ(hook_calls, 2);
    pc::set_wait_hook(nullptr);
    pc::wait_until(pc::now_us() + 1000);
    EXPECT_EQ(hook_calls, 2);
}
