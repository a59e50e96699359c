// The card's MIDI side and its place in the platform's discrete-event simulation: bytes out
// finish on the wire 320 microseconds apart, bytes in are taken no faster, and what comes in is
// passed through, recorded with timing bytes, or handed raw to the host in UART mode.
#include "card/mpu401.h"

#include <cstddef>

#include <algorithm>

#include "protocol/midi_bytes.h"
#include "protocol/mpu401_bytes.h"

namespace card {

void Mpu401::send_out(const uint8_t* bytes, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        uint64_t done = std::max(wire_free_us_, now_) + byte_us;
        wire_.push_back(WireByte{bytes[i], done});
        wire_free_us_ = done;
    }
}

void Mpu401::send_channel_message(const uint8_t* msg, size_t n)
{
    channels_used_ = static_cast<uint16_t>(channels_used_ | (1u << (msg[0] & midi::channel_mask)));
    send_out(msg, n);
}

uint64_t Mpu401::next_in_us() const
{
    if (!port_)
        return pc::forever;
    uint64_t planned = port_->next_byte_us();
    if (planned == UINT64_MAX)
        return pc::forever;
    return std::max(planned, in_ready_us_);
}

uint64_t Mpu401::next_event_us() const
{
    uint64_t t = busy_until_ > now_ ? busy_until_ : pc::forever;
    if (!wire_.empty())
        t = std::min(t, wire_.front().done_us);
    t = std::min(t, next_busy_tick_us());
    // A real port's descriptor is not looked at while a byte is still on MIDI IN; once it is
    // through, the card looks again.
    if (port_ && port_->wait_fd() >= 0 && in_ready_us_ > now_)
        t = std::min(t, in_ready_us_);
    return std::min(t, next_in_us());
}

// Events are run in time order, so that a byte that arrives between two ticks is stamped with
// the tick count of its own moment, however late the platform comes to advance the card.
void Mpu401::advance_to(uint64_t t_us)
{
    if (t_us < now_)
        return;
    for (;;) {
        uint64_t out = wire_.empty() ? pc::forever : wire_.front().done_us;
        uint64_t in = next_in_us();
        uint64_t tick = clock_running_ ? next_tick_us_ : pc::forever;
        uint64_t e = std::min({out, in, tick});
        if (e > t_us)
            break;
        now_ = std::max(now_, e);
        if (e == out) {
            WireByte wb = wire_.front();
            wire_.pop_front();
            if (port_)
                port_->deliver(wb.byte, wb.done_us);
        } else if (e == in) {
            take_input(e, true);
        } else {
            on_tick();
        }
    }
    now_ = t_us;
    take_input(t_us, false);
    if (port_)
        port_->flush();
}

// Only the bytes for the host raise the line: in UART mode every byte received, in intelligent
// mode what playing, recording and the clock bring and the system messages asked for. Thru
// and the card's own output raise nothing.
bool Mpu401::interrupts_possible() const
{
    return mode_ == Mode::uart || playing_ || recording_ || clock_to_host_ || exclusive_to_host_ ||
           common_to_host_ || realtime_to_host_;
}

// The card takes no byte while the one before is still on MIDI IN, so a readable port is no
// reason to wake before then.
int Mpu401::wait_fd() const { return port_ && now_ >= in_ready_us_ ? port_->wait_fd() : -1; }

// A port that announced a byte and then has none is not asked again before the next byte time,
// so a confused far end cannot hold the card in one instant.
void Mpu401::take_input(uint64_t t_us, bool announced)
{
    if (!port_ || t_us < in_ready_us_)
        return;
    uint8_t byte = 0;
    if (!port_->take(t_us, byte)) {
        if (announced)
            in_ready_us_ = t_us + byte_us;
        return;
    }
    in_ready_us_ = t_us + byte_us;
    midi_in(byte);
}

