/*
 * Checks how the kit takes keyboard and mouse input from the headless backend. Keys and clicks are
 * queued as a script and then taken through the vKey calls, which turn a click into a key code by
 * calling the function of the zone it hits. The idle and zone routines are plain functions, so
 * they record their calls in vectors shared by the tests, which a test clears before use. Where a
 * read has to wait, a hook on the backend plays the user.
 */
#include <vector>

#include "kit_fixture.h"

using KeysTest = KitTest;

namespace {
std::vector<int> idle_timeouts;
void record_idle(int fd, int timeout_ms)
{
    EXPECT_EQ(fd, -1);
    idle_timeouts.push_back(timeout_ms);
}
}  // namespace

TEST_F(KeysTest, CheckReportsWithoutTakingAndReadTakes)
{
    EXPECT_EQ(vKeyCheck(), 0);
    hb.push_keys({'a', key::f1});
    EXPECT_EQ(vKeyCheck(), 'a');
    EXPECT_EQ(vKeyCheck(), 'a');
    EXPECT_EQ(vKeyRead(), 'a');
    EXPECT_EQ(vKeyRead(), key::f1);
    EXPECT_EQ(vKeyCheck(), 0);
}

TEST_F(KeysTest, FlushDiscardsEverythingWaiting)
{
    hb.push_text("abc");
    // Looking first makes sure that the flush also drops a key already seen by a check.
    EXPECT_EQ(vKeyCheck(), 'a');
    vKeyFlush();
    EXPECT_EQ(vKeyCheck(), 0);
    EXPECT_EQ(hb.pending(), 0u);
}

TEST_F(KeysTest, AnEmptyScriptEndsABlockingRead)
{
    EXPECT_THROW(vKeyRead(), ui::script_exhausted);
    int calls = 0;
    hb.set_on_idle([&] { ++calls; });
    // With a hook set, the read gives up only after at least 100000 empty looks, which leaves a
    // hook time to supply a key late.
    EXPECT_THROW(vKeyRead(), ui::script_exhausted);
    EXPECT_GE(calls, 100000);
}

TEST_F(KeysTest, TheIdleHookCanFeedAWaitingRead)
{
    int calls = 0;
    hb.set_on_idle([&] {
        if (++calls == 500)
            hb.push_key(key::esc);
    });
    EXPECT_EQ(vKeyRead(), key::esc);
}

TEST_F(KeysTest, WaitsGoThroughTheIdleRoutineAndShowTheScreenFirst)
{
    idle_timeouts.clear();
    vSetIdle(record_idle);
    vPut(0, 0, 0x07, "%s", "shown");
    EXPECT_EQ(vKeyCheck(), 0);
    ASSERT_EQ(idle_timeouts.size(), 1u);
    EXPECT_GT(idle_timeouts[0], 0);
    EXPECT_LE(idle_timeouts[0], 50);
    EXPECT_EQ(hb.line(0).substr(0, 5), "shown");
    vSetIdle(nullptr);
}

namespace {
std::vector<int> zone_calls;
int zone_answer(int id)
{
    zone_calls.push_back(id);
    // The -2 reaches the reader as 254, its low byte (256 - 2), while 1001 and 1002 arrive
    // unchanged.
    return id == 3 ? -2 : 1000 + id;
}
}  // namespace

TEST_F(KeysTest, TheZoneAddedLastAnswersAClick)
{
    zone_calls.clear();
    vMouseAddZone(5, 10, 5, 19, 1, zone_answer);
    vMouseAddZone(5, 15, 6, 25, 2, zone_answer);
    vMouseAddZone(9, 0, 9, 5, 3, zone_answer);
    // Column 12 lies in zone 1 only; column 15 lies in zones 1 and 2, and 2 was added later. Row
    // 6, column 25 is the last cell of zone 2, so the bounds are inclusive.
    struct Case {
        int row, col, key;
    } cases[] = {{5, 12, 1001}, {5, 15, 1002}, {6, 25, 1002}, {9, 0, 254}};
    for (const Case& c : cases) {
        hb.push_click(c.row, c.col);
        EXPECT_EQ(vKeyRead(), c.key) << c.row << "," << c.col;
    }
    EXPECT_EQ(zone_calls, (std::vector<int>{1, 2, 2, 3}));

    // Outside every zone nothing happens; the right button is Esc.
    hb.push_click(0, 0);
    hb.push_click(5, 12, true);
    EXPECT_EQ(vKeyRead(), key::esc);
    EXPECT_EQ(zone_calls.size(), 4u);
}

TEST_F(KeysTest, ClearDropsOnlyZonesFullyInside)
{
    zone_calls.clear();
    vMouseAddZone(2, 2, 2, 8, 1, zone_answer);
    vMouseAddZone(2, 10, 2, 30, 2, zone_answer);
    // Zone 1 ends at column 8 and is dropped. Zone 2 runs on to column 30, past the cleared 20,
    // and stays whole, so the click at column 25 still answers.
    vMouseClearZone(0, 0, 24, 20);
    hb.push_click(2, 5);
    hb.push_click(2, 25);
    EXPECT_EQ(vKeyRead(), 1002);
    EXPECT_EQ(vKeyCheck(), 0);
    vMouseClearZone(0, 0, 24, 79);
    hb.push_click(2, 25);
    EXPECT_EQ(vKeyCheck(), 0);
}

TEST_F(KeysTest, SuspendAndKeyWithoutEcho)
{
    vSuspend();
    EXPECT_TRUE(hb.suspended());
    hb.push_key('y');
    EXPECT_EQ(vKeyNoEcho(), 'y');
    vResume();
    EXPECT_FALSE(hb.suspended());
}

TEST(AltKeys, LettersGiveMinusTheirScanCode)
{
    EXPECT_EQ(key::alt_of('h'), key::alt_h);
    EXPECT_EQ(key::alt_of('Q'), key::alt_q);
    EXPECT_EQ(key::alt_of('x'), key::alt_x);
    EXPECT_EQ(key::alt_of('m'), key::alt_m);
    EXPECT_EQ(key::alt_of('1'), 0);
}
