// The card playing a track on the real clock to a pseudo-terminal, with a host that answers
// its requests from a polling loop that sleeps in the platform's waits, and another process at
// the far side of the terminal taking each byte as it arrives: how much of a core the host
// costs, and how far each played event lands from its place on the tick grid.
//
// The grid is anchored on the first event's due time as the card means it (the wire time of its
// last byte), and an event k steps later is due k steps of ticks after that: the card's ticks
// are held to the tempo, and no one late arrival moves every other event's error. Beside the
// program, in the same run, the reference player (bench_reference.h) plays the same notes on the
// same grid half a tick later on a terminal of its own, read by the same far end; the goal is a
// p99 at most 1.5 times the player's.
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

#include "bench/bench_reference.h"
#include "bench/bench_sound.h"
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
constexpr double step_us = step_ticks * tick_us;

// The k-th note message the track plays: a note on, then its note off as a note on of velocity
// 0, a step apart.
void note_message(int k, uint8_t (&msg)[3])
{
    msg[0] = 0x90;
    msg[1] = static_cast<uint8_t>(0x3C + k / 2 % 12);
    msg[2] = static_cast<uint8_t>(k % 2 ? 0x00 : 0x64);
}

// The far end's logs, in memory that both processes see.
struct PeerLog {
    static constexpr size_t limit = 1u << 16;
    std::atomic<uint32_t> count{0};
    Arrival arrivals[limit];
    std::atomic<uint32_t> reference_count{0};
    Arrival reference_arrivals[limit];
};

