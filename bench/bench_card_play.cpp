// The card playing a track on the real clock to a pseudo-terminal, with a host that answers
// its requests from a polling loop that sleeps in the platform's waits, and another process at
// the far side of the terminal taking each byte as it arrives: how much of a core the host
// costs, and how far each played event lands from its place on the tick grid.
//
// The grid starts where the card's clock did: one byte time before the MIDI Start reached the
// far end, since the Start is the first thing on the wire. An event of `n` ticks is due there
// when its last byte has had its wire time after tick n: start + n x tick + bytes x 320 us.
//
//     bench_card_play [seconds]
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
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "card/mpu401.h"
#include "instrument/raw_port.h"
#include "platform/pc.h"

namespace {

constexpr uint16_t data_port = 0x330;
constexpr uint16_t status_port = 0x331;
constexpr int tempo = 66;
constexpr int timebase = 96;  // command 0xC4
constexpr double tick_us = 60e6 / (tempo * timebase);
constexpr uint8_t step_ticks = 12;  // thirty-second notes
constexpr double byte_us = static_cast<double>(card::Mpu401::byte_us);
constexpr int peer_bound_ms = 60'000;

struct Arrival {
    uint8_t byte;
    int64_t t_ns;  // CLOCK_MONOTONIC when the far end read it
};

// The far end's log, in memory that both processes see.
struct PeerLog {
    static constexpr size_t limit = 1u << 16;
    std::atomic<uint32_t> count{0};
    Arrival arrivals[limit];
};

int64_t monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Stamps every byte from the master side until the program side closes the terminal. It
// spins instead of sleeping: a process woken from sleep on an idle core can be milliseconds
// late, which would be the stamp's error and not the card's. Its time is its own process's, not
// the program's.
[[noreturn]] void run_peer(int master, int go, PeerLog* log)
{
    pollfd g{go, POLLIN, 0};
    uint8_t go_byte = 0;
    if (poll(&g, 1, peer_bound_ms) <= 0 || read(go, &go_byte, 1) != 1)
        _exit(2);
    if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0)
        _exit(3);
    int64_t last = monotonic_ns();
    for (;;) {
        uint8_t buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        int64_t t = monotonic_ns();
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (t - last > int64_t{peer_bound_ms} * 1'000'000)
                _exit(4);  // nothing for so long: the program side is gone
            continue;
        }
        if (n <= 0)
            _exit(0);
        last = t;
        for (ssize_t i = 0; i < n; ++i) {
            uint32_t k = log->count.load(std::memory_order_relaxed);
            if (k >= PeerLog::limit)
                continue;
            log->arrivals[k] = Arrival{buf[i], t};
            log->count.store(k + 1, std::memory_order_release);
        }
    }
}

// Passes the card's bytes to the terminal and notes how long after its wire time each was
// handed over, which is the part of an event's error that the program side adds.
class Tap : public card::MidiPort {
public:
    Tap(card::MidiPort& inner, int64_t epoch_ns) : inner_(inner), epoch_ns_(epoch_ns) {}
    std::vector<double> late_us;
    std::vector<int64_t> handed_ns;
    void deliver(uint8_t byte, uint64_t t_us) override
    {
        int64_t due_ns = epoch_ns_ + static_cast<int64_t>(t_us) * 1000;
        int64_t now = monotonic_ns();
        late_us.push_back(static_cast<double>(now - due_ns) / 1e3);
        handed_ns.push_back(now);
        inner_.deliver(byte, t_us);
    }
    bool take(uint64_t t_us, uint8_t& byte) override { return inner_.take(t_us, byte); }
    uint64_t next_byte_us() const override { return inner_.next_byte_us(); }
    int wait_fd() const override { return inner_.wait_fd(); }

private:
    card::MidiPort& inner_;
    int64_t epoch_ns_;
};

// The far end ends by itself once the terminal has closed; one that does not is ended.
void reap(pid_t peer)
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

bool wait_ready(uint64_t until)
{
    while (inportb(status_port) & 0x40) {
        if (pc::now_us() >= until)
            return false;
        pc::wait_until(until);
    }
    return true;
}

