// Timed requests counted down by clock ticks, as the decoder runs clock_tic on each clock
// message of the card.
#include <gtest/gtest.h>

#include "mcc/mclk.h"
#include "platform/pc.h"

namespace {

struct Clock : ::testing::Test {
    void SetUp() override
    {
        pc::reset();
        for (int h = 0; h < trq_entries; ++h)
            end_trq(h);
        mclk_init(4);
    }
    void TearDown() override
    {
        for (int h = 0; h < trq_entries; ++h)
            end_trq(h);
    }
    static void tics(int n)
    {
        for (int i = 0; i < n; ++i)
            clock_tic();
    }
};

TEST_F(Clock, ZeroCountdownSetsTheFlagAtOnce)
{
    uint16_t w = 7;
    ASSERT_GE(set_trq(&w, 0), 0);
    EXPECT_EQ(w, 0xFF);
}

TEST_F(Clock, BeatOfNinetySixTicksRunsOutOnTheTwentyFourthMessage)
{
    uint16_t w = 7;
    int h = set_trq(&w, 96);
    ASSERT_GE(h, 0);
    EXPECT_EQ(w, 0);
    tics(23);
    EXPECT_EQ(w, 0);
    tics(1);
    EXPECT_EQ(w, 0xFF);
    // Re-armed as a recording's beat counter does, the next beat takes 24 more.
    clear_efw(&w);
    set_trq_time(h, 96);
    tics(23);
    EXPECT_EQ(w, 0);
    tics(1);
    EXPECT_EQ(w, 0xFF);
}

TEST_F(Clock, AnEntryLeftRunningGoesOnCountingPastZero)
{
    uint16_t w = 0;
    set_trq(&w, 8);
    tics(2);  // exactly 0
    EXPECT_EQ(w, 0xFF);
    clear_efw(&w);
    tics(1);  // 0 is not above the step: set again, and the count wraps to 65532
    EXPECT_EQ(w, 0xFF);
    clear_efw(&w);
    tics(16382);  // 65532 - 16382 * 4 = 4: not run out yet
    EXPECT_EQ(w, 0);
    tics(1);
    EXPECT_EQ(w, 0xFF);
}

TEST_F(Clock, ACountThatBorrowsWrapsAndStaysQuiet)
{
    uint16_t w = 0;
    set_trq(&w, 2);
    tics(1);  // 2 - 4 borrows: 65534
    EXPECT_EQ(w, 0xFF);
    clear_efw(&w);
    tics(16382);  // 65534 - 65528 = 6
    EXPECT_EQ(w, 0);
    tics(1);  // 6 - 4 = 2, still above 0 before the step was taken
    EXPECT_EQ(w, 0);
    tics(1);
    EXPECT_EQ(w, 0xFF);
}

TEST_F(Clock, AddingTimeToZeroOrBelowSetsTheFlag)
{
    struct Case {
        uint16_t start;
        int16_t add;
        bool set;
    };
    const Case cases[] = {{10, -10, true},
                          {10, -11, true},
                          {10, -9, false},
                          {0, 5, false},
                          {0x7FFF, 1, true}};  // 0x8000 reads as negative
    for (const Case& c : cases) {
        uint16_t w = 0;
        int h = set_trq(&w, 1000);
        set_trq_time(h, c.start);
        clear_efw(&w);
        add_trq_time(h, c.add);
        EXPECT_EQ(w, c.set ? 0xFF : 0) << c.start << " + " << c.add;
        end_trq(h);
    }
}

TEST_F(Clock, SeventeenthRequestIsRefusedAndLeavesItsWordAlone)
{
    uint16_t words[trq_entries] = {};
    for (int i = 0; i < trq_entries; ++i)
        EXPECT_EQ(set_trq(&words[i], 96), i);
    uint16_t extra = 0x1234;
    EXPECT_EQ(set_trq(&extra, 96), -1);
    EXPECT_EQ(extra, 0x1234);
    end_trq(5);
    EXPECT_EQ(set_trq(&extra, 96), 5);
}

TEST_F(Clock, ReadingTheClockRestartsIt)
{
    tics(3);
    EXPECT_EQ(midi_clock(), 12);
    EXPECT_EQ(midi_clock(), 0);
}

TEST_F(Clock, FreedEntriesAndBadHandlesAreLeftAlone)
{
    uint16_t w = 0;
    int h = set_trq(&w, 4);
    end_trq(h);
    tics(5);
    EXPECT_EQ(w, 0);
    set_trq_time(-1, 0);
    set_trq_time(trq_entries, 0);
    add_trq_time(99, -5);
    end_trq(-3);
    EXPECT_EQ(w, 0);
}

}  // namespace
