// Track record and playback through the card model, with the headless kit showing the window
// and a double of the instrument playing a phrase on MIDI Start, under the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "card/mpu401.h"
#include "mcc/mcc.h"
#include "midi/midi.h"
#include "midi/track.h"
#include "platform/pc.h"
#include "tests/midi/double_on_card.h"
#include "tests/support/channel_messages.h"
#include "ui/headless.h"
#include "ui/kit.h"

namespace {

// One tick at 66 beats a minute and 96 ticks a beat.
constexpr double tick_us = 60e6 / (66.0 * 96.0);

struct Message {
    std::vector<uint8_t> bytes;  // with its status
    double t_us;                 // from MIDI Start
};

// Channel messages on the cable after the last MIDI Start before `until_us`, running status
// resolved, real-time bytes skipped.
std::vector<Message> messages_after_start(const test::InstrumentDouble& synth, uint64_t from_us,
                                          uint64_t until_us = UINT64_MAX)
{
    size_t start = synth.received.size();
    for (size_t i = 0; i < synth.received.size(); ++i)
        if (synth.received[i].byte == 0xFA && synth.received[i].t_us >= from_us &&
            synth.received[i].t_us < until_us)
            start = i;
    std::vector<Message> out;
    if (start == synth.received.size())
        return out;
    const uint64_t t0 = synth.received[start].t_us;
    size_t end = start + 1;
    while (end < synth.received.size() && synth.received[end].t_us < until_us)
        ++end;
    for (const kelvo_test::ChannelMessage& m :
         kelvo_test::channel_messages(synth.received, start + 1, end))
        out.push_back({m.bytes, static_cast<double>(m.t_us - t0)});
    return out;
}

struct Track : test::DoubleOnCard {
    ui::HeadlessBackend screen;
    template_struct t{};
    std::set<std::string> seen;      // every line shown while the operation ran
    uint64_t stop_at = pc::forever;  // when the test's key stops the recording or playback
    bool stop_pushed = false;
    int continues = 0;
    bool asked = false;
    bool just_pushed = false;
    ui::Cell last_cells[25][80] = {};
    std::vector<std::string> lines;
    bool mark_measures = false;  // the card is told to mark measures once recording runs
    bool window_seen = false;
    ui::Cell window_cells[25][80] = {};  // the screen when the beat count first moved on

    std::string text_at(int row, int col, size_t n) const
    {
        std::string out;
        for (size_t i = 0; i < n && col + static_cast<int>(i) < 80; ++i)
            out += static_cast<char>(window_cells[row][col + static_cast<int>(i)].ch);
        return out;
    }

    void SetUp() override
    {
        DoubleOnCard::SetUp();
        vSetBackend(&screen);
        vInit();
        vSetIdle(pc::idle);
        t.MIDI_interrupt_address = 0x330;
        screen.set_on_idle([this] { on_idle(); });
    }
    void TearDown() override
    {
        screen.set_on_idle(nullptr);
        vSetIdle(nullptr);
        vExit();
        vSetBackend(nullptr);
        DoubleOnCard::TearDown();
    }

    static bool shows(const std::vector<std::string>& lines, const std::string& text)
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool saw(const std::string& text) const
    {
        for (const std::string& s : seen)
            if (s.find(text) != std::string::npos)
                return true;
        return false;
    }

    // Plays the user: a key at stop_at, and one for every "Press any key to continue.".
    void on_idle()
    {
        if (mark_measures && card->recording()) {
            mark_measures = false;
            outportb(static_cast<uint16_t>(t.MIDI_interrupt_address + 1), 0x8D);
        }
        if (std::memcmp(&screen.screen().cells, &last_cells, sizeof last_cells) != 0) {
            std::memcpy(&last_cells, &screen.screen().cells, sizeof last_cells);
            lines = screen.lines();
            for (const std::string& line : lines)
                if (line.find_first_not_of(' ') != std::string::npos)
                    seen.insert(line);
            if (!window_seen && shows(lines, "Beat 2")) {
                window_seen = true;
                std::memcpy(&window_cells, &last_cells, sizeof window_cells);
            }
        }
        if (!stop_pushed && pc::now_us() >= stop_at) {
            stop_pushed = true;
            screen.push_key('s');
            return;
        }
        // One key each time the kit drains its input while the text is up: a flush throws
        // one away, the read after it takes the next, and none is left over.
        bool asks = shows(lines, "Press any key to continue.");
        if (asks && screen.pending() == 0 && !just_pushed) {
            if (!asked)
                ++continues;
            screen.push_key(' ');
            just_pushed = true;
        } else {
            just_pushed = false;
        }
        asked = asks;
    }

