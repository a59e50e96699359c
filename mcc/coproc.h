// The decoder of the card's messages in intelligent mode: event flag words that the main line
// polls and clears, and the record buffer that the card's recording stream fills.
#pragma once

#include <cstdint>

using request_hook_t = void (*)();

// The second-level handler for recording and playback; runs with interrupts disabled.
void coproc_slih(int byte);

// The record buffer: recording stores into it until fewer than 12 bytes of room are left,
// then ends it with a zero timing byte and the card's end mark (0x00 0xFC).
void rec_init(uint8_t* buffer, uint16_t size);
uint16_t rec_bytes();
uint16_t rec_overflow();

// Each reads its flag word and clears it, with interrupts disabled.
uint16_t track_efw(int n);  // track 1..8 as 0..7
uint16_t conductor_efw();
uint16_t clock_efw();
uint16_t playend_efw();
uint16_t recordend_efw();
uint16_t measurend_efw();
uint16_t cuepoint_efw();
uint16_t strk_end_efw();
uint16_t realtime_efw();  // 0, or the last real-time status 0xFA, 0xFB or 0xFC
uint16_t ackn_efw();      // the count of acknowledges, decreased by one
uint16_t spp_efw(uint16_t* position);
uint16_t smpte_efw(uint8_t* time);  // 4 bytes: hours, minutes, seconds, frames

// Routines run inside the interrupt path on each track / conductor data request; they must
// not wait for the card or the main line. Null for none.
void set_tdr_routine(request_hook_t routine);
void set_cdr_routine(request_hook_t routine);
