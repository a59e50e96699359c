// What the instrument plays on MIDI Start: a program change, notes with running status and a
// note off, a pitch bend, all notes off at the end, at a player's pace; MIDI Stop ends it.
#include <gtest/gtest.h>

#include "instrument_helpers.h"

namespace instrument_tests {
namespace {

using instrument::VirtualInstrument;

struct Heard {
    int program_changes = 0;
    int notes_on = 0;
    int notes_off = 0;  // note off or note on with velocity 0
    int bends = 0;
    int all_notes_off = 0;
    int status_bytes = 0;
    int sounding = 0;
};

// Reads a MIDI stream as a receiver does, running status included.
Heard listen(const std::vector<TimedByte>& stream)
{
    Heard h;
    uint8_t status = 0;
    std::vector<uint8_t> data;
    for (const TimedByte& tb : stream) {
        if (tb.byte >= 0x80) {
            status = tb.byte;
            data.clear();
            ++h.status_bytes;
            continue;
        }
        data.push_back(tb.byte);
        size_t need = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        if (data.size() < need)
            continue;
        switch (status & 0xF0) {
        case 0xC0: ++h.program_changes; break;
        case 0xE0: ++h.bends; break;
        case 0x80:
            ++h.notes_off;
            --h.sounding;
            break;
        case 0x90:
            if (data[1] == 0) {
                ++h.notes_off;
                --h.sounding;
            } else {
                ++h.notes_on;
                ++h.sounding;
            }
            break;
        case 0xB0:
            if (data[0] == 0x7B)
                ++h.all_notes_off;
            break;
        }
        data.clear();
    }
    return h;
}

TEST(Phrase, PlaysOnMidiStart)
{
    TempDir dir;
    VirtualInstrument inst(dir.path());
    uint64_t t = 5000;
    EXPECT_EQ(inst.next_byte_us(), UINT64_MAX);
    inst.deliver(0xFA, t);
    std::vector<TimedByte> stream = take_timed(inst, t, 10000000);
    ASSERT_FALSE(stream.empty());
    Heard h = listen(stream);
    EXPECT_EQ(h.program_changes, 1);
    EXPECT_GE(h.notes_on, 6);
    EXPECT_EQ(h.notes_off, h.notes_on);
    EXPECT_EQ(h.sounding, 0);
    EXPECT_GE(h.bends, 2);
    EXPECT_EQ(h.all_notes_off, 1);
    // Running status: far fewer status bytes than messages.
    EXPECT_LT(h.status_bytes, h.program_changes + h.notes_on + h.notes_off + h.bends);
    EXPECT_EQ(stream.front().byte, 0xC0);
    for (size_t i = 1; i < stream.size(); ++i)
        EXPECT_GT(stream[i].t_us, stream[i - 1].t_us);
    uint64_t length = stream.back().t_us - stream.front().t_us;
    EXPECT_GT(length, 1500000u);
    EXPECT_LT(length, 3000000u);
    EXPECT_EQ(inst.phrases_started(), 1);
}

TEST(Phrase, StopEndsItWithAllNotesOff)
{
    TempDir dir;
    VirtualInstrument inst(dir.path());
    uint64_t t = 0;
    inst.deliver(0xFA, t);
    std::vector<TimedByte> begun = take_timed(inst, t, 600000);
    inst.deliver(0xFC, 600000);
    t = 600000;
    std::vector<TimedByte> rest = take_timed(inst, t, 10000000);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].byte, 0xB0);
    EXPECT_EQ(rest[1].byte, 0x7B);
    EXPECT_EQ(rest[2].byte, 0x00);
    EXPECT_GT(listen(begun).notes_on, 0);
    // A stop with nothing playing sends nothing.
    inst.deliver(0xFC, t);
    EXPECT_EQ(inst.next_byte_us(), UINT64_MAX);
}

TEST(Phrase, StartsAgainWithItsStatusAfterAnAnswer)
{
    TempDir dir;
    dir.write("EXAMPLE.TEM", example_template);
    VirtualInstrument inst(dir.path());
    uint64_t t = 0;
    inst.deliver(0xFA, t);
    std::vector<TimedByte> first = take_timed(inst, t, 10000000);
    // A System Exclusive answer in the middle of the next phrase breaks its running status;
    // the notes after it carry their status again.
    inst.deliver(0xFA, t);
    uint64_t start = t;
    std::vector<TimedByte> mixed = take_timed(inst, t, start + 300000);
    deliver(inst, {0xF0, 0x7D, 0x10, 0x02, 0xF7}, t);
    std::vector<TimedByte> after = take_timed(inst, t, 10000000);
    mixed.insert(mixed.end(), after.begin(), after.end());
    Heard h = listen(mixed);
    Heard alone = listen(first);
    EXPECT_EQ(h.notes_on, alone.notes_on);
    EXPECT_EQ(h.sounding, 0);
}

}  // namespace
}  // namespace instrument_tests
