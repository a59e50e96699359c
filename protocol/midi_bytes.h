// The bytes MIDI gives a meaning of their own, and the lengths of its messages. The card, its
// driver, the transfer and the instrument at the far end all read the same stream, so they
// take these from one place.
#pragma once

#include <cstdint>

namespace midi {

// A status byte has its top bit set; data bytes carry seven bits.
constexpr uint8_t status_bit = 0x80;
constexpr uint8_t data_mask = 0x7F;

// Channel messages: the kind in the high nibble of the status, the channel in the low one.
constexpr uint8_t kind_mask = 0xF0;
constexpr uint8_t channel_mask = 0x0F;
constexpr uint8_t note_off = 0x80;
constexpr uint8_t note_on = 0x90;
constexpr uint8_t key_pressure = 0xA0;
constexpr uint8_t control_change = 0xB0;
constexpr uint8_t program_change = 0xC0;
constexpr uint8_t channel_pressure = 0xD0;
constexpr uint8_t pitch_bend = 0xE0;
constexpr uint8_t last_channel_status = 0xEF;

constexpr uint8_t all_notes_off = 0x7B;  // the controller that ends every note of a channel

// System common messages.
constexpr uint8_t sysex_start = 0xF0;
constexpr uint8_t time_code = 0xF1;
constexpr uint8_t song_position = 0xF2;
constexpr uint8_t song_select = 0xF3;
constexpr uint8_t sysex_end = 0xF7;

// System real-time messages: one byte each, and they may come between any two bytes of another
// message.
constexpr uint8_t first_real_time = 0xF8;
constexpr uint8_t timing_clock = 0xF8;
constexpr uint8_t start = 0xFA;
constexpr uint8_t continue_play = 0xFB;
constexpr uint8_t stop = 0xFC;
constexpr uint8_t active_sensing = 0xFE;
constexpr uint8_t system_reset = 0xFF;

// Data bytes after a status, by its bits 6-4: note off, note on, key pressure, control change,
// program change, channel pressure, pitch bend, and 0 for the system statuses 0xF0-0xFF.
inline constexpr uint8_t data_lengths[8] = {2, 2, 2, 2, 1, 1, 2, 0};

constexpr int data_length(uint8_t status) { return data_lengths[(status >> 4) & 0x07]; }

// Data bytes after a System Common status; none after the others of 0xF0-0xF7.
constexpr int common_length(uint8_t status)
{
    if (status == song_position)
        return 2;
    if (status == time_code || status == song_select)
        return 1;
    return 0;
}

constexpr bool is_status(int byte) { return byte >= status_bit; }
constexpr bool is_real_time(int byte) { return byte >= first_real_time; }

}  // namespace midi
