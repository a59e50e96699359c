// The decoder fed byte streams as the card sends them: what lands in the record buffer and
// which flag words are set.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "mcc/coproc.h"
#include "mcc/mclk.h"
#include "platform/pc.h"
#include "tests/support/case_names.h"

namespace {

using bytes = std::vector<uint8_t>;

// Hands the bytes one by one to coproc_slih, the handler the driver calls for a byte from the
// card. The decoder keeps its state between calls, so a message may be split over two feeds.
void feed(const bytes& stream)
{
    for (uint8_t b : stream)
        coproc_slih(b);
}

// Clears every flag word and arms a record buffer, as a recording would.
struct Decoder : ::testing::Test {
    std::array<uint8_t, 8192> buffer{};

    void SetUp() override
    {
        // The flag words are cleared by reading them and dropping the result, so a flag raised by
        // an earlier test cannot show up in this one.
        pc::reset();
        rec_init(buffer.data(), static_cast<uint16_t>(buffer.size()));
        clock_efw();
        cuepoint_efw();
        strk_end_efw();
        realtime_efw();
        spp_efw(nullptr);
        smpte_efw(nullptr);
        // HooksRunAfterTheirFlag leaves its two hooks installed and the fixture has no TearDown,
        // so they are removed here before the next test feeds a request.
        set_tdr_routine(nullptr);
        set_cdr_routine(nullptr);
    }

