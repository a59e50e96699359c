// An instrument on a real cable for the program's transfers: another process on the master
// side of a pseudo-terminal, whose slave side the program opens through KELVO_MIDI. It keeps
// every byte it gets and answers each request (a message up to its 0xF7) with a reply, byte by
// byte at its pace; it may stay silent, hang up part-way, trickle or echo.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"

namespace cli_test {

using Bytes = std::vector<uint8_t>;

struct Instrument {
    Bytes reply;               // empty: it never answers
    int64_t gap_ns = 320'000;  // between the reply's bytes: MIDI's wire time
    int hang_up_after = -1;    // reply bytes written before it closes its side
    bool echoes = false;       // gives back every byte it gets, as a soft thru or a merge loop
};

// What both processes see.
struct CableLog {
    std::atomic<uint32_t> got{0};      // bytes the far end read
    uint8_t bytes[16384] = {};         // a whole bank too
    std::atomic<uint32_t> replied{0};  // reply bytes written
    std::atomic<bool> stop{false};     // the test is done with it
};

[[noreturn]] inline void play(int master, CableLog* log, const Instrument& i)
{
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) == 0) {
            if (log->stop.load())
                _exit(0);
            continue;
        }
        uint8_t buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            _exit(0);  // the program side has closed the cable
        if (i.echoes && write(master, buf, static_cast<size_t>(n)) != n)
            _exit(0);
        bool request_ended = false;
        for (ssize_t k = 0; k < n; ++k) {
            uint32_t at = log->got.load();
            if (at < sizeof log->bytes)
                log->bytes[at] = buf[k];
            log->got.store(at + 1);
            request_ended = request_ended || buf[k] == 0xF7;
        }
        if (!request_ended || i.reply.empty())
            continue;
        for (size_t k = 0; k < i.reply.size(); ++k) {
            if (log->stop.load())
                _exit(0);
            if (i.hang_up_after >= 0 && static_cast<int>(k) >= i.hang_up_after) {
                close(master);
                _exit(0);
            }
            if (write(master, &i.reply[k], 1) != 1)
                _exit(0);
            log->replied.store(static_cast<uint32_t>(k + 1));
            timespec gap{static_cast<time_t>(i.gap_ns / 1'000'000'000),
                         static_cast<long>(i.gap_ns % 1'000'000'000)};
            nanosleep(&gap, nullptr);
        }
    }
}

// The far end while a test lives: started with its instrument, the slave side held open by
// the test (raw, as a MIDI line is) so that it outlives the program's runs, ended with the test.
class FarEnd {
public:
    explicit FarEnd(const Instrument& instrument)
    {
        if (!bench::start_far_end(far_, [instrument](int master, CableLog* log) {
                play(master, log, instrument);
            }))
            return;
        slave_ = ::open(far_.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (slave_ < 0 || tcgetattr(slave_, &raw) != 0)
            return;
        cfmakeraw(&raw);
        ready_ = tcsetattr(slave_, TCSANOW, &raw) == 0 && bench::tell_far_end_to_begin(far_);
    }
    ~FarEnd()
    {
        if (far_.shared != nullptr)
            far_.shared->stop.store(true);
        if (slave_ >= 0)
            close(slave_);
        if (far_.pid > 0)
            bench::stop_far_end(far_);
    }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    bool ready() const { return ready_; }
    const std::string& path() const { return far_.slave_path; }

    Bytes received() const
    {
        uint32_t n = std::min<uint32_t>(far_.shared->got.load(), sizeof far_.shared->bytes);
        return Bytes(far_.shared->bytes, far_.shared->bytes + n);
    }
    uint32_t replied() const { return far_.shared->replied.load(); }

    // Waits (generously) until the far end has written `count` reply bytes.
    bool replied_at_least(uint32_t count) const
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (replied() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    bench::FarEnd<CableLog> far_;
    int slave_ = -1;
    bool ready_ = false;
};

}  // namespace cli_test
