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
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "card/mpu401.h"
#include "instrument/raw_port.h"
#include "platform/pc.h"

namespace {

using bench::Arrival;
using bench::percentile;

constexpr uint16_t data_port = 0x330;
constexpr uint16_t status_port = 0x331;
constexpr int tempo = 66;
constexpr int timebase = 96;  // command 0xC4
constexpr double tick_us = 60e6 / (tempo * timebase);
constexpr uint8_t step_ticks = 12;  // thirty-second notes
constexpr double byte_us = static_cast<double>(card::Mpu401::byte_us);

// The far end's log, in memory that both processes see.
struct PeerLog {
    static constexpr size_t limit = 1u << 16;
    std::atomic<uint32_t> count{0};
    Arrival arrivals[limit];
};

// Stamps every byte from the master side until the program side closes the terminal.
[[noreturn]] void run_peer(int master, PeerLog* log)
{
    bench::SpinningReader reader(master);
    for (;;) {
        uint8_t buf[256];
        int64_t t = 0;
        size_t n = reader.look(buf, sizeof buf, t);
        for (size_t i = 0; i < n; ++i)
            bench::append(log->count, log->arrivals, Arrival{buf[i], t});
    }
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

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    if (!(seconds > 0))
        seconds = 30.0;

    bench::FarEnd<PeerLog> far;
    if (!bench::start_far_end(far, run_peer))
        return 1;
    PeerLog* log = far.shared;

    pc::reset();
    std::unique_ptr<instrument::RawPort> port = bench::open_cable(far);
    if (!port)
        return 1;
    std::vector<double> late_us;
    std::vector<int64_t> handed_ns;
    bench::Tap tap(*port, bench::platform_epoch_ns());
    tap.note = [&](double late, int64_t at) {
        late_us.push_back(late);
        handed_ns.push_back(at);
    };
    card::Mpu401 card;
    card.connect(&tap);
    pc::attach(&card);
    if (!bench::tell_far_end_to_begin(far))
        return 1;

    put(status_port, 0xFF);
    put(status_port, 0xC4);  // timebase 96
    put(status_port, 0xE0);
    put(data_port, tempo);
    put(status_port, 0xEC);  // track 1 only
    put(data_port, 0x01);
    put(status_port, 0xB8);

    double cpu0 = bench::cpu_seconds();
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
    double cpu = bench::cpu_seconds() - cpu0;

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
    bench::stop_far_end(far);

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
    for (size_t j = 0; j < n && j < handed_ns.size(); ++j)
        terminal_us.push_back(static_cast<double>(a[j].t_ns - handed_ns[j]) / 1e3);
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
                percentile(late_us, 0.5), percentile(late_us, 0.99),
                percentile(late_us, 1.0));
    std::printf("  %-38s %6.0f / %.0f / %.0f us\n", "through the terminal to the far end",
                percentile(terminal_us, 0.5), percentile(terminal_us, 0.99),
                percentile(terminal_us, 1.0));
    std::printf("  goal (under 1 %% of a core, p99 under 500 us): %s\n",
                share < 1.0 && p99 < 500.0 && k > 0 && wrong == 0 ? "met" : "NOT met");
    pc::reset();
    return 0;
}
