// One track recorded from the instrument into memory through the card's intelligent mode, and
// played back through it, with a running beat count in a small window.
#pragma once

#include <cstdint>

constexpr int track_buffer_size = 8192;

void setupmcc();
void makeseqwindow();
void tdr();
uint16_t mddl(uint16_t status);

// The recorded track as it stands, for those that look at it (tests, benchmarks).
const uint8_t* kM_track_data();
uint16_t kM_track_size();
