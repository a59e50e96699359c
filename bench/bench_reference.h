// The reference player the timing benchmarks read the program against: the least a program can
// do to put timed bytes on the same kind of cable. It is a process of its own on a terminal of
// its own, read by the same far end, that sleeps to each message's due time on the monotonic
// clock and writes the message. What it achieves is the machine's own limit under whatever load
// the machine has while the program plays beside it, so the ratio of the two says what the
// program adds, where either figure alone says mostly how busy the machine was.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

// The player's terminal: the master side for the far end, the slave side's path for the player.
struct ReferenceCable {
    int master = -1;
    std::string slave_path;
};

// Opens the terminal. To be done before the far end starts, which takes the master side with it;
// the program side then closes its copy (see `ReferencePlayer::start`).
inline bool open_reference_cable(ReferenceCable& cable)
{
    cable.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (cable.master < 0 || grantpt(cable.master) != 0 || unlockpt(cable.master) != 0 ||
        !ptsname(cable.master)) {
        std::perror("reference pseudo-terminal");
        return false;
    }
    cable.slave_path = ptsname(cable.master);
    return true;
}

// One message of the player's, and the monotonic time at which its last byte is due at the far
// end. The message is written whole at that time; the player notes when it woke to write it.
struct Cue {
    int64_t due_ns;
    int64_t woke_ns;
    uint8_t bytes[3];
    uint8_t length;
};

// The player's script, in memory that both processes see: cues are added on the program side
// and played in order.
struct ReferenceScript {
    static constexpr size_t limit = 1u << 14;
    std::atomic<uint32_t> count{0};   // added
    std::atomic<uint32_t> played{0};  // written, their wake-ups noted
    Cue cues[limit];
};

// The errors of a run of played messages: arrival of the last byte against its due time.
struct Spread {
    std::vector<double> magnitude;  // us
    double lowest = 0;
    double highest = 0;
    void add(double e_us)
    {
        if (magnitude.empty() || e_us < lowest)
            lowest = e_us;
        if (magnitude.empty() || e_us > highest)
            highest = e_us;
        magnitude.push_back(e_us < 0 ? -e_us : e_us);
    }
};

