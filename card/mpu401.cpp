// The card's bus side: its two ports, the queue towards the host with its interrupt line, the
// reset and the commands.
#include "card/mpu401.h"

#include <cstddef>

#include "protocol/midi_bytes.h"
#include "protocol/mpu401_bytes.h"

namespace card {

namespace {

// The host may stop reading (a closed driver); the card then loses what does not fit, as a
// real card overruns, instead of growing without bound.
constexpr size_t host_queue_limit = 4096;

}  // namespace

Mpu401::Mpu401(const Settings& settings) : settings_(settings)
{
    reset_card();
    busy_until_ = 0;
}

void Mpu401::connect(MidiPort* port) { port_ = port; }

bool Mpu401::owns(uint16_t port) const
{
    return port == settings_.base_port || port == settings_.base_port + 1;
}

bool Mpu401::ready_for_write() const
{
    if (now_ < busy_until_)
        return false;
    // In UART mode the host writes straight to the wire; a real card holds the ready bit off
    // while its small output buffer is full, so the host is paced at MIDI speed.
    return mode_ != Mode::uart || wire_.size() < 16;
}

uint8_t Mpu401::read(uint16_t port)
{
    if (port == settings_.base_port) {
        if (!to_host_.empty()) {
            data_latch_ = to_host_.front();
            to_host_.pop_front();
            // A fresh edge for each byte still queued: the 8259 latches edges.
            pc::pic_line(settings_.irq_line, false);
            line_up_ = false;
            update_line();
        }
        return data_latch_;
    }
    uint8_t status = mpu::status_other_bits;
    if (to_host_.empty())
        status |= mpu::status_no_byte;
    if (!ready_for_write())
        status |= mpu::status_busy;
    return status;
}

void Mpu401::write(uint16_t port, uint8_t value)
{
    bool is_command = port == settings_.base_port + 1;
    busy_until_ = now_ + write_busy_us;
    if (mode_ == Mode::uart) {
        if (!is_command) {
            send_out(value);
        } else if (value == mpu::reset) {
            mode_ = Mode::intelligent;
            reset_card();
            if (settings_.uart_reset_acknowledged)
                to_host(mpu::acknowledge);
        }
        return;
    }
    if (!is_command) {
        host_data(value);
        return;
    }
    if (value == mpu::reset) {
        reset_card();
        to_host(mpu::acknowledge);
        return;
    }
    command(value);
}

void Mpu401::update_line()
{
    bool want = !to_host_.empty();
    if (want == line_up_)
        return;
    line_up_ = want;
    pc::pic_line(settings_.irq_line, want);
}

// A message goes into the queue whole or not at all, so nothing of the card's own ever lands
// between a timing byte and its event.
void Mpu401::to_host(const uint8_t* bytes, size_t n)
{
    if (to_host_.size() + n > host_queue_limit) {
        dropped_to_host_ += n;
        return;
    }
    to_host_.insert(to_host_.end(), bytes, bytes + n);
    update_line();
}

void Mpu401::reset_card()
{
    // Notes left sounding on the instrument are ended; channels never used since the last
    // reset are spared, so that the driver's probing resets do not flood the cable.
    for (int ch = 0; ch < 16; ++ch) {
        if (channels_used_ & (1u << ch)) {
            uint8_t status = static_cast<uint8_t>(midi::control_change | ch);
            uint8_t off[3] = {status, midi::all_notes_off, 0};
            send_out(off, 3);
        }
    }
    channels_used_ = 0;
    sounding_.fill(0);

    to_host_.clear();
    update_line();
    busy_until_ = now_ + reset_busy_us;
    pending_data_cmd_ = -1;

    mode_ = Mode::intelligent;
    playing_ = false;
    recording_ = false;
    thru_ = true;
    all_thru_off_ = false;
    measure_end_ = true;
    bender_ = false;
    conductor_ = false;
    clock_to_host_ = false;
    metronome_ = false;
    metronome_accents_ = false;
    exclusive_to_host_ = false;
    common_to_host_ = false;
    realtime_to_host_ = false;
    channel_mask_ = 0xFFFF;
    active_tracks_ = 0;

    tempo_ = 100;
    timebase_ = 120;
    relative_tempo_ = 0x40;
    clocks_per_beat_ = 12;
    beats_per_measure_ = 8;
    clock_interval_ = 240;
    clock_running_ = false;
    tick_rem_ = 0;
    clock_phase_ = 0;

    tracks_ = {};
    outstanding_ = -1;
    all_end_sent_ = false;
    play_tick_ = 0;
    record_tick_ = 0;
    record_mark_ = 0;
    record_status_ = 0;
}

void Mpu401::command(uint8_t cmd)
{
    to_host(mpu::acknowledge);  // every command, before whatever it answers
    if (cmd <= mpu::last_start_stop) {
        static constexpr uint8_t realtime[4] = {0, midi::stop, midi::start, midi::continue_play};
        int rt = cmd & 0x03;
        int play = (cmd >> 2) & 0x03;
        int record = (cmd >> 4) & 0x03;
        if (rt)
            send_out(realtime[rt]);
        if (rt == 2)
            restart_clock_phase();
        if (play == 1)
            stop_play();
        if (record == 1)
            stop_record();
        if (play == 2)
            start_play();
        if (record == 2)
            start_record();
        return;
    }
    if (cmd >= mpu::first_data_command && cmd <= mpu::last_data_command) {
        pending_data_cmd_ = cmd;
        return;
    }
    if (cmd >= mpu::timebase_48 && cmd <= mpu::timebase_192) {
        timebase_ = 48 + 24 * (cmd - mpu::timebase_48);
        tempo_changed();
        return;
    }
    switch (cmd) {
    case mpu::all_thru_off: all_thru_off_ = true; break;
    case mpu::exclusive_to_host: exclusive_to_host_ = true; break;
    case mpu::common_to_host: common_to_host_ = true; break;
    case mpu::real_time_to_host: realtime_to_host_ = true; break;
    case mpu::uart_mode:
        mode_ = Mode::uart;
        playing_ = false;
        recording_ = false;
        clock_to_host_ = false;
        stop_clock_if_idle();
        break;
    case mpu::metronome_on:
        metronome_ = true;
        metronome_accents_ = false;
        break;
    case mpu::metronome_off: metronome_ = false; break;
    case mpu::metronome_accented:
        metronome_ = true;
        metronome_accents_ = true;
        break;
    case mpu::bender_off: bender_ = false; break;
    case mpu::bender_on: bender_ = true; break;
    case mpu::thru_off: thru_ = false; break;
    case mpu::thru_on:
        thru_ = true;
        all_thru_off_ = false;
        break;
    case mpu::measure_end_off: measure_end_ = false; break;
    case mpu::measure_end_on: measure_end_ = true; break;
    case mpu::conductor_off: conductor_ = false; break;
    case mpu::conductor_on: conductor_ = true; break;
    case mpu::clock_to_host_off:
        clock_to_host_ = false;
        stop_clock_if_idle();
        break;
    case mpu::clock_to_host_on:
        clock_to_host_ = true;
        start_clock_if_needed();
        break;
    case mpu::request_version: to_host(version); break;
    case mpu::request_revision: to_host(revision); break;
    case mpu::reset_relative_tempo:
        relative_tempo_ = 0x40;
        tempo_changed();
        break;
    case mpu::clear_play_counters:
        for (int k = 0; k < 8; ++k) {
            tracks_[k] = Track{};
            tracks_[k].active = (active_tracks_ >> k) & 1;
        }
        play_tick_ = 0;
        break;
    case mpu::clear_play_map: end_sounding_notes(); break;
    case mpu::clear_record_counter:
        record_tick_ = 0;
        record_mark_ = 0;
        break;
    default: break;  // acknowledged and otherwise of no effect here
    }
}

void Mpu401::data_command(uint8_t cmd, uint8_t value)
{
    switch (cmd) {
    case mpu::set_tempo:
        tempo_ = value < 8 ? 8 : value;  // the card's slowest tempo
        tempo_changed();
        break;
    case mpu::set_relative_tempo:
        relative_tempo_ = value == 0 ? 1 : value;
        tempo_changed();
        break;
    case mpu::set_clocks_per_beat: clocks_per_beat_ = value == 0 ? 1 : value; break;
    case mpu::set_beats_per_measure: beats_per_measure_ = value == 0 ? 1 : value; break;
    case mpu::set_clock_interval: clock_interval_ = value == 0 ? 1 : value; break;
    case mpu::set_active_tracks: active_tracks_ = value; break;
    case mpu::set_channels_1_8:
        channel_mask_ = static_cast<uint16_t>((channel_mask_ & 0xFF00) | value);
        break;
    case mpu::set_channels_9_16:
        channel_mask_ = static_cast<uint16_t>((channel_mask_ & 0x00FF) | (value << 8));
        break;
    default: break;
    }
}

void Mpu401::host_data(uint8_t value)
{
    if (pending_data_cmd_ >= 0) {
        uint8_t cmd = static_cast<uint8_t>(pending_data_cmd_);
        pending_data_cmd_ = -1;
        data_command(cmd, value);
        return;
    }
    if (playing_ && outstanding_ >= 0)
        answer_byte(value);
    // Anything else written to DATA has nowhere to go in intelligent mode.
}

}  // namespace card