// Stamps every byte from both master sides until both terminals have closed.
[[noreturn]] void run_peer(int master, int reference_master, PeerLog* log)
{
    bench::SpinningReader reader(master);
    bench::SpinningReader reference(reference_master);
    while (!reader.closed() || !reference.closed()) {
        uint8_t buf[256];
        int64_t t = 0;
        size_t n = reader.look(buf, sizeof buf, t);
        for (size_t i = 0; i < n; ++i)
            bench::append(log->count, log->arrivals, Arrival{buf[i], t});
        n = reference.look(buf, sizeof buf, t);
        for (size_t i = 0; i < n; ++i)
            bench::append(log->reference_count, log->reference_arrivals, Arrival{buf[i], t});
    }
    _exit(0);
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

    bench::ReferenceCable reference_cable;
    if (!bench::open_reference_cable(reference_cable))
        return 1;
    const int reference_master = reference_cable.master;
    bench::FarEnd<PeerLog> far;
    if (!bench::start_far_end(far, [reference_master](int master, PeerLog* log) {
            run_peer(master, reference_master, log);
        }))
        return 1;
    PeerLog* log = far.shared;
    bench::ReferencePlayer reference;
    if (!reference.start(reference_cable))
        return 1;

    pc::reset();
    std::unique_ptr<instrument::RawPort> port = bench::open_cable(far);
    if (!port)
        return 1;
    struct Handed {
        uint8_t byte;
        int64_t due_ns;
        int64_t handed_ns;
    };
    std::vector<Handed> handed;
    bench::Tap tap(*port, bench::platform_epoch_ns());
    bench::BenchSound sound;
    if (!sound.start())
        return 1;
    tap.note = [&handed, &sound](uint8_t byte, int64_t due, int64_t at) {
        sound.byte(byte, static_cast<uint64_t>(due / 1000));
        handed.push_back(Handed{byte, due, at});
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

    // The player's first note is due where the card's will be, half a tick on, so that the two
    // never wake at the same moment; it plays as many as fit in the same time.
    const int64_t reference_first_ns =
        bench::monotonic_ns() + static_cast<int64_t>((step_us + 3 * byte_us + tick_us / 2) * 1e3);
    for (int k = 0; k < static_cast<int>(seconds * 1e6 / step_us); ++k) {
        uint8_t msg[3];
        note_message(k, msg);
        reference.add(reference_first_ns + static_cast<int64_t>(k * step_us * 1e3), msg, 3);
    }
    if (!reference.play())
        return 1;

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
        uint8_t msg[3];
        note_message(note, msg);
        put(data_port, step_ticks);
        for (uint8_t m : msg)
            put(data_port, m);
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
    bool reference_done = reference.wait_played();
    reference.stop();
    pc::detach(&card);
    port.reset();
    bench::stop_far_end(far);
    if (!reference_done) {
        std::fprintf(stderr, "the reference player did not finish\n");
        return 1;
    }

    // The events between the MIDI Start and the MIDI Stop, each three bytes with its status.
    // The card sends nothing but the track, so the far end's bytes are the handed-over ones.
    uint32_t n = log->count.load(std::memory_order_acquire);
    const Arrival* a = log->arrivals;
    uint32_t i = 0;
    while (i < n && a[i].byte != 0xFA)
        ++i;
    size_t h = 0;
    while (h < handed.size() && handed[h].byte != 0xFA)
        ++h;
    if (i + 3 >= n || h + 3 >= handed.size()) {
        std::fprintf(stderr, "the far end saw no MIDI Start and event after it\n");
        return 1;
    }
    const double first_due_us = static_cast<double>(handed[h + 3].due_ns) / 1e3;
    bench::Spread played;
    int wrong = 0;
    int k = 0;
    std::vector<uint8_t> msg;
    for (++i; i < n && a[i].byte != 0xFC; ++i) {
        msg.push_back(a[i].byte);
        if (msg.size() < 3)
            continue;
        uint8_t sent[3];
        note_message(k, sent);
        if (!std::equal(msg.begin(), msg.end(), sent))
            ++wrong;
        double due = first_due_us + k * step_us;
        played.add(static_cast<double>(a[i].t_ns) / 1e3 - due);
        msg.clear();
        ++k;
    }

    bench::Spread against_reference, reference_woke, reference_terminal;
    size_t reference_wrong = 0;
    uint32_t reference_byte = 0;
    reference.errors(0, reference.count(), log->reference_arrivals,
                     log->reference_count.load(std::memory_order_acquire), reference_byte,
                     against_reference, reference_woke, reference_terminal, reference_wrong);

    std::vector<double> late_us;
    std::vector<double> terminal_us;
    for (size_t j = 0; j < handed.size(); ++j) {
        late_us.push_back(static_cast<double>(handed[j].handed_ns - handed[j].due_ns) / 1e3);
        if (j < n)
            terminal_us.push_back(static_cast<double>(a[j].t_ns - handed[j].handed_ns) / 1e3);
    }
    double ratio = bench::p99_ratio(played, against_reference);
    double share = 100.0 * cpu / wall;
    std::printf(
        "card playing to a pseudo-terminal, real clock: tempo %d, timebase %d, a tick %.3f ms, "
        "an event every %d ticks\n",
        tempo, timebase, tick_us / 1e3, step_ticks);
    std::printf("  %-38s %10.2f s\n", "wall time", wall);
    std::printf("  %-38s %10.4f s  (%.3f %% of a core)\n", "CPU time", cpu, share);
    std::printf("  %-38s %10d  (%d not as sent)\n", "events at the far end", k, wrong);
    std::printf("  %-38s %10u  (%zu not as sent)\n", "the reference player's", reference.count(),
                reference_wrong);
    bench::print_against_reference("error against the tick grid (us)", played, against_reference);
    std::printf("  of the program's, median / p99 / max of each byte:\n");
    std::printf("  %-38s %6.0f / %.0f / %.0f us\n", "handed to the terminal after wire time",
                percentile(late_us, 0.5), percentile(late_us, 0.99), percentile(late_us, 1.0));
    std::printf("  %-38s %6.0f / %.0f / %.0f us\n", "through the terminal to the far end",
                percentile(terminal_us, 0.5), percentile(terminal_us, 0.99),
                percentile(terminal_us, 1.0));
    std::printf("  of the reference's, median / p99 / max of each message:\n");
    std::printf("  %-38s %6.0f / %.0f / %.0f us\n", "woken after its due time",
                percentile(reference_woke.magnitude, 0.5),
                percentile(reference_woke.magnitude, 0.99),
                percentile(reference_woke.magnitude, 1.0));
    std::printf("  %-38s %6.0f / %.0f / %.0f us\n", "through the terminal to the far end",
                percentile(reference_terminal.magnitude, 0.5),
                percentile(reference_terminal.magnitude, 0.99),
                percentile(reference_terminal.magnitude, 1.0));
    sound.report();
    bool met = share < 1.0 && ratio <= bench::reference_ratio_goal && k > 0 && wrong == 0 &&
               reference_wrong == 0;
    std::printf("  goal (under 1 %% of a core, p99 at most %.1f x the reference's): %s\n",
                bench::reference_ratio_goal, met ? "met" : "NOT met");
    pc::reset();
    return 0;
}
