// A track recorded from whatever the far end of the cable sends, then played back through the
// card, whose track data requests `tdr` answers. Both end by themselves (a key stops the
// recording after the last byte; the playback must reach the track's end mark), and the
// playback sends the channel messages the card passed through while it recorded, in their
// order (all of them, or the first of them when the track filled up), then the note-offs of
// the notes left sounding. The first byte says whether the bytes come at wire speed or each
// status byte is followed by a pause (its next input byte, in 4 ms steps); the rest is what
// the far end sends.
//
// max_len: 1024 (every byte is played twice through the card's clock)
#include <cstdint>
#include <optional>
#include <vector>

#include "card/mpu401.h"
#include "fuzz/fuzz_support.h"
#include "mcc/mcc.h"
#include "midi/midi.h"
#include "midi/track.h"
#include "platform/pc.h"
#include "ui/kit.h"

namespace {

using fuzz::check;
using message = std::vector<uint8_t>;

constexpr uint64_t first_byte_us = 100'000;         // after the recording has started
constexpr uint64_t longest_us = 4'000'000;          // past the card's timing overflow
constexpr uint64_t stop_after_us = 100'000;         // the key after the last byte
constexpr uint64_t playback_bound_us = 10'000'000;  // past the end of any track recorded

fuzz::patient_user screen;
uint64_t stop_at = pc::forever;
bool stop_pushed = false;

void start_kit()
{
    screen.answer = ' ';
    screen.set_on_idle([] {
        if (!stop_pushed && pc::now_us() >= stop_at) {
            stop_pushed = true;
            screen.push_key('s');
        }
    });
    vSetBackend(&screen);
    vInit();
    vSetIdle(pc::idle);
}

// The channel messages among bytes off the cable, running status written out; the card's own
// all-notes-off of a reset left out.
std::vector<message> channel_messages(const std::vector<fuzz::timed_byte>& wire, size_t from,
                                      size_t to)
{
    std::vector<message> out;
    uint8_t status = 0;
    message m;
    for (size_t i = from; i < to; ++i) {
        uint8_t b = wire[i].byte;
        if (b >= 0xF8)
            continue;
        if (b >= 0xF0) {
            status = 0;
            continue;
        }
        if (b & 0x80) {
            status = b;
            m.assign(1, b);
            continue;
        }
        if (status == 0)
            continue;
        if (m.empty())
            m.assign(1, status);
        m.push_back(b);
        if (m.size() == 1 + static_cast<size_t>(fuzz::channel_data_length(status))) {
            bool notes_off = (status & 0xF0) == 0xB0 && m[1] == 0x7B && m[2] == 0;
            if (!notes_off)
                out.push_back(m);
            m.clear();
        }
    }
    return out;
}

// The far end, whose bytes must all come while the card records.
class recorded_cable : public fuzz::planned_port {
public:
    const card::Mpu401* card = nullptr;
    bool take(uint64_t t_us, uint8_t& byte) override
    {
        if (!planned_port::take(t_us, byte))
            return false;
        check(card->recording());
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (start_kit(), true);
    (void)started;
    fuzz::reader in{data, size};
    const bool paced = in.byte() & 1;

    mcc_close_nr();
    pc::reset();
    pc::use_virtual_clock();
    std::optional<card::Mpu401> card;
    card.emplace();
    recorded_cable cable;
    cable.card = &*card;
    card->connect(&cable);
    pc::attach(&*card);

    uint64_t t = first_byte_us;
    while (in.size > 0 && t < longest_us) {
        uint8_t b = in.byte();
        cable.plan.push_back({b, t});
        t += card::Mpu401::byte_us;
        if (paced && (b & 0x80))
            t += static_cast<uint64_t>(in.byte()) * 4000;
    }
    template_struct tp{};
    tp.MIDI_interrupt_address = 0x330;

    // What the card passes through goes out at wire speed with the running status written
    // out, so it may still be on its way when the last byte has come in.
    stop_at = t + cable.plan.size() * card::Mpu401::byte_us + stop_after_us;
    stop_pushed = false;
    check(kM_record(&tp) == 1);
    check(kM_track_size() <= track_buffer_size);
    // A track that fills up ends the recording before the key.
    const bool full = kM_track_size() + 16 > track_buffer_size;
    check(full || (stop_pushed && cable.plan.empty()));
    // A full track ends the recording while the far end goes on: it stops now, and what the
    // card still has to pass through goes out before the playback.
    cable.plan.clear();
    pc::advance(2 * (t - first_byte_us) + stop_after_us);
    const size_t recorded_end = cable.got.size();

    stop_at = pc::now_us() + playback_bound_us;
    stop_pushed = false;
    check(kM_playback(&tp) == 1);
    check(!stop_pushed);  // it ended at the end mark

    std::vector<message> thru = channel_messages(cable.got, 0, recorded_end);
    std::vector<message> played = channel_messages(cable.got, recorded_end, cable.got.size());
    size_t same = 0;
    while (same < played.size() && same < thru.size() && played[same] == thru[same])
        ++same;
    check(full || same == thru.size());
    // After the track the card ends the notes it left sounding.
    for (size_t i = same; i < played.size(); ++i)
        check((played[i][0] & 0xF0) == 0x80 && played[i][2] == 0x40);

    if (mcc_is_open())
        mcc_close();
    pc::detach(&*card);
    mcc_close_nr();
    pc::reset();
    vKeyFlush();
    return 0;
}