    // rec_bytes() is the count stored since rec_init, so this copies the filled front of the
    // buffer and leaves out the zeros behind it.
    bytes stored() const { return bytes(buffer.begin(), buffer.begin() + rec_bytes()); }
};

struct StoreCase {
    const char* what;
    bytes stream;
    bytes stored;
};

class DecoderStores : public Decoder, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(DecoderStores, StoresTheRecordingStream)
{
    feed(GetParam().stream);
    EXPECT_EQ(stored(), GetParam().stored) << GetParam().what;
}

// Each case starts on a newly armed buffer, so its stored list is the whole content. A timing byte
// decides how the next status is read: 0xF9 alone is a request and stores nothing, while 0x00 0xF9
// is a measure end and is stored. In the stray status case 0x10 waits for an event, 0xFD discards
// it, and 0x20 0x3C 0x00 is then stored under the 0x90 still running.
const StoreCase store_cases[] = {
    {"note on, then running status",
     {0x10, 0x90, 0x40, 0x64, 0x08, 0x40, 0x00},
     {0x10, 0x90, 0x40, 0x64, 0x08, 0x40, 0x00}},
    {"program change takes one data byte",
     {0x05, 0xC5, 0x10, 0x07, 0x11},
     {0x05, 0xC5, 0x10, 0x07, 0x11}},
    {"pitch bend takes two",
     {0x00, 0xE1, 0x00, 0x40, 0x03, 0x7F, 0x7F},
     {0x00, 0xE1, 0x00, 0x40, 0x03, 0x7F, 0x7F}},
    {"timing overflow alone", {0xF8}, {0xF8}},
    {"requests, clock, acknowledge and ends store nothing",
     {0xFD, 0xFE, 0xF0, 0xF3, 0xF7, 0xF9, 0xFC, 0xFA, 0xFB},
     {}},
    {"end of recorded data", {0x30, 0xFC}, {0x30, 0xFC}},
    {"measure end", {0x00, 0xF9}, {0x00, 0xF9}},
    {"a measure end between running-status events keeps the running status",
     {0x10, 0x90, 0x40, 0x64, 0x08, 0xF9, 0x04, 0x40, 0x00, 0x02, 0x41, 0x64},
     {0x10, 0x90, 0x40, 0x64, 0x08, 0xF9, 0x04, 0x40, 0x00, 0x02, 0x41, 0x64}},
    {"song select", {0xFF, 0xF3, 0x05}, {0xFF, 0xF3, 0x05}},
    {"exclusive message",
     {0xFF, 0xF0, 0x43, 0x10, 0x01, 0xF7},
     {0xFF, 0xF0, 0x43, 0x10, 0x01, 0xF7}},
    {"real-time status, song position and markers store nothing",
     {0xFF, 0xFA, 0xFF, 0xF2, 0x10, 0x02, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x01, 0xFF, 0xF6},
     {}},
    {"a stray status after a timing byte drops that event and keeps running status",
     {0x00, 0x90, 0x3C, 0x40, 0x10, 0xFD, 0x20, 0x3C, 0x00, 0x11, 0xF0, 0x05, 0x3E, 0x40},
     {0x00, 0x90, 0x3C, 0x40, 0x20, 0x3C, 0x00, 0x05, 0x3E, 0x40}},
    {"an exclusive longer than the capture area is dropped whole",
     {0xFF, 0xF0, 1,  2,  3,  4,  5,  6,    7,    8,    9,    10,  11,
      12,   13,   14, 15, 16, 17, 18, 0xF7, 0x04, 0x80, 0x3C, 0x00},
     {0x04, 0x80, 0x3C, 0x00}},
    {"time code sets its flag and is not stored",
     {0xFF, 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x3B, 0x3B, 0x1D, 0xF7},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Streams, DecoderStores, ::testing::ValuesIn(store_cases),
                         kelvo_test::NamedByWhat());

TEST_F(Decoder, StrayStatusAfterTimingByteSetsNoFlag)
{
    // Two timing bytes, each followed by a status that cannot belong to an event. Read as
    // messages, 0xFD would count a clock and 0xF0 would raise track 0; here both are used up with
    // their timing bytes.
    feed({0x10, 0xFD, 0x10, 0xF0});
    EXPECT_EQ(clock_efw(), 0);
    EXPECT_EQ(track_efw(0), 0);
    feed({0xF0});  // back in the message state: a real request now
    EXPECT_EQ(track_efw(0), 1);
}

TEST_F(Decoder, FlagWordsAreReadAndCleared)
{
    // 0xF0 to 0xF7 are requests for tracks 0 to 7. Track numbers outside that range, such as 8 and
    // -1, must read as 0.
    feed({0xF0, 0xF7});
    EXPECT_EQ(track_efw(0), 1);
    EXPECT_EQ(track_efw(0), 0);
    EXPECT_EQ(track_efw(7), 1);
    EXPECT_EQ(track_efw(8), 0);
    EXPECT_EQ(track_efw(-1), 0);

    // Acknowledges are counted and a read takes one off, returning the count before it: 3, 2, 1,
    // 0. The clock count further down is different, as one read returns 2 and clears it whole.
    feed({0xFE, 0xFE, 0xFE});
    EXPECT_EQ(ackn_efw(), 3);
    EXPECT_EQ(ackn_efw(), 2);
    EXPECT_EQ(ackn_efw(), 1);
    EXPECT_EQ(ackn_efw(), 0);

    // The same two statuses appear with and without a timing byte: 0xF9 and 0xFC alone raise the
    // conductor and play end flags, 0x00 0xFC and 0x00 0xF9 the record end and measure end flags.
    feed({0xF9, 0xFC, 0x00, 0xFC, 0x00, 0xF9, 0xFD, 0xFD});
    EXPECT_EQ(conductor_efw(), 1);
    EXPECT_EQ(playend_efw(), 1);
    EXPECT_EQ(recordend_efw(), 1);
    EXPECT_EQ(measurend_efw(), 1);
    EXPECT_EQ(clock_efw(), 2);
    EXPECT_EQ(clock_efw(), 0);

    // realtime_efw gives back the status byte itself, 0xFB, where the two markers after it just
    // read as 1.
    feed({0xFF, 0xFB, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x01});
    EXPECT_EQ(realtime_efw(), 0xFB);
    EXPECT_EQ(realtime_efw(), 0);
    EXPECT_EQ(cuepoint_efw(), 1);
    EXPECT_EQ(strk_end_efw(), 1);
}

TEST_F(Decoder, SongPosition)
{
    // A value no message here produces, to show that spp_efw leaves the caller's word alone when
    // it returns 0.
    uint16_t position = 0x1234;
    EXPECT_EQ(spp_efw(&position), 0);
    EXPECT_EQ(position, 0x1234);
    // Low byte first, seven bits each: 0x85 counts as 5 and 0x02 as 2 * 128, which makes 261.
    feed({0xFF, 0xF2, 0x85, 0x02});  // the low byte's top bit is not part of it
    EXPECT_EQ(spp_efw(&position), 1);
    EXPECT_EQ(position, 2 * 128 + 5);
    EXPECT_EQ(spp_efw(&position), 0);
}

TEST_F(Decoder, TimeCodeDeliversItsFourBytesInOrder)
{
    // The six bytes up to the second 0x01 introduce the message; the next four are the time, and
    // 0xF7 completes it.
    feed({0xFF, 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x3B, 0x3B, 0x1D, 0xF7});
    uint8_t time[4] = {};
    EXPECT_EQ(smpte_efw(time), 1);
    EXPECT_EQ(time[0], 0x21);
    EXPECT_EQ(time[1], 0x3B);
    EXPECT_EQ(time[2], 0x3B);
    EXPECT_EQ(time[3], 0x1D);
    EXPECT_EQ(smpte_efw(time), 0);
}

// The hooks are lambdas without captures, so their counts have to live outside the test body. The
// test sets both to zero before it installs them.
int tdr_calls = 0;
int cdr_calls = 0;

TEST_F(Decoder, HooksRunAfterTheirFlag)
{
    tdr_calls = cdr_calls = 0;
    set_tdr_routine([] { ++tdr_calls; });
    set_cdr_routine([] { ++cdr_calls; });
    feed({0xF0, 0xF1, 0xF9, 0x00, 0xF9});  // a measure end is no conductor request
    EXPECT_EQ(tdr_calls, 2);
    EXPECT_EQ(cdr_calls, 1);
}

TEST_F(Decoder, FullBufferEndsWithEndMarkAndReportsOnce)
{
    int events = 0;
    // The first condition does not end this loop: storing stops at 8186 bytes, and 8186 + 4 still
    // fits in 8192. The limit of 4096 events does, so some 2050 more events are fed to a full
    // buffer, and they must neither store anything nor add a second end mark.
    while (rec_bytes() + 4 <= 8192 && events < 4096) {
        feed({0x01, 0x90, 0x3C, 0x40});
        ++events;
    }
    // Events go in while 12 bytes of room are left: 2046 of them, then the end mark.
    EXPECT_EQ(rec_bytes(), 2046 * 4 + 2);
    EXPECT_EQ(buffer[2046 * 4], 0x00);
    EXPECT_EQ(buffer[2046 * 4 + 1], 0xFC);
    EXPECT_EQ(rec_overflow(), 1);
    EXPECT_EQ(rec_overflow(), 0);
}

// The counted room forgets the end marks, so after the flag is cleared again and again the
// real size of the buffer must be what stops the stores.
TEST_F(Decoder, NothingIsWrittenPastTheBufferWhateverTheCountedRoom)
{
    struct Case {
        const char* what;
        bytes event;
    };
    const Case cases[] = {
        {"channel events", {0x01, 0x90, 0x3C, 0x40}},
        {"exclusive messages", {0xFF, 0xF0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xF7}},
    };
    for (const Case& c : cases) {
        // The decoder is told of 20 bytes while the array has 64, so the 44 behind them act as a
        // guard. Neither event contains 0xAA, so a byte stored there would show.
        std::array<uint8_t, 64> area{};
        area.fill(0xAA);
        const uint16_t size = 20;
        rec_init(area.data(), size);
        for (int round = 0; round < 20; ++round) {
            feed(c.event);
            rec_overflow();
        }
        EXPECT_LE(rec_bytes(), size) << c.what;
        for (size_t i = size; i < area.size(); ++i)
            ASSERT_EQ(area[i], 0xAA) << c.what << " at " << i;
        // Wherever the stores stopped, the recording must still finish on an end mark, whose
        // second byte is 0xFC.
        EXPECT_EQ(area[rec_bytes() - 1], 0xFC) << c.what;
    }
}

TEST_F(Decoder, ClockMessagesRunTheTimedRequests)
{
    // With a step of 4 per clock message, the 8 set below goes to 4 and then to 0, where the word
    // becomes 0xFF. midi_clock adds up the same steps: 2 * 4 = 8.
    mclk_init(4);
    uint16_t beat = 0;
    int handle = set_trq(&beat, 8);
    ASSERT_GE(handle, 0);
    feed({0xFD});
    EXPECT_EQ(beat, 0);
    feed({0xFD});
    EXPECT_EQ(beat, 0xFF);
    // The request holds the address of beat, a local, so it has to be ended before the test
    // returns or a later clock message would write through a dead pointer.
    end_trq(handle);
    EXPECT_EQ(midi_clock(), 8);
}

}  // namespace