void put(uint16_t port, uint8_t b)
{
    wait_ready(pc::now_us() + 65'000);
    outportb(port, b);
}

// Nearest rank.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    if (!(seconds > 0))
        seconds = 30.0;

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
        std::perror("pseudo-terminal");
        return 1;
    }
    std::string slave_path = ptsname(master);
    void* shared = mmap(nullptr, sizeof(PeerLog), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int go[2];
    if (shared == MAP_FAILED || pipe2(go, O_CLOEXEC) != 0) {
        std::perror("peer set-up");
        return 1;
    }
    PeerLog* log = new (shared) PeerLog;
    // Started before the slave side is opened, so that it holds no copy and sees it close.
    pid_t peer = fork();
    if (peer < 0) {
        std::perror("fork");
        return 1;
    }
    if (peer == 0) {
        close(go[1]);
        run_peer(master, go[0], log);
    }
    close(master);
    close(go[0]);

    pc::reset();
    std::string error;
    std::unique_ptr<instrument::RawPort> port = instrument::RawPort::open(slave_path, error);
    if (!port) {
        std::fprintf(stderr, "%s\n", error.c_str());
        close(go[1]);
        reap(peer);
        return 1;
    }
    // The platform's clock is the monotonic one, counted from its reset.
    const int64_t epoch_ns = monotonic_ns() - static_cast<int64_t>(pc::now_us()) * 1000;
    Tap tap(*port, epoch_ns);
    card::Mpu401 card;
    card.connect(&tap);
    pc::attach(&card);
    const uint8_t go_byte = 'g';
    if (write(go[1], &go_byte, 1) != 1)
        return 1;

    put(status_port, 0xFF);
    put(status_port, 0xC4);  // timebase 96
    put(status_port, 0xE0);
    put(data_port, tempo);
    put(status_port, 0xEC);  // track 1 only
    put(data_port, 0x01);
    put(status_port, 0xB8);

    double cpu0 = cpu_seconds();
    uint64_t t0 = pc::now_us();
    put(status_port, 0x0A);  // MIDI Start, play
    uint64_t end = t0 + static_cast<uint64_t>(seconds * 1e6);
    int note = 0;
    while (pc::now_us() < end) {
        if (inportb(status_port) & 0x80) {
            pc::wait_until(end);
            continue;
        }
        uint8_t b = inportb(data_port);
        if (b != 0xF0)
            continue;
        // A note on, then its note off as a note on of velocity 0, a step apart.
        put(data_port, step_ticks);
        put(data_port, 0x90);
        put(data_port, static_cast<uint8_t>(0x3C + note / 2 % 12));
        put(data_port, static_cast<uint8_t>(note % 2 ? 0x00 : 0x64));
        ++note;
    }
    double wall = static_cast<double>(pc::now_us() - t0) / 1e6;
    double cpu = cpu_seconds() - cpu0;

    // Stopped, and the wire given time to empty, before the cable is unplugged.
    put(status_port, 0x05);
    uint64_t drain = pc::now_us() + 100'000;
    while (pc::now_us() < drain) {
        if (!(inportb(status_port) & 0x80))
            inportb(data_port);
        else
            pc::wait_until(drain);
    }
    pc::detach(&card);
    port.reset();
    close(go[1]);
    reap(peer);

    // The events between the MIDI Start and the MIDI Stop, each three bytes with its status.
    uint32_t n = log->count.load(std::memory_order_acquire);
    const Arrival* a = log->arrivals;
    uint32_t i = 0;
    while (i < n && a[i].byte != 0xFA)
        ++i;
    if (i == n) {
        std::fprintf(stderr, "the far end saw no MIDI Start\n");
        return 1;
    }
    const double start_us = static_cast<double>(a[i].t_ns) / 1e3 - byte_us;
    std::vector<double> errors;
    double worst_early = 0;
    int wrong = 0;
    int k = 0;
    std::vector<uint8_t> msg;
    for (++i; i < n && a[i].byte != 0xFC; ++i) {
        msg.push_back(a[i].byte);
        if (msg.size() < 3)
            continue;
        uint8_t key = static_cast<uint8_t>(0x3C + k / 2 % 12);
        uint8_t velocity = k % 2 ? 0x00 : 0x64;
        if (msg[0] != 0x90 || msg[1] != key || msg[2] != velocity)
            ++wrong;
        double due = start_us + (k + 1) * step_ticks * tick_us + 3 * byte_us;
        double e = static_cast<double>(a[i].t_ns) / 1e3 - due;
        worst_early = std::min(worst_early, e);
        errors.push_back(std::fabs(e));
        msg.clear();
        ++k;
    }

    // The card sends nothing but the track, so the far end's bytes are the handed-over ones.
    std::vector<double> terminal_us;
    for (size_t j = 0; j < n && j < tap.handed_ns.size(); ++j)
        terminal_us.push_back(static_cast<double>(a[j].t_ns - tap.handed_ns[j]) / 1e3);
    double p99 = percentile(errors, 0.99);
    double share = 100.0 * cpu / wall;
    std::printf("card playing to a pseudo-terminal, real clock: tempo %d, timebase %d, a tick %.3f ms, "
                "an event every %d ticks\n",
                tempo, timebase, tick_us / 1e3, step_ticks);
    std::printf("  %-38s %10.2f s\n", "wall time", wall);
    std::printf("  %-38s %10.4f s  (%.3f %% of a core)\n", "CPU time", cpu, share);
    std::printf("  %-38s %10d  (%d not as sent)\n", "events at the far end", k, wrong);
    std::printf("  %-38s %10.0f us\n", "error against the tick grid: median", percentile(errors, 0.5));
    std::printf("  %-38s %10.0f us\n", "p99", p99);
    std::printf("  %-38s %10.0f us\n", "max", percentile(errors, 1.0));
    std::printf("  %-38s %10.0f us\n", "earliest (negative: before its time)", worst_early);
    std::printf("  %-38s %10zu\n", "events 500 us or more off",
                static_cast<size_t>(std::count_if(errors.begin(), errors.end(),
                                                  [](double e) { return e >= 500.0; })));
    std::printf("  of which, median / p99 / max of each byte:\n");
    std::printf("  %-38s %6.0f / %.0f / %.0f us\n", "handed to the terminal after wire time",
                percentile(tap.late_us, 0.5), percentile(tap.late_us, 0.99),
                percentile(tap.late_us, 1.0));
    std::printf("  %-38s %6.0f / %.0f / %.0f us\n", "through the terminal to the far end",
                percentile(terminal_us, 0.5), percentile(terminal_us, 0.99),
                percentile(terminal_us, 1.0));
    std::printf("  goal (under 1 %% of a core, p99 under 500 us): %s\n",
                share < 1.0 && p99 < 500.0 && k > 0 && wrong == 0 ? "met" : "NOT met");
    pc::reset();
    return 0;
}
