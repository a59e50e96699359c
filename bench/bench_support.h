// What the benchmarks on the real clock share: a pseudo-terminal as the card's cable with
// another process at its far side, a record in memory that both processes see, and the clocks
// that both are timed by. Each benchmark is a program of its own, so this is all inline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "card/midi_port.h"
#include "instrument/raw_port.h"
#include "platform/pc.h"

namespace bench {

// How long either side waits for the other before taking it to be gone.
constexpr int peer_bound_ms = 60'000;

struct Arrival {
    uint8_t byte;
    int64_t t_ns;  // CLOCK_MONOTONIC when the far end read it
};

inline int64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A program built beside this benchmark, by its path (the name alone when that is unknown).
inline std::string beside_this_program(const char* name)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return name;
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

// The calling thread's CPU: the program's side of a benchmark, without the sound thread that
// may render beside it (bench_sound.h).
inline double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The monotonic reading at which the platform's real clock stood at 0, since it counts from its
// reset on the monotonic clock.
inline int64_t platform_epoch_ns()
{
    return monotonic_ns() - static_cast<int64_t>(pc::now_us()) * 1000;
}

// Nearest rank.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}

// The far end ends by itself once the terminal has closed; one that does not is ended.
inline void reap(pid_t peer)
{
    for (int i = 0; i < peer_bound_ms / 10; ++i) {
        if (waitpid(peer, nullptr, WNOHANG) == peer)
            return;
        timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
}

// The other process, holding the master side of the terminal, and what the program side needs
// of it: the slave side's path, the shared record and the pipe that tells it to begin.
template <typename Shared>
struct FarEnd {
    Shared* shared = nullptr;
    std::string slave_path;
    pid_t pid = -1;
    int go = -1;
};

// Opens the terminal, makes the shared record and starts the far end, which calls
// `run(master, shared)` once told to begin and must never return. False, said why, on failure.
template <typename Shared, typename Run>
bool start_far_end(FarEnd<Shared>& far, Run run)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
        std::perror("pseudo-terminal");
        return false;
    }
    far.slave_path = ptsname(master);
    void* memory =
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int go[2];
    if (memory == MAP_FAILED || pipe2(go, O_CLOEXEC) != 0) {
        std::perror("peer set-up");
        return false;
    }
    far.shared = new (memory) Shared;
    // Started before the slave side is opened, so that it holds no copy and sees it close.
    far.pid = fork();
    if (far.pid < 0) {
        std::perror("fork");
        return false;
    }
    if (far.pid == 0) {
        close(go[1]);
        pollfd g{go[0], POLLIN, 0};
        uint8_t go_byte = 0;
        if (poll(&g, 1, peer_bound_ms) <= 0 || read(go[0], &go_byte, 1) != 1)
            _exit(2);
        run(master, far.shared);
        _exit(0);
    }
    close(master);
    close(go[0]);
    far.go = go[1];
    return true;
}

template <typename Shared>
bool tell_far_end_to_begin(const FarEnd<Shared>& far)
{
    const uint8_t go_byte = 'g';
    return write(far.go, &go_byte, 1) == 1;
}

// To be called once the terminal's slave side is closed, which is what ends the far end.
template <typename Shared>
void stop_far_end(FarEnd<Shared>& far)
{
    close(far.go);
    reap(far.pid);
}

// The program side of the cable; null, said why and the far end let go, when it cannot be
// opened.
template <typename Shared>
std::unique_ptr<instrument::RawPort> open_cable(FarEnd<Shared>& far)
{
    std::string error;
    std::unique_ptr<instrument::RawPort> port = instrument::RawPort::open(far.slave_path, error);
    if (!port) {
        std::fprintf(stderr, "%s\n", error.c_str());
        stop_far_end(far);
    }
    return port;
}

// A far end's log entry, in the shared record; once the log is full the rest is dropped.
template <typename T, size_t N>
void append(std::atomic<uint32_t>& count, T (&log)[N], const T& entry)
{
    uint32_t k = count.load(std::memory_order_relaxed);
    if (k >= N)
        return;
    log[k] = entry;
    count.store(k + 1, std::memory_order_release);
}

// The looks of a far end that spins on the master side instead of sleeping: a process woken from
// sleep on an idle core can be milliseconds late, which would be the error of its stamps and
// times and not the card's. Its time is its own process's, not the program's. A far end with
// more than one terminal keeps a reader for each and ends once all have closed.
class SpinningReader {
public:
    explicit SpinningReader(int master) : master_(master)
    {
        if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0)
            _exit(3);
        last_ = monotonic_ns();
    }

    // Reads what the terminal holds into `buf` and stamps the look in `t`: the count of bytes,
    // 0 for none yet or once the terminal has closed. Ends the far end when nothing has come
    // for so long that the side writing must be gone.
    size_t look(uint8_t* buf, size_t size, int64_t& t)
    {
        if (closed_)
            return 0;
        ssize_t n = read(master_, buf, size);
        t = monotonic_ns();
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (t - last_ > int64_t{peer_bound_ms} * 1'000'000)
                _exit(4);
            return 0;
        }
        if (n <= 0) {
            closed_ = true;
            return 0;
        }
        last_ = t;
        return static_cast<size_t>(n);
    }

    bool closed() const { return closed_; }

private:
    int master_;
    int64_t last_ = 0;
    bool closed_ = false;
};

// Passes the card's bytes to the terminal and, while `note` is set, tells it each byte with its
// wire time (when the card means it to reach the far end) and when it was handed over, both on
// the monotonic clock: the part of an event's error that the program side adds.
class Tap : public card::MidiPort {
public:
    Tap(card::MidiPort& inner, int64_t epoch_ns) : inner_(inner), epoch_ns_(epoch_ns) {}
    std::function<void(uint8_t byte, int64_t due_ns, int64_t handed_ns)> note;
    void deliver(uint8_t byte, uint64_t t_us) override
    {
        if (note)
            note(byte, epoch_ns_ + static_cast<int64_t>(t_us) * 1000, monotonic_ns());
        inner_.deliver(byte, t_us);
    }
    bool take(uint64_t t_us, uint8_t& byte) override { return inner_.take(t_us, byte); }
    uint64_t next_byte_us() const override { return inner_.next_byte_us(); }
    int wait_fd() const override { return inner_.wait_fd(); }
    void flush() override { inner_.flush(); }

private:
    card::MidiPort& inner_;
    int64_t epoch_ns_;
};

}  // namespace bench
