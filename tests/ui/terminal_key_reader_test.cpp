// The one timer that decides what the terminal's bytes are, on a clock the test sets: a lone
// Esc is the Esc key once the escape delay has passed with nothing after it, and not before;
// what comes within it makes one key with the Esc; the start of a longer sequence waits the
// split window from its first byte.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/terminal_key_reader.h"

namespace {

using ui::KeyReader;
using namespace std::chrono_literals;

struct Step {
    int at_ms;  // when the bytes come (none: the reader only looks again)
    std::string bytes;
    std::vector<int> keys;  // every key decided by then
};

struct Case {
    const char* what;
    std::vector<Step> steps;
};

TEST(KeyReader, OneTimerDecidesWhatAnEscIs)
{
    const int esc = key::esc;
    // clang-format off
    const Case cases[] = {
        {"a lone Esc is Esc once the delay is over", {
            {0, "\x1b", {}}, {49, "", {}}, {50, "", {esc}}}},
        {"a key after the delay is a key of its own", {
            {0, "\x1b", {}}, {50, "", {esc}}, {60, "x", {esc, 'x'}}}},
        {"a letter within the delay is the letter with Alt", {
            {0, "\x1b", {}}, {40, "x", {key::alt_x}}}},
        {"a late letter read before the look is still Alt", {
            {0, "\x1b", {}}, {90, "x", {key::alt_x}}}},
        {"a sequence's start within the delay waits for its rest", {
            {0, "\x1b", {}}, {30, "[", {}}, {200, "A", {key::up}}}},
        {"the split window counts from the first byte", {
            {0, "\x1b[1", {}}, {299, "", {}}, {300, "", {}}, {310, "8~", {'8', '~'}}}},
        {"a split key whole within the window", {
            {0, "a\x1b[1", {'a'}}, {150, "8~", {'a', key::f7}}}},
        {"Esc O waits the delay: Alt-O", {
            {0, "\x1bO", {}}, {49, "", {}}, {50, "", {key::alt_o}}}},
        {"Esc O and its final within the delay: F1", {
            {0, "\x1bO", {}}, {20, "P", {key::f1}}}},
        {"Esc then a whole key: both", {
            {0, "\x1b", {}}, {10, "\x1b[18~", {esc, key::f7}}}},
        {"a whole burst is decided at once", {
            {0, "\x1b[21;2~x", {key::shift_f10, 'x'}}}},
        {"a UTF-8 character split", {
            {0, "\xc3", {}}, {100, "\xa9", {0x82}}}},
        {"a second Esc starts its own delay", {
            {0, "\x1b", {}}, {50, "", {esc}}, {70, "\x1b", {esc}}, {110, "", {esc}},
            {120, "", {esc, esc}}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        KeyReader reader;
        const KeyReader::Clock::time_point t0{};
        std::vector<int> keys;
        for (const Step& s : c.steps) {
            std::vector<ui::InputEvent> events;
            reader.take(s.bytes, t0 + std::chrono::milliseconds(s.at_ms), events);
            for (const ui::InputEvent& e : events)
                keys.push_back(e.key);
            EXPECT_EQ(keys, s.keys) << c.what << ", at " << s.at_ms << " ms";
        }
    }
}

// When the backend must look again without input: the escape delay after a lone Esc, the
// split window after a longer start, nothing when nothing is held.
TEST(KeyReader, TheDeadlineIsTheTimerOfWhatIsHeld)
{
    const KeyReader::Clock::time_point t0{};
    std::vector<ui::InputEvent> events;
    KeyReader reader;
    reader.take("ab", t0, events);
    EXPECT_FALSE(reader.holding());
    reader.take("\x1b", t0 + 10ms, events);
    ASSERT_TRUE(reader.holding());
    EXPECT_EQ(reader.deadline(), t0 + 10ms + KeyReader::escape_delay);
    reader.take("[", t0 + 20ms, events);
    ASSERT_TRUE(reader.holding());
    EXPECT_EQ(reader.deadline(), t0 + 10ms + KeyReader::split_window);
    reader.take("A", t0 + 30ms, events);
    EXPECT_FALSE(reader.holding());
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back().key, key::up);
    EXPECT_EQ(KeyReader::escape_delay, 50ms);
    EXPECT_LT(KeyReader::escape_delay, KeyReader::split_window);
}

}  // namespace