namespace reference_detail {

inline bool write_whole(int fd, const uint8_t* bytes, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, bytes, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        bytes += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The player itself: told to play, it plays every cue added since, then says it has done.
[[noreturn]] inline void run_player(const std::string& slave_path, ReferenceScript* script,
                                    int command, int reply)
{
    // The program asks the same of the kernel for its own wake-ups: no timer slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    int fd = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (fd < 0 || tcgetattr(fd, &raw) != 0)
        _exit(6);
    cfmakeraw(&raw);
    if (tcsetattr(fd, TCSANOW, &raw) != 0)
        _exit(6);
    uint32_t played = 0;
    for (;;) {
        pollfd p{command, POLLIN, 0};
        uint8_t order = 0;
        if (poll(&p, 1, peer_bound_ms) <= 0 || read(command, &order, 1) != 1)
            break;
        uint32_t n = script->count.load(std::memory_order_acquire);
        for (; played < n; ++played) {
            Cue& c = script->cues[played];
            timespec at{static_cast<time_t>(c.due_ns / 1'000'000'000),
                        static_cast<long>(c.due_ns % 1'000'000'000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            c.woke_ns = monotonic_ns();
            if (!write_whole(fd, c.bytes, c.length))
                _exit(7);
            script->played.store(played + 1, std::memory_order_release);
        }
        const uint8_t done = 'd';
        if (write(reply, &done, 1) != 1)
            break;
    }
    close(fd);
    _exit(0);
}

}  // namespace reference_detail

class ReferencePlayer {
public:
    // Starts the player on `cable`, whose master side the far end already holds: the program
    // side's copy is closed, so that the far end sees the terminal close when the player ends.
    // To be called before the program opens its own cable, which the player must not hold.
    // False, said why, on failure.
    bool start(ReferenceCable& cable)
    {
        close(cable.master);
        cable.master = -1;
        void* memory = mmap(nullptr, sizeof(ReferenceScript), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        int command[2];
        int reply[2];
        if (memory == MAP_FAILED || pipe2(command, O_CLOEXEC) != 0 ||
            pipe2(reply, O_CLOEXEC) != 0) {
            std::perror("reference player set-up");
            return false;
        }
        script_ = new (memory) ReferenceScript;
        pid_ = fork();
        if (pid_ < 0) {
            std::perror("fork");
            return false;
        }
        if (pid_ == 0) {
            close(command[1]);
            close(reply[0]);
            reference_detail::run_player(cable.slave_path, script_, command[0], reply[1]);
        }
        close(command[0]);
        close(reply[1]);
        command_ = command[1];
        reply_ = reply[0];
        return true;
    }

    // Adds a message to the script; false once it is full.
    bool add(int64_t due_ns, const uint8_t* bytes, size_t length)
    {
        uint32_t k = script_->count.load(std::memory_order_relaxed);
        if (k >= ReferenceScript::limit || length == 0 || length > 3)
            return false;
        Cue& c = script_->cues[k];
        c.due_ns = due_ns;
        c.length = static_cast<uint8_t>(length);
        for (size_t i = 0; i < length; ++i)
            c.bytes[i] = bytes[i];
        script_->count.store(k + 1, std::memory_order_release);
        return true;
    }

    // Plays the messages added since the last call, in the player's own time.
    bool play()
    {
        const uint8_t order = 'p';
        return write(command_, &order, 1) == 1;
    }

    // Waits until the player has played them all; false when it does not within the bound.
    bool wait_played()
    {
        pollfd p{reply_, POLLIN, 0};
        uint8_t done = 0;
        return poll(&p, 1, peer_bound_ms) > 0 && read(reply_, &done, 1) == 1;
    }

    // Ends the player, which closes its terminal.
    void stop()
    {
        if (pid_ <= 0)
            return;
        close(command_);
        close(reply_);
        reap(pid_);
        pid_ = -1;
    }

    const Cue* cues() const { return script_->cues; }
    uint32_t count() const { return script_->count.load(std::memory_order_acquire); }

    // The errors of cues [from, to), whose bytes begin at `first_byte` of what the far end logged
    // from the player (`arrivals`, `arrived` of them); `first_byte` moves past them. A cue whose
    // bytes did not all arrive, or arrived changed, is counted in `wrong`. Its error's parts go
    // to `woke` (the player woken after the due time) and `terminal` (from then to the far end).
    void errors(uint32_t from, uint32_t to, const Arrival* arrivals, uint32_t arrived,
                uint32_t& first_byte, Spread& spread, Spread& woke, Spread& terminal,
                size_t& wrong) const
    {
        to = std::min(to, script_->played.load(std::memory_order_acquire));
        for (uint32_t k = from; k < to; ++k) {
            const Cue& c = script_->cues[k];
            bool same = first_byte + c.length <= arrived;
            for (uint32_t i = 0; same && i < c.length; ++i)
                same = arrivals[first_byte + i].byte == c.bytes[i];
            if (!same) {
                ++wrong;
                continue;
            }
            first_byte += c.length;
            const Arrival& last = arrivals[first_byte - 1];
            spread.add(static_cast<double>(last.t_ns - c.due_ns) / 1e3);
            woke.add(static_cast<double>(c.woke_ns - c.due_ns) / 1e3);
            terminal.add(static_cast<double>(last.t_ns - c.woke_ns) / 1e3);
        }
    }

private:
    ReferenceScript* script_ = nullptr;
    pid_t pid_ = -1;
    int command_ = -1;
    int reply_ = -1;
};

// The ratio of the program's p99 to the player's, which the timing goal bounds.
constexpr double reference_ratio_goal = 1.5;

inline double p99_ratio(const Spread& program, const Spread& reference)
{
    double r = percentile(reference.magnitude, 0.99);
    if (program.magnitude.empty() || reference.magnitude.empty() || !(r > 0))
        return INFINITY;
    return percentile(program.magnitude, 0.99) / r;
}

// The program's errors beside the player's, and their p99 ratio.
inline void print_against_reference(const char* what, const Spread& program,
                                    const Spread& reference)
{
    std::printf("  %-44s %9s %9s\n", what, "program", "reference");
    auto row = [&](const char* name, double p) {
        std::printf("    %-42s %9.0f %9.0f\n", name, percentile(program.magnitude, p),
                    percentile(reference.magnitude, p));
    };
    row("median", 0.5);
    row("p99", 0.99);
    row("max", 1.0);
    std::printf("    %-42s %+9.0f %+9.0f\n", "earliest (negative: before its time)", program.lowest,
                reference.lowest);
    auto off = [](const Spread& s) {
        return static_cast<size_t>(std::count_if(s.magnitude.begin(), s.magnitude.end(),
                                                 [](double e) { return e >= 500.0; }));
    };
    std::printf("    %-42s %9zu %9zu\n", "500 us or more off", off(program), off(reference));
    std::printf("    %-42s %9zu %9zu\n", "messages measured", program.magnitude.size(),
                reference.magnitude.size());
    std::printf("  %-44s %9.2f  (goal at most %.1f)\n", "p99 ratio, program to reference",
                p99_ratio(program, reference), reference_ratio_goal);
}

}  // namespace bench
