// The card's clock and its playing: ticks from the platform clock through a fractional
// accumulator, track data requests, events sent on their ticks, clock-to-host messages and the
// metronome.
#include "card/mpu401.h"

#include <algorithm>
#include <cstddef>

#include "protocol/midi_bytes.h"
#include "protocol/mpu401_bytes.h"

namespace card {

namespace {

// One tick is 60 / (tempo x timebase x relative tempo / 64) seconds, so in microseconds it is
// this numerator over tempo x timebase x relative tempo.
constexpr uint64_t tick_numerator = 60ull * 1'000'000ull * 64ull;
constexpr uint32_t overflow_ticks = 240;

}  // namespace

uint32_t Mpu401::beat_ticks() const
{
    uint32_t t = static_cast<uint32_t>(timebase_ * clocks_per_beat_ / 24);
    return t ? t : 1;
}

uint64_t Mpu401::tick_divisor() const
{
    return static_cast<uint64_t>(tempo_) * static_cast<uint64_t>(timebase_) *
           static_cast<uint64_t>(relative_tempo_);
}

void Mpu401::schedule_next_tick()
{
    uint64_t d = tick_divisor();
    tick_rem_ += tick_numerator;
    next_tick_us_ += tick_rem_ / d;
    tick_rem_ %= d;
}

// The ticks from the next one on at which a tick does something the host or the cable can
// see: an event due on a track, a timing overflow or measure end while recording, a click, a
// clock-to-host message. The ticks between change only counts, which advance_to brings up to
// date tick by tick in any case, so the platform need not wake for them.
uint64_t Mpu401::next_busy_tick_us() const
{
    if (!clock_running_)
        return pc::forever;
    // How many ticks after the next one the first busy tick comes.
    uint64_t ahead = UINT64_MAX;
    auto at_most = [&ahead](uint64_t ticks) { ahead = std::min(ahead, ticks); };
    // Ticks after the next one until the count `count` (about to grow by one a tick) is a
    // multiple of `every`.
    auto until_multiple = [](uint32_t count, uint32_t every) -> uint64_t {
        return (every - (count + 1) % every) % every;
    };
    if (playing_)
        for (const Track& tr : tracks_)
            if (tr.ready)
                at_most(tr.due_tick > play_tick_ ? tr.due_tick - play_tick_ - 1 : 0);
    if (recording_) {
        uint32_t since = record_tick_ - record_mark_;
        at_most(since + 1 >= overflow_ticks ? 0 : overflow_ticks - since - 1);
        if (measure_end_)
            at_most(until_multiple(record_tick_,
                                   beat_ticks() * static_cast<uint32_t>(beats_per_measure_)));
    }
    if ((playing_ || recording_) && metronome_)
        at_most(until_multiple(metro_tick_, beat_ticks()));
    if (clock_to_host_) {
        int quarters = clock_interval_ - clock_phase_;
        at_most(quarters <= 4 ? 0 : static_cast<uint64_t>((quarters + 3) / 4 - 1));
    }
    if (ahead == UINT64_MAX)
        return pc::forever;
    // The k-th tick after the next one comes where the fractional accumulator puts it.
    uint64_t d = tick_divisor();
    return next_tick_us_ + (tick_rem_ + ahead * tick_numerator) / d;
}

void Mpu401::restart_clock_phase()
{
    next_tick_us_ = now_;
    tick_rem_ = 0;
    clock_phase_ = 0;
    metro_tick_ = 0;
    if (clock_running_)
        schedule_next_tick();
}

void Mpu401::start_clock_if_needed()
{
    if (clock_running_ || !(playing_ || recording_ || clock_to_host_))
        return;
    clock_running_ = true;
    next_tick_us_ = now_;
    tick_rem_ = 0;
    clock_phase_ = 0;
    schedule_next_tick();
}

void Mpu401::stop_clock_if_idle()
{
    if (!(playing_ || recording_ || clock_to_host_))
        clock_running_ = false;
}

void Mpu401::tempo_changed()
{
    // The remainder was a fraction of the old tick; it is not worth carrying over.
    tick_rem_ = 0;
}

void Mpu401::click()
{
    uint32_t beat = beat_ticks();
    if (metro_tick_ % beat != 0)
        return;
    bool accented =
        metronome_accents_ && (metro_tick_ / beat) % static_cast<uint32_t>(beats_per_measure_) == 0;
    ++clicks_;
    if (accented)
        ++accented_clicks_;
    if (settings_.metronome_as_note) {
        // A side stick on the drum channel, louder on a measure's first beat.
        constexpr uint8_t drums = 9;
        constexpr uint8_t side_stick = 0x25;
        uint8_t velocity = accented ? 0x7F : 0x50;
        uint8_t note[6] = {midi::note_on | drums,  side_stick, velocity,
                           midi::note_off | drums, side_stick, 0x40};
        send_out(note, 6);
    }
}

void Mpu401::on_tick()
{
    schedule_next_tick();
    if (playing_) {
        ++play_tick_;
        fire_due_events();
    }
    if (recording_) {
        ++record_tick_;
        if (record_tick_ - record_mark_ >= overflow_ticks) {
            to_host(mpu::timing_overflow);
            record_mark_ += overflow_ticks;
        }
        uint32_t measure = beat_ticks() * static_cast<uint32_t>(beats_per_measure_);
        if (measure_end_ && record_tick_ % measure == 0) {
            uint8_t mark[2] = {static_cast<uint8_t>(record_tick_ - record_mark_), mpu::measure_end};
            to_host(mark, 2);
            record_mark_ = record_tick_;
        }
    }
    if (playing_ || recording_) {
        ++metro_tick_;
        if (metronome_)
            click();
    }
    if (clock_to_host_) {
        // One message for every interval passed: a slow host gets each one, never one for two.
        clock_phase_ += 4;
        while (clock_phase_ >= clock_interval_) {
            clock_phase_ -= clock_interval_;
            to_host(mpu::clock_to_host);
        }
    }
}

void Mpu401::start_play()
{
    playing_ = true;
    play_tick_ = 0;
    all_end_sent_ = false;
    outstanding_ = -1;
    for (int k = 0; k < 8; ++k) {
        Track& tr = tracks_[k];
        tr = Track{};
        tr.active = (active_tracks_ >> k) & 1;
        tr.need_request = tr.active;
    }
    start_clock_if_needed();
    metro_tick_ = 0;
    if (metronome_)
        click();
    issue_request();
}

void Mpu401::stop_play()
{
    if (!playing_)
        return;
    playing_ = false;
    outstanding_ = -1;
    for (Track& tr : tracks_)
        tr = Track{};
    end_sounding_notes();
    stop_clock_if_idle();
}

// Notes that playing left sounding are ended, so that nothing hangs on the instrument.
void Mpu401::end_sounding_notes()
{
    for (int ch = 0; ch < 16; ++ch) {
        for (int key = 0; key < 128; ++key) {
            int bit = ch * 128 + key;
            if (sounding_[bit / 8] & (1u << (bit % 8))) {
                uint8_t status = static_cast<uint8_t>(midi::note_off | ch);
                uint8_t off[3] = {status, static_cast<uint8_t>(key), 0x40};
                send_channel_message(off, 3);
            }
        }
    }
    sounding_.fill(0);
}

// Only one request is outstanding at a time, and the lowest track that needs data goes first.
void Mpu401::issue_request()
{
    if (!playing_ || outstanding_ >= 0)
        return;
    for (int k = 0; k < 8; ++k) {
        Track& tr = tracks_[k];
        if (!tr.need_request)
            continue;
        tr.need_request = false;
        tr.parse = 0;
        tr.msg_len = 0;
        outstanding_ = k;
        to_host(static_cast<uint8_t>(mpu::track_request + k));
        return;
    }
}

void Mpu401::answer_byte(uint8_t value)
{
    Track& tr = tracks_[outstanding_];
    auto complete = [&](Answer kind, uint32_t ticks) {
        tr.ready = true;
        tr.kind = kind;
        tr.due_tick = tr.last_tick + ticks;
        outstanding_ = -1;
        fire_due_events();
        issue_request();
    };
    switch (tr.parse) {
    case 0:  // timing byte, or a timing overflow alone
        if (value == mpu::timing_overflow) {
            complete(Answer::wait, overflow_ticks);
        } else if (value <= mpu::last_timing) {
            tr.timing = value;
            tr.parse = 1;
        }
        return;  // other bytes have no meaning here and are passed over
    case 1:
        if (!midi::is_status(value)) {  // running status
            if (tr.running_status == 0) {
                complete(Answer::none, tr.timing);
                return;
            }
            tr.msg[0] = tr.running_status;
            tr.msg[1] = value;
            tr.msg_len = 2;
            tr.msg_need = 1 + midi::data_length(tr.running_status);
        } else if (value <= midi::last_channel_status) {
            tr.running_status = value;
            tr.msg[0] = value;
            tr.msg_len = 1;
            tr.msg_need = 1 + midi::data_length(value);
        } else if (value == mpu::data_end) {
            complete(Answer::end, tr.timing);
            return;
        } else {
            complete(Answer::none, tr.timing);  // measure end, or a mark of no use to us
            return;
        }
        tr.parse = 2;
        break;
    default:
        if (midi::is_status(value)) {  // a broken message: the event is passed over
            complete(Answer::none, tr.timing);
            return;
        }
        tr.msg[tr.msg_len++] = value;
        break;
    }
    if (tr.parse == 2 && tr.msg_len >= tr.msg_need)
        complete(Answer::message, tr.timing);
}

// Keeps the notes a track has sounding, so that stopping can end them.
void Mpu401::note_played(const uint8_t* msg, int n)
{
    uint8_t kind = msg[0] & midi::kind_mask;
    if (n < 3 || (kind != midi::note_off && kind != midi::note_on))
        return;
    int bit = (msg[0] & midi::channel_mask) * 128 + (msg[1] & midi::data_mask);
    uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if (kind == midi::note_on && msg[2] != 0)
        sounding_[bit / 8] |= mask;
    else
        sounding_[bit / 8] &= static_cast<uint8_t>(~mask);
}

void Mpu401::fire_due_events()
{
    for (int k = 0; k < 8; ++k) {
        Track& tr = tracks_[k];
        if (tr.ready && tr.due_tick <= play_tick_)
            fire(k);
    }
}

void Mpu401::fire(int track)
{
    Track& tr = tracks_[track];
    tr.ready = false;
    tr.last_tick = tr.due_tick;
    if (tr.kind == Answer::message) {
        note_played(tr.msg.data(), tr.msg_len);
        send_channel_message(tr.msg.data(), static_cast<size_t>(tr.msg_len));
    }
    if (tr.kind != Answer::end) {
        tr.need_request = true;
        issue_request();
        return;
    }
    tr.active = false;
    for (const Track& other : tracks_)
        if (other.active)
            return;
    if (!all_end_sent_) {
        all_end_sent_ = true;
        to_host(mpu::data_end);
    }
}

}  // namespace card
