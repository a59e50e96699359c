// An instrument in another process at the far side of a pseudo-terminal, for the bank
// transfers on the real clock: it notes every byte it reads with the time it read it, and
// answers a DX7 bank request with a bank (active sensing woven in) or each D-110 tone request
// with that tone of a tone memory, at MIDI's pace; or it only listens.
#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

using bytes = std::vector<uint8_t>;

constexpr size_t log_size = 32768;

// What the far end heard, with the monotonic time each byte was read, in memory both
// processes see.
struct CableLog {
    std::atomic<uint32_t> got{0};
    uint8_t bytes[log_size] = {};
    int64_t at_ns[log_size] = {};
    std::atomic<uint32_t> answered{0};
};

enum class Plays { dx7_bank, d110_tones, listens };

struct Script {
    Plays plays;
    bytes bank;  // what it answers from
};

// Writes as an instrument's transmitter does, 3125 bytes a second, a few at a time.
inline bool write_paced(int master, const bytes& out)
{
    constexpr size_t chunk = 8;
    const int64_t start = bench::monotonic_ns();
    for (size_t i = 0; i < out.size(); i += chunk) {
        const int64_t due = start + static_cast<int64_t>(i) * 320'000;
        timespec at{static_cast<time_t>(due / 1'000'000'000),
                    static_cast<long>(due % 1'000'000'000)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        const size_t n = std::min(chunk, out.size() - i);
        if (write(master, out.data() + i, n) != static_cast<ssize_t>(n))
            return false;
    }
    return true;
}

// The reply to a complete message, or nothing.
inline bytes answer(const Script& s, const bytes& msg)
{
    if (s.plays == Plays::dx7_bank && msg == bytes{0xF0, 0x43, 0x20, 0x09, 0xF7}) {
        bytes out;
        for (size_t i = 0; i < s.bank.size(); ++i) {
            if (i % 150 == 75)
                out.push_back(0xFE);  // active sensing, every 50 ms or so
            out.push_back(s.bank[i]);
        }
        return out;
    }
    // RQ1 for tone m at 08 2m 00 from unit 17: the tone memory's message m.
    if (s.plays == Plays::d110_tones && msg.size() == 13 && msg[1] == 0x41 && msg[2] == 0x10 &&
        msg[4] == 0x11 && msg[5] == 0x08) {
        const size_t m = msg[6] / 2;
        if ((m + 1) * 266 <= s.bank.size())
            return bytes(s.bank.begin() + static_cast<long>(m * 266),
                         s.bank.begin() + static_cast<long>((m + 1) * 266));
    }
    return {};
}

[[noreturn]] inline void play_bank_instrument(int master, CableLog* log, const Script& s)
{
    bench::SpinningReader reader(master);
    bytes message;
    for (;;) {
        uint8_t buf[256];
        int64_t t = 0;
        const size_t n = reader.look(buf, sizeof buf, t);
        if (reader.closed())
            _exit(0);
        if (n == 0) {
            timespec pause{0, 50'000};
            nanosleep(&pause, nullptr);
            continue;
        }
        for (size_t k = 0; k < n; ++k) {
            const uint32_t at = log->got.load();
            if (at < log_size) {
                log->bytes[at] = buf[k];
                log->at_ns[at] = t;
            }
            log->got.store(at + 1);
            if (buf[k] == 0xF0)
                message.clear();
            message.push_back(buf[k]);
            if (buf[k] != 0xF7)
                continue;
            const bytes reply = answer(s, message);
            message.clear();
            if (reply.empty())
                continue;
            if (!write_paced(master, reply))
                _exit(0);
            log->answered.fetch_add(1);
        }
    }
}

}  // namespace bench