    // A phrase of `notes` notes, on and off, one every `gap_us`, from `first_us` after Start.
    void phrase(int notes, uint64_t first_us, uint64_t gap_us, uint64_t length_us)
    {
        synth.phrase.clear();
        for (int i = 0; i < notes; ++i) {
            uint8_t key = static_cast<uint8_t>(60 + i % 12);
            uint64_t on = first_us + static_cast<uint64_t>(i) * gap_us;
            synth.phrase.push_back({on, {0x90, key, 0x64}});
            synth.phrase.push_back({on + length_us, {0x80, key, 0x40}});
        }
    }
};

// First in the file: before any recording of this program run.
TEST_F(Track, PlaybackBeforeAnyRecordingSaysSo)
{
    EXPECT_EQ(kM_playback(&t), 1);
    EXPECT_TRUE(saw("No music recorded."));
    EXPECT_TRUE(saw("Press any key to continue."));
    EXPECT_FALSE(saw("Playback..."));
    EXPECT_EQ(mcc_is_open(), 1);  // the card was opened all the same
}

TEST_F(Track, NoCardShowsNothing)
{
    pc::detach(card.get());
    EXPECT_EQ(kM_record(&t), 0);
    EXPECT_EQ(kM_playback(&t), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Track, RecordingStoppedAtOnceHoldsTheEndMark)
{
    stop_at = 0;
    EXPECT_EQ(kM_record(&t), 1);
    uint16_t n = kM_track_size();
    ASSERT_GE(n, 2);
    EXPECT_EQ(kM_track_data()[n - 1], 0xFC);
    char text[40];
    std::snprintf(text, sizeof text, "%d bytes recorded.", n);
    EXPECT_TRUE(saw(text));
    EXPECT_TRUE(saw("Recording... press any key to stop."));
    EXPECT_TRUE(saw("Beat 1"));
    EXPECT_FALSE(card->recording());
}

TEST_F(Track, WindowSitsAtItsPlaceWithItsTexts)
{
    stop_at = 3'000'000;
    EXPECT_EQ(kM_record(&t), 1);
    // A double rule from row 7 to 17, columns 20 to 59; the texts inside it.
    ASSERT_TRUE(window_seen);
    EXPECT_EQ(window_cells[7][20].ch, 0xC9);
    EXPECT_EQ(window_cells[17][59].ch, 0xBC);
    // The kit decides where the window's row 2, column 2 lies; the beat line is two rows
    // below the first text, in the same column, with the count at column 7.
    int row = -1;
    int col = -1;
    for (int r = 8; r < 17 && row < 0; ++r)
        for (int c = 21; c < 59 && row < 0; ++c)
            if (text_at(r, c, 35) == "Recording... press any key to stop.") {
                row = r;
                col = c;
            }
    ASSERT_GE(row, 0);
    EXPECT_EQ(text_at(row + 2, col, 9), "Beat 2   ");
    EXPECT_EQ(window_cells[row][col].attr, v_normal);
    EXPECT_TRUE(saw("Beat 3"));  // three seconds at 66 a minute: three beats have passed
    EXPECT_FALSE(saw("Beat 5"));
}

// Records a phrase, checks its timing bytes, plays it and checks the same messages come out
// at the same times, within one tick.
TEST_F(Track, PhraseRecordsWithItsTimingAndPlaysBackTheSame)
{
    phrase(8, 200'000, 450'000, 200'000);
    stop_at = 5'000'000;
    uint64_t record_start = pc::now_us();
    ASSERT_EQ(kM_record(&t), 1);
    EXPECT_EQ(card->tempo(), 66);
    EXPECT_EQ(card->timebase(), 96);
    EXPECT_GT(card->metronome_clicks() + card->accented_clicks(), 0);  // on while recording
    std::vector<Message> recorded = messages_after_start(synth, record_start);
    ASSERT_EQ(recorded.size(), 16u);

    // Walk the recorded stream: the ticks of every event must match the time it arrived.
    const uint8_t* data = kM_track_data();
    uint16_t size = kM_track_size();
    std::vector<double> event_ticks;
    double ticks = 0;
    uint16_t i = 0;
    int data_bytes = 2;
    while (i < size) {
        uint8_t b = data[i++];
        if (b == 0xF8) {
            ticks += 240;
            continue;
        }
        ticks += b;
        ASSERT_LT(i, size);
        uint8_t s = data[i];
        if (s == 0xFC)
            break;
        if (s & 0x80) {
            data_bytes = (s & 0xE0) == 0xC0 ? 1 : 2;  // program change, channel pressure
            ++i;
        }
        i = static_cast<uint16_t>(i + data_bytes);
        event_ticks.push_back(ticks);
    }
    // Each message is stamped with the tick in which it reached the card, so the time between
    // two of them is the phrase's, within one tick.
    ASSERT_EQ(event_ticks.size(), synth.phrase.size());
    for (size_t k = 1; k < synth.phrase.size(); ++k) {
        double apart = static_cast<double>(synth.phrase[k].after_us - synth.phrase[0].after_us);
        EXPECT_NEAR((event_ticks[k] - event_ticks[0]) * tick_us, apart, tick_us) << "event " << k;
    }

    synth.phrase.clear();  // the instrument plays nothing of its own this time
    stop_at = pc::forever;
    stop_pushed = false;
    seen.clear();
    uint64_t play_start = pc::now_us();
    ASSERT_EQ(kM_playback(&t), 1);
    EXPECT_TRUE(saw("End of recorded music."));
    std::vector<Message> played = messages_after_start(synth, play_start);
    ASSERT_EQ(played.size(), recorded.size());
    // Played at its recorded tick: the message leaves at the tick and is on the cable for
    // its three bytes, as the recording's copy through MIDI thru was.
    for (size_t k = 0; k < played.size(); ++k) {
        EXPECT_EQ(played[k].bytes, recorded[k].bytes) << "event " << k;
        EXPECT_NEAR(played[k].t_us, event_ticks[k] * tick_us + 3 * 320, tick_us) << "event " << k;
        EXPECT_NEAR(played[k].t_us, recorded[k].t_us, tick_us) << "event " << k;
    }
    EXPECT_FALSE(card->playing());
}

// Notes switched off by a note on of velocity 0: the card records them under running status,
// and playback feeds the card those events as they were stored.
TEST_F(Track, RunningStatusTrackPlaysBackTheSameMessages)
{
    synth.phrase.clear();
    for (int i = 0; i < 6; ++i) {
        uint8_t key = static_cast<uint8_t>(64 + i);
        uint64_t on = 100'000 + static_cast<uint64_t>(i) * 300'000;
        synth.phrase.push_back({on, {0x90, key, 0x50}});
        synth.phrase.push_back({on + 150'000, {0x90, key, 0x00}});
    }
    stop_at = 2'500'000;
    uint64_t record_start = pc::now_us();
    ASSERT_EQ(kM_record(&t), 1);
    std::vector<Message> recorded = messages_after_start(synth, record_start);
    ASSERT_EQ(recorded.size(), 12u);
    int statuses = 0;
    for (uint16_t i = 0; i < kM_track_size(); ++i)
        statuses += kM_track_data()[i] == 0x90;
    EXPECT_LT(statuses, 12);  // most events left the status out

    synth.phrase.clear();
    stop_at = pc::forever;
    stop_pushed = false;
    uint64_t play_start = pc::now_us();
    ASSERT_EQ(kM_playback(&t), 1);
    std::vector<Message> played = messages_after_start(synth, play_start);
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t k = 0; k < played.size(); ++k) {
        EXPECT_EQ(played[k].bytes, recorded[k].bytes) << "event " << k;
        EXPECT_NEAR(played[k].t_us, recorded[k].t_us, tick_us) << "event " << k;
    }
}

// A measure mark carries no data and leaves the running status as it was: the running-status
// event after it goes out with both its data bytes. The program records without marks, so the
// card is told to mark measures (every 4 beats, 384 ticks) once the recording runs.
TEST_F(Track, AMeasureMarkInARunningStatusTrackKeepsTheNextEventWhole)
{
    synth.phrase.clear();
    for (int i = 0; i < 16; ++i) {
        uint8_t key = static_cast<uint8_t>(60 + i);
        uint64_t on = 100'000 + static_cast<uint64_t>(i) * 300'000;
        synth.phrase.push_back({on, {0x90, key, 0x50}});
        synth.phrase.push_back({on + 150'000, {0x90, key, 0x00}});
    }
    mark_measures = true;
    stop_at = 5'000'000;
    uint64_t record_start = pc::now_us();
    ASSERT_EQ(kM_record(&t), 1);
    std::vector<Message> recorded = messages_after_start(synth, record_start);
    ASSERT_GE(recorded.size(), 30u);
    const std::vector<uint8_t> track(kM_track_data(), kM_track_data() + kM_track_size());
    auto mark = std::find(track.begin(), track.end(), uint8_t{0xF9});
    ASSERT_NE(mark, track.end()) << "no measure mark was recorded";
    ASSERT_LT(mark + 2, track.end());
    EXPECT_LT(mark[2], 0x80) << "the event after the mark does not use running status";

    synth.phrase.clear();
    stop_pushed = false;
    uint64_t play_start = pc::now_us();
    stop_at = play_start + 30'000'000;  // a track gone wrong may never reach its end mark
    ASSERT_EQ(kM_playback(&t), 1);
    EXPECT_TRUE(saw("End of recorded music."));
    std::vector<Message> played = messages_after_start(synth, play_start);
    ASSERT_EQ(played.size(), recorded.size());
    for (size_t k = 0; k < played.size(); ++k)
        EXPECT_EQ(played[k].bytes, recorded[k].bytes) << "event " << k;
}

TEST_F(Track, FullTrackEndsTheRecording)
{
    phrase(3000, 10'000, 2'000, 1'000);
    EXPECT_EQ(kM_record(&t), 1);
    EXPECT_TRUE(saw("Recording track full!"));
    EXPECT_LE(kM_track_size(), track_buffer_size);
    EXPECT_GT(kM_track_size(), track_buffer_size - 16);
    EXPECT_EQ(kM_track_data()[kM_track_size() - 1], 0xFC);
    EXPECT_FALSE(card->recording());
}

TEST_F(Track, KeyStopsPlaybackWithoutTheEndMessage)
{
    phrase(8, 200'000, 450'000, 200'000);
    stop_at = 5'000'000;
    ASSERT_EQ(kM_record(&t), 1);

    synth.phrase.clear();
    stop_pushed = false;
    stop_at = pc::now_us() + 1'000'000;
    seen.clear();
    uint64_t play_start = pc::now_us();
    ASSERT_EQ(kM_playback(&t), 1);
    EXPECT_TRUE(saw("Playback... press any key to stop."));
    EXPECT_FALSE(saw("End of recorded music."));
    EXPECT_EQ(continues, 1);  // only the recording's
    EXPECT_FALSE(card->playing());
    std::vector<Message> played = messages_after_start(synth, play_start);
    EXPECT_LT(played.size(), 16u);
    EXPECT_EQ(vKeyCheck(), 0);  // the key that stopped it was dropped
}

TEST(TrackDataLength, ByStatus)
{
    const struct {
        uint16_t status;
        uint16_t length;
    } cases[] = {{0x80, 2}, {0x9F, 2}, {0xA0, 2}, {0xB3, 2}, {0xC0, 1},
                 {0xD5, 1}, {0xE0, 2}, {0xF9, 0}, {0xFC, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(mddl(c.status), c.length) << std::hex << c.status;
}

}  // namespace