void Mpu401::midi_in(uint8_t b)
{
    if (mode_ == Mode::uart) {
        if (to_host_.size() >= settings_.uart_in_fifo) {
            ++lost_midi_in_;
            return;
        }
        to_host(b);
        return;
    }
    if (midi::is_real_time(b)) {  // may come anywhere, changes nothing
        if (realtime_to_host_ && b >= midi::start && b <= midi::stop) {
            uint8_t m[2] = {mpu::system_message, b};
            to_host(m, 2);
        }
        return;
    }
    if (b == midi::sysex_start) {
        in_exclusive_ = true;
        in_sysex_cut_ = false;
        in_sysex_len_ = 0;
        in_sysex_[in_sysex_len_++] = b;
        in_status_ = 0;
        return;
    }
    if (b == midi::sysex_end) {
        if (in_exclusive_ && !in_sysex_cut_ && in_sysex_len_ < in_sysex_.size()) {
            in_sysex_[in_sysex_len_++] = b;
            system_message_in(in_sysex_.data(), in_sysex_len_);
        }
        in_exclusive_ = false;
        return;
    }
    if (midi::is_status(b)) {
        in_exclusive_ = false;
        in_status_ = b;
        in_msg_[0] = b;
        in_len_ = 1;
        in_need_ = 1 + (b >= midi::sysex_start ? midi::common_length(b) : midi::data_length(b));
        if (in_need_ == 1) {  // tune request and the undefined ones
            system_message_in(in_msg_.data(), 1);
            in_status_ = 0;
            in_len_ = 0;
        }
        return;
    }
    if (in_exclusive_) {
        if (in_sysex_len_ + 1 < in_sysex_.size())
            in_sysex_[in_sysex_len_++] = b;
        else
            in_sysex_cut_ = true;  // too long to hand over whole: it is dropped
        return;
    }
    if (in_status_ == 0)
        return;          // a data byte with no status to belong to
    if (in_len_ == 0) {  // running status
        in_msg_[0] = in_status_;
        in_len_ = 1;
    }
    in_msg_[static_cast<size_t>(in_len_++)] = b;
    if (in_len_ < in_need_)
        return;
    if (in_status_ >= midi::sysex_start) {
        system_message_in(in_msg_.data(), static_cast<size_t>(in_len_));
        in_status_ = 0;
    } else {
        channel_message_in(in_msg_.data(), static_cast<size_t>(in_len_));
    }
    in_len_ = 0;
}

void Mpu401::channel_message_in(const uint8_t* msg, size_t n)
{
    if (thru_ && !all_thru_off_)
        send_channel_message(msg, n);
    if (!recording_)
        return;
    uint8_t status = msg[0];
    if (!(channel_mask_ & (1u << (status & midi::channel_mask))))
        return;
    uint8_t kind = status & midi::kind_mask;
    bool bender_class = kind == midi::key_pressure || kind == midi::control_change ||
                        kind == midi::channel_pressure || kind == midi::pitch_bend;
    if (bender_class && !bender_)
        return;
    uint8_t event[4];
    size_t k = 0;
    event[k++] = static_cast<uint8_t>(record_tick_ - record_mark_);
    if (settings_.record_full_status || status != record_status_)
        event[k++] = status;
    for (size_t i = 1; i < n; ++i)
        event[k++] = msg[i];
    record_status_ = status;
    record_mark_ = record_tick_;
    to_host(event, k);
}

void Mpu401::system_message_in(const uint8_t* msg, size_t n)
{
    bool wanted = msg[0] == midi::sysex_start ? exclusive_to_host_ : common_to_host_;
    if (!wanted || n + 1 > 260)
        return;
    uint8_t m[260];
    m[0] = mpu::system_message;
    std::copy(msg, msg + n, m + 1);
    to_host(m, n + 1);
}

void Mpu401::start_record()
{
    recording_ = true;
    record_tick_ = 0;
    record_mark_ = 0;
    record_status_ = 0;
    start_clock_if_needed();
    metro_tick_ = 0;
    if (metronome_)
        click();
}

void Mpu401::stop_record()
{
    if (!recording_)
        return;
    recording_ = false;
    uint8_t end[2] = {static_cast<uint8_t>(record_tick_ - record_mark_), mpu::data_end};
    to_host(end, 2);
    stop_clock_if_idle();
}

}  // namespace card
