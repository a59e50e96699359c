// How long the card driver waits, in real time, where the card's DOS-era driver counted polls.
// The counts assumed a slow processor; these bounds are what those counts came to on one, and
// generous enough for the card's own answer times (a reset takes a few milliseconds, a MIDI
// byte 320 microseconds).
#pragma once

#include <cstdint>

namespace timeouts {

// 65535 reads of the status port, for the ready bit before a write and for an acknowledge.
constexpr uint64_t status_wait_us = 65'000;
// 65535 reads of the receive ring while opening, for the version byte.
constexpr uint64_t version_wait_us = 65'000;
// The 65535-iteration busy loop of line detection, between the reset and the request register.
constexpr uint64_t irq_delay_us = 5'000;
// 65535 reads of the request register in line detection.
constexpr uint64_t irq_request_wait_us = 65'000;
// 5000 polls of the receive ring for each byte of a System Exclusive reply.
constexpr uint64_t sysex_byte_wait_us = 500'000;
// The waits of recording and playback stop, which had no bound at all.
constexpr uint64_t stop_wait_us = 2'000'000;

}  // namespace timeouts
