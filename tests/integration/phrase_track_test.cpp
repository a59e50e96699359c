// The built-in instrument's phrase recorded into the track through the card at 66 beats a
// minute and 96 ticks a beat, then played back to the instrument, all on the virtual clock:
// the timing bytes say when each message came, and playback sends the same messages at the
// same ticks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "instrument/phrase.h"
#include "midi/midi.h"
#include "midi/track.h"
#include "platform/pc.h"
#include "tests/integration/rig.h"
#include "tests/integration/track_user.h"
#include "ui/headless.h"
#include "ui/kit.h"

namespace {

using kelvo_integration::Bench;
using kelvo_integration::channel_messages;
using kelvo_integration::find_byte;
using kelvo_integration::Message;
using kelvo_integration::Tap;
using kelvo_integration::TemplateDir;
using kelvo_integration::TimedByte;

constexpr double tick_us = 60e6 / (66.0 * 96.0);

struct TrackEvent {
    std::vector<uint8_t> bytes;  // status written out
    uint32_t tick;               // from the start of the recording
};

struct RecordedTrack {
    std::vector<TrackEvent> events;
    bool ended = false;  // the end mark is the last thing in it
    uint32_t end_tick = 0;
};

// The track as the card recorded it: a timing byte before each event (0xF8 alone: 240 ticks
// without one), the status left out while it stays the same, the end mark last.
RecordedTrack read_track(const uint8_t* data, uint16_t size)
{
    RecordedTrack track;
    uint32_t tick = 0;
    uint8_t status = 0;
    uint16_t i = 0;
    while (i < size) {
        uint8_t timing = data[i++];
        if (timing == 0xF8) {
            tick += 240;
            continue;
        }
        tick += timing;
        if (i >= size)
            break;
        if (data[i] == 0xFC) {
            track.ended = i + 1 == size;
            track.end_tick = tick;
            break;
        }
        if (data[i] & 0x80)
            status = data[i++];
        if (status == 0)
            break;
        TrackEvent e{{status}, tick};
        for (uint16_t n = mddl(status); n > 0 && i < size; --n)
            e.bytes.push_back(data[i++]);
        track.events.push_back(e);
    }
    return track;
}

using PhraseTrack = kelvo_integration::TrackUser;

TEST_F(PhraseTrack, RecordedWithItsTimingAndPlayedBackAtTheSameTicks)
{
    Tap& tap = *bench.tap;
    instrument::VirtualInstrument& synth = *bench.synth;

    stop_at = pc::now_us() + 3'000'000;  // the phrase lasts two seconds
    ASSERT_EQ(kM_record(&t), 1);
    EXPECT_EQ(bench.mpu->tempo(), 66);
    EXPECT_EQ(bench.mpu->timebase(), 96);
    ASSERT_EQ(synth.phrases_started(), 1);

    // What the instrument played, timed from the MIDI Start it heard.
    const size_t start = find_byte(tap.heard, 0xFA);
    ASSERT_LT(start, tap.heard.size());
    const uint64_t t0 = tap.heard[start].t_us;
    const std::vector<Message> played = channel_messages(tap.sent);
    ASSERT_EQ(played.size(), instrument::phrase_length);
    for (size_t k = 0; k < played.size(); ++k) {
        const instrument::PhraseEvent& e = instrument::phrase[k];
        EXPECT_EQ(played[k].bytes, std::vector<uint8_t>(e.bytes, e.bytes + e.length)) << k;
    }

    const RecordedTrack track = read_track(kM_track_data(), kM_track_size());
    EXPECT_TRUE(track.ended) << "no end mark as the track's last event";
    const std::vector<TrackEvent>& recorded = track.events;
    ASSERT_EQ(recorded.size(), played.size());
    for (size_t k = 0; k < recorded.size(); ++k) {
        EXPECT_EQ(recorded[k].bytes, played[k].bytes) << "event " << k;
        EXPECT_NEAR(recorded[k].tick * tick_us, static_cast<double>(played[k].t_us - t0), tick_us)
            << "event " << k;
    }
    // The key came a second after the phrase; the end mark is stamped with its moment, give
    // or take the few ticks the stop takes.
    EXPECT_NEAR(track.end_tick * tick_us, static_cast<double>(stop_at - t0), 2 * tick_us);

    // The card passes what comes in on to its MIDI OUT, and playback starts the instrument's
    // phrase again with its MIDI Start; so that what the instrument hears is the track alone,
    // its MIDI OUT is unplugged for the playback. It plays along unheard.
    tap.out_plugged = false;
    const size_t heard_before = tap.heard.size();
    stop_at = pc::forever;
    stop_pushed = false;
    ASSERT_EQ(kM_playback(&t), 1);
    EXPECT_TRUE(saw_end);
    EXPECT_FALSE(bench.mpu->playing());
    EXPECT_EQ(synth.phrases_started(), 2);

    const size_t play_start = find_byte(tap.heard, 0xFA, heard_before);
    ASSERT_LT(play_start, tap.heard.size());
    const size_t play_stop = find_byte(tap.heard, 0xFC, play_start);
    ASSERT_LT(play_stop, tap.heard.size()) << "no MIDI Stop at the end";
    const uint64_t p0 = tap.heard[play_start].t_us;
    const std::vector<TimedByte> until_stop(tap.heard.begin() + static_cast<long>(play_start),
                                            tap.heard.begin() + static_cast<long>(play_stop));
    const std::vector<Message> heard = channel_messages(until_stop);
    ASSERT_EQ(heard.size(), recorded.size());
    for (size_t k = 0; k < heard.size(); ++k) {
        EXPECT_EQ(heard[k].bytes, recorded[k].bytes) << "event " << k;
        EXPECT_NEAR(static_cast<double>(heard[k].t_us - p0), recorded[k].tick * tick_us, tick_us)
            << "event " << k;
    }
    // Every note was released in the track, so the stop has none to end.
    EXPECT_TRUE(channel_messages(tap.heard, play_stop).empty());

    // The instrument's own log holds what the tap saw go in.
    std::vector<uint8_t> tapped;
    for (const TimedByte& tb : tap.heard)
        tapped.push_back(tb.byte);
    EXPECT_EQ(synth.received(), tapped);
}

}  // namespace
