// The MPU-401's side of its two ports: the command bytes the host writes, the bytes the card
// sends back of its own, and the status port's bits. The driver and the card model speak
// through these, so both take them from here.
#pragma once

#include <cstdint>

namespace mpu {

// Status port: a bit that is 0 means "yes".
constexpr uint8_t status_no_byte = 0x80;     // DSR: no byte waits for the host
constexpr uint8_t status_busy = 0x40;        // DRR: the card will not take a write
constexpr uint8_t status_other_bits = 0x3F;  // read as 1 always

// Commands without a data byte.
constexpr uint8_t reset = 0xFF;  // also the one command that ends UART mode
constexpr uint8_t uart_mode = 0x3F;
constexpr uint8_t request_version = 0xAC;
constexpr uint8_t request_revision = 0xAD;

// 0x00-0x2F are a bit field: bits 1-0 send a real-time message (Stop, Start, Continue), bits
// 3-2 stop or start playing, bits 5-4 stop or start recording.
constexpr uint8_t last_start_stop = 0x2F;
constexpr uint8_t stop_play = 0x05;     // with MIDI Stop
constexpr uint8_t start_play = 0x0A;    // with MIDI Start
constexpr uint8_t stop_record = 0x11;   // with MIDI Stop
constexpr uint8_t start_record = 0x22;  // with MIDI Start

constexpr uint8_t all_thru_off = 0x33;
constexpr uint8_t exclusive_to_host = 0x37;
constexpr uint8_t common_to_host = 0x38;
constexpr uint8_t real_time_to_host = 0x39;
constexpr uint8_t metronome_on = 0x83;
constexpr uint8_t metronome_off = 0x84;
constexpr uint8_t metronome_accented = 0x85;
constexpr uint8_t bender_off = 0x86;
constexpr uint8_t bender_on = 0x87;  // pitch bend, pressure and controllers recorded
constexpr uint8_t thru_off = 0x88;
constexpr uint8_t thru_on = 0x89;
constexpr uint8_t measure_end_off = 0x8C;
constexpr uint8_t measure_end_on = 0x8D;
constexpr uint8_t conductor_off = 0x8E;
constexpr uint8_t conductor_on = 0x8F;
constexpr uint8_t clock_to_host_off = 0x94;
constexpr uint8_t clock_to_host_on = 0x95;
constexpr uint8_t reset_relative_tempo = 0xB1;
constexpr uint8_t clear_play_counters = 0xB8;
constexpr uint8_t clear_play_map = 0xB9;
constexpr uint8_t clear_record_counter = 0xBA;

// Timebase commands: 48 ticks a beat at 0xC2, 24 more for each one above, up to 192 at 0xC8.
constexpr uint8_t timebase_48 = 0xC2;
constexpr uint8_t timebase_96 = 0xC4;
constexpr uint8_t timebase_192 = 0xC8;

// Commands 0xE0-0xEF take the next byte written to the data port as their value.
constexpr uint8_t first_data_command = 0xE0;
constexpr uint8_t last_data_command = 0xEF;
constexpr uint8_t set_tempo = 0xE0;  // beats a minute
constexpr uint8_t set_relative_tempo = 0xE1;
constexpr uint8_t set_clocks_per_beat = 0xE4;  // MIDI clocks a metronome beat
constexpr uint8_t set_beats_per_measure = 0xE6;
constexpr uint8_t set_clock_interval = 0xE7;  // a clock-to-host message every value/4 ticks
constexpr uint8_t set_active_tracks = 0xEC;   // a bit a track
constexpr uint8_t set_channels_1_8 = 0xEE;    // a bit a channel that is recorded
constexpr uint8_t set_channels_9_16 = 0xEF;

// What the card sends to the host in intelligent mode. Timing bytes, before an event, are
// 0x00-0xEF; the rest stand alone or after a timing byte.
constexpr uint8_t last_timing = 0xEF;
constexpr uint8_t track_request = 0xF0;  // plus the track, 0-7: the next event, please
constexpr uint8_t last_track_request = 0xF7;
constexpr uint8_t timing_overflow = 0xF8;    // 240 ticks with no event
constexpr uint8_t measure_end = 0xF9;        // after a timing byte
constexpr uint8_t conductor_request = 0xF9;  // alone: the conductor's next event, please
constexpr uint8_t data_end = 0xFC;  // after a timing byte: the track's end; alone: all ended
constexpr uint8_t clock_to_host = 0xFD;
constexpr uint8_t acknowledge = 0xFE;
constexpr uint8_t system_message = 0xFF;  // before a system message passed to the host

}  // namespace mpu
