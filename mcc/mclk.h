// The host's side of the card's musical clock: a running count of ticks from the card's
// clock-to-host messages, and up to 16 timed requests, each a countdown in ticks that sets a
// caller's flag word to 0xFF when it runs out.
#pragma once

#include <cstdint>

constexpr int trq_entries = 16;

void mclk_init(uint16_t step);  // ticks that one clock-to-host message stands for
void mclk_start();              // clock to host on; counting starts at the first message
void mclk_stop();               // clock to host off
uint16_t midi_clock();          // ticks since the last call; the count restarts
void clock_tic();               // one clock-to-host message, from the decoder

// A handle (0..15), or -1 when all entries are in use. The flag word belongs to the caller
// and must stay valid until end_trq.
int set_trq(uint16_t* efw, uint16_t ticks);
void set_trq_time(int handle, uint16_t ticks);
void add_trq_time(int handle, int16_t ticks);
void end_trq(int handle);
void clear_efw(uint16_t* efw);
