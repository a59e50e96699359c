// The card's intelligent-mode message stream, decoded one byte at a time in the interrupt path.
#include "mcc/coproc.h"

#include <cstring>

#include "mcc/interrupts_off.h"
#include "mcc/mclk.h"
#include "protocol/midi_bytes.h"
#include "protocol/mpu401_bytes.h"

namespace {

enum slih_state_t {
    state_message,
    state_event,
    state_data,
    state_system,
    state_exclusive,
    state_spp_low,
    state_spp_high,
    state_marker,
};

constexpr int capture_size = 16;
constexpr uint16_t low_room = 12;
// A full time code message, behind the card's system message mark: F0 7F <device> 01 01 and
// the hours, minutes, seconds and frames.
constexpr uint8_t universal_real_time = 0x7F;
constexpr uint8_t time_code_message = 0x01;
constexpr uint8_t full_frame = 0x01;

slih_state_t slih_state = state_message;
uint8_t data_left = 0;
uint8_t running_count = 2;
const auto& msg_data_len = midi::data_lengths;
uint8_t capture[capture_size];
int capture_fill = 0;
bool capture_overrun = false;  // the event grew past the capture area and will be dropped
uint8_t spp_low = 0;
const uint8_t end_mark[2] = {0x00, mpu::data_end};

uint8_t* rec_buffer = nullptr;
uint16_t rec_size = 0;  // the real size, which every store is checked against
uint16_t rec_count = 0;
uint16_t rec_room = 0;
uint16_t rec_overflow_flag = 1;

request_hook_t tdr_routine = nullptr;
request_hook_t cdr_routine = nullptr;

uint16_t track_flags[8] = {};
uint16_t conductor_flag = 0;
uint16_t ackn_count = 0;
uint16_t playend_flag = 0;
uint16_t recordend_flag = 0;
uint16_t measurend_flag = 0;
uint16_t clock_count = 0;
uint16_t cuepoint_flag = 0;
uint16_t spp_flag = 0;
uint16_t smpte_flag = 0;
uint16_t strk_end_flag = 0;
uint16_t spp_value = 0;
uint8_t smpte_value[4] = {};
uint16_t realtime_value = 0;

void capture_byte(int byte)
{
    if (capture_fill < capture_size)
        capture[capture_fill++] = static_cast<uint8_t>(byte);
    else
        capture_overrun = true;
}

void drop_event()
{
    capture_fill = 0;
    capture_overrun = false;
}

void append(const uint8_t* bytes, int n)
{
    std::memcpy(rec_buffer + rec_count, bytes, static_cast<size_t>(n));
    rec_count = static_cast<uint16_t>(rec_count + n);
}

// Ends the buffer with the end mark where it still fits; the mark is what playback stops at.
void close_buffer()
{
    if (rec_size - rec_count >= 2)
        append(end_mark, 2);
    rec_overflow_flag = 1;
}

// rec_room counts only the events, not the end marks, so the real room behind rec_count is
// what decides: an event goes in only with room for the end mark behind it, and one that does
// not fit closes the buffer instead of being cut.
void store_event()
{
    if (!capture_overrun && rec_overflow_flag == 0 && rec_buffer) {
        int real_room = rec_size - rec_count;
        if (capture_fill + 2 > real_room) {
            close_buffer();
        } else {
            append(capture, capture_fill);
            rec_room = static_cast<uint16_t>(rec_room - capture_fill);
            if (rec_room < low_room)
                close_buffer();
        }
    }
    drop_event();
}

bool is_time_code()
{
    return capture_fill >= 6 && capture[0] == mpu::system_message &&
           capture[1] == midi::sysex_start && capture[2] == universal_real_time &&
           capture[4] == time_code_message && capture[5] == full_frame;
}

void on_message(int byte)
{
    if (byte <= mpu::last_timing) {
        capture_byte(byte);
        slih_state = state_event;
        return;
    }
    if (byte <= mpu::last_track_request) {
        track_flags[byte - mpu::track_request] = 1;
        if (tdr_routine)
            tdr_routine();
        return;
    }
    switch (byte) {
    case mpu::timing_overflow:
        capture_byte(byte);
        store_event();
        break;
    case mpu::conductor_request:
        conductor_flag = 1;
        if (cdr_routine)
            cdr_routine();
        break;
    case mpu::data_end: playend_flag = 1; break;
    case mpu::clock_to_host:
        ++clock_count;
        clock_tic();
        break;
    case mpu::acknowledge: ++ackn_count; break;
    case mpu::system_message:
        capture_byte(byte);
        slih_state = state_system;
        break;
    default:  // 0xFA, 0xFB
        break;
    }
}

// After a timing byte the card sends a channel message, a running-status data byte, a measure
// end or its end of data. Any other status is no part of the recording stream: the event is
// dropped and the running status kept for what follows.
void on_event(int byte)
{
    capture_byte(byte);
    if (!midi::is_status(byte)) {
        uint8_t n = static_cast<uint8_t>(running_count - 1);
        if (n == 0) {
            store_event();
            slih_state = state_message;
        } else {
            data_left = n;
            slih_state = state_data;
        }
        return;
    }
    if (byte <= midi::last_channel_status) {
        data_left = running_count = msg_data_len[(byte & 0x70) >> 4];
        slih_state = state_data;
        return;
    }
    if (byte == mpu::measure_end)
        measurend_flag = 1;
    if (byte == mpu::data_end)
        recordend_flag = 1;
    if (byte == mpu::measure_end || byte == mpu::data_end)
        store_event();
    else
        drop_event();
    slih_state = state_message;
}

void on_data(int byte)
{
    capture_byte(byte);
    if (--data_left == 0) {
        store_event();
        slih_state = state_message;
    }
}

void on_system(int byte)
{
    capture_byte(byte);
    switch (byte) {
    case midi::system_reset:  // a marker; the byte after it says which
        slih_state = state_marker;
        return;
    case midi::sysex_start: slih_state = state_exclusive; return;
    case midi::song_position: slih_state = state_spp_low; return;
    case midi::song_select:
        data_left = 1;
        slih_state = state_data;
        return;
    case midi::start:
    case midi::continue_play:
    case midi::stop: realtime_value = static_cast<uint16_t>(byte); break;
    default: break;
    }
    drop_event();
    slih_state = state_message;
}

void on_exclusive(int byte)
{
    capture_byte(byte);
    if (!midi::is_status(byte))
        return;
    if (is_time_code()) {
        if (capture_fill >= 10) {
            std::memcpy(smpte_value, capture + 6, 4);
            smpte_flag = 1;
        }
        drop_event();
    } else {
        store_event();
    }
    slih_state = state_message;
}

uint16_t take(uint16_t& word)
{
    interrupts_off guard;
    uint16_t value = word;
    word = 0;
    return value;
}

}  // namespace

void coproc_slih(int byte)
{
    byte &= 0xFF;
    switch (slih_state) {
    case state_message: on_message(byte); break;
    case state_event: on_event(byte); break;
    case state_data: on_data(byte); break;
    case state_system: on_system(byte); break;
    case state_exclusive: on_exclusive(byte); break;
    case state_spp_low:
        spp_low = static_cast<uint8_t>(byte & midi::data_mask);
        slih_state = state_spp_high;
        break;
    case state_spp_high:
        spp_value = static_cast<uint16_t>(byte * 128 + spp_low);
        spp_flag = 1;
        drop_event();
        slih_state = state_message;
        break;
    case state_marker:
        if (byte == 0x00)
            cuepoint_flag = 1;
        else if (byte == 0x01)
            strk_end_flag = 1;
        drop_event();
        slih_state = state_message;
        break;
    }
}

void rec_init(uint8_t* buffer, uint16_t size)
{
    interrupts_off guard;
    rec_buffer = buffer;
    rec_size = buffer ? size : 0;
    rec_room = rec_size;
    rec_count = 0;
    rec_overflow_flag = 0;
    ackn_count = 0;
    playend_flag = 0;
    recordend_flag = 0;
    conductor_flag = 0;
    measurend_flag = 0;
    for (uint16_t& f : track_flags)
        f = 0;
}

uint16_t rec_bytes() { return rec_count; }
uint16_t rec_overflow() { return take(rec_overflow_flag); }

uint16_t track_efw(int n)
{
    if (n < 0 || n > 7)
        return 0;
    return take(track_flags[n]);
}

uint16_t conductor_efw() { return take(conductor_flag); }
uint16_t clock_efw() { return take(clock_count); }
uint16_t playend_efw() { return take(playend_flag); }
uint16_t recordend_efw() { return take(recordend_flag); }
uint16_t measurend_efw() { return take(measurend_flag); }
uint16_t cuepoint_efw() { return take(cuepoint_flag); }
uint16_t strk_end_efw() { return take(strk_end_flag); }
uint16_t realtime_efw() { return take(realtime_value); }

uint16_t ackn_efw()
{
    interrupts_off guard;
    uint16_t value = ackn_count;
    if (ackn_count != 0)
        --ackn_count;
    return value;
}

uint16_t spp_efw(uint16_t* position)
{
    interrupts_off guard;
    uint16_t value = spp_flag;
    spp_flag = 0;
    if (value && position)
        *position = spp_value;
    return value;
}

uint16_t smpte_efw(uint8_t* time)
{
    interrupts_off guard;
    uint16_t value = smpte_flag;
    smpte_flag = 0;
    if (value && time)
        std::memcpy(time, smpte_value, 4);
    return value;
}

void set_tdr_routine(request_hook_t routine) { tdr_routine = routine; }
void set_cdr_routine(request_hook_t routine) { cdr_routine = routine; }
