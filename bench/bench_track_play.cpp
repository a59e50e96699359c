// Recording a phrase and playing it back on the real clock, with a pseudo-terminal as the
// card's cable and another process at its far side: that process plays the phrase into the
// terminal at a player's times once it hears the recording's MIDI Start, and stamps every byte
// that comes back. The headless kit stands in for the user. Measured: how much of a core
// recording and playing cost against the wall time, and how far each played event lands from
// where its recorded tick puts it.
//
// An event recorded at tick n is due at the far end when its last byte has had its wire time
// after n ticks of the card's clock, behind whatever the wire still carried. The grid is
// anchored on the first played event's due time as the card means it (the wire time of its
// last byte), so that no one late arrival moves every other event's error. Against that, the
// rounding of the recording to whole ticks is no error of the playing; it is shown apart,
// against the times the far end sent each message, from the wire time the card meant for the
// recording's MIDI Start. Beside each playback, the reference player (bench_reference.h) plays
// the same messages with the same spacing, over the same stretch of time, on a terminal of its
// own read by the same far end; the goal is a p99 at most 1.5 times the player's. A p99 says
// something only over enough events (over a hundred it is the slowest one), so the rounds are
// by default enough for 1000 played events, and fewer give figures but no verdict.
//
//     bench_track_play [rounds]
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
#include "instrument/phrase.h"
#include "instrument/raw_port.h"
#include "mcc/mcc.h"
#include "midi/midi.h"
#include "midi/track.h"
#include "platform/pc.h"
#include "ui/headless.h"
#include "ui/kit.h"

namespace {

using bench::Arrival;
using bench::cpu_seconds;
using bench::percentile;

// What recording sets the card to: 66 beats a minute, 96 ticks a beat.
constexpr double tick_us = 60e6 / (66.0 * 96.0);
constexpr double byte_us = static_cast<double>(card::Mpu401::byte_us);
constexpr uint32_t overflow_ticks = 240;
// The fewest played events, and the reference's, that a p99 is judged over.
constexpr size_t judged_events = 1000;

struct Sent {
    uint8_t bytes[3];
    uint8_t length;
    int64_t t_ns;  // when the far end wrote it
};

// The far end's state and logs, in memory that both processes see.
struct Peer {
    static constexpr size_t limit = 1u << 16;
    std::atomic<int> armed{0};        // the next MIDI Start begins the phrase
    std::atomic<int> phrase_done{0};  // its last message is written
    std::atomic<uint32_t> arrived{0};
    std::atomic<uint32_t> sent{0};
    Arrival arrivals[limit];
    Sent sends[limit];
    std::atomic<uint32_t> reference_arrived{0};
    Arrival reference_arrivals[limit];
};

// The player at the far end, playing the phrase once armed and stamping what comes back, and
// what the reference player sends, until both terminals have closed.
[[noreturn]] void run_peer(int master, int reference_master, Peer* peer)
{
    bench::SpinningReader reader(master);
    bench::SpinningReader reference(reference_master);
    size_t next = instrument::phrase_length;  // none due
    int64_t phrase_start = 0;
    while (!reader.closed() || !reference.closed()) {
        int64_t now = bench::monotonic_ns();
        while (next < instrument::phrase_length &&
               now >= phrase_start + int64_t{instrument::phrase[next].at_ms} * 1'000'000) {
            const instrument::PhraseEvent& e = instrument::phrase[next];
            Sent s{{e.bytes[0], e.bytes[1], e.bytes[2]}, e.length, now};
            if (write(master, e.bytes, e.length) != e.length)
                _exit(5);
            bench::append(peer->sent, peer->sends, s);
            if (++next == instrument::phrase_length)
                peer->phrase_done.store(1);
            now = bench::monotonic_ns();
        }
        uint8_t buf[256];
        int64_t t = 0;
        size_t n = reader.look(buf, sizeof buf, t);
        for (size_t i = 0; i < n; ++i) {
            bench::append(peer->arrived, peer->arrivals, Arrival{buf[i], t});
            if (buf[i] == 0xFA && peer->armed.exchange(0)) {
                phrase_start = t;
                next = 0;
            }
        }
        n = reference.look(buf, sizeof buf, t);
        for (size_t i = 0; i < n; ++i)
            bench::append(peer->reference_arrived, peer->reference_arrivals, Arrival{buf[i], t});
    }
    _exit(0);
}

struct Message {
    std::vector<uint8_t> bytes;  // status included
    double t_us;                 // ticks for the recording, microseconds otherwise
};

int data_length(uint8_t status) { return (status & 0xE0) == 0xC0 ? 1 : 2; }

// The recorded track: each channel message with the tick it was recorded at.
std::vector<Message> recorded_messages(const uint8_t* track, size_t size)
{
    std::vector<Message> out;
    uint32_t tick = 0;
    uint8_t status = 0;
    size_t p = 0;
    while (p < size) {
        uint8_t timing = track[p++];
        if (timing == 0xF8) {
            tick += overflow_ticks;
            continue;
        }
        tick += timing;
        if (p >= size || track[p] == 0xFC)
            break;
        if (track[p] == 0xF9) {
            ++p;
            continue;
        }
        std::vector<uint8_t> msg;
        if (track[p] & 0x80)
            status = track[p++];
        msg.push_back(status);
        for (int i = 0; i < data_length(status) && p < size; ++i)
            msg.push_back(track[p++]);
        out.push_back({msg, static_cast<double>(tick)});
    }
    return out;
}

// Channel messages from the far end's log between a MIDI Start and the next MIDI Stop, each
// with the arrival of its last byte; running status resolved. Sets `start_us` to the Start's.
std::vector<Message> arrived_messages(const Arrival* a, uint32_t from, uint32_t to,
                                      double& start_us)
{
    std::vector<Message> out;
    uint32_t i = from;
    while (i < to && a[i].byte != 0xFA)
        ++i;
    if (i == to)
        return out;
    start_us = static_cast<double>(a[i].t_ns) / 1e3;
    uint8_t status = 0;
    std::vector<uint8_t> msg;
    for (++i; i < to && a[i].byte != 0xFC; ++i) {
        uint8_t b = a[i].byte;
        if (b >= 0xF8)
            continue;
        if (b >= 0xF0) {
            status = 0;
            continue;
        }
        if (b & 0x80) {
            status = b;
            msg.assign(1, b);
            continue;
        }
        if (!status)
            continue;
        if (msg.empty())
            msg.assign(1, status);
        msg.push_back(b);
        if (msg.size() == 1u + static_cast<size_t>(data_length(status))) {
            out.push_back({msg, static_cast<double>(a[i].t_ns) / 1e3});
            msg.clear();
        }
    }
    return out;
}

// Where the card is to put each recorded event's last byte on the wire, after its clock's start:
// its tick, behind the Start and whatever else was still going out.
std::vector<double> grid_us(const std::vector<Message>& recorded)
{
    std::vector<double> due;
    double wire_free_us = byte_us;
    for (const Message& r : recorded) {
        double t = std::max(r.t_us * tick_us, wire_free_us);
        t += static_cast<double>(r.bytes.size()) * byte_us;
        wire_free_us = t;
        due.push_back(t);
    }
    return due;
}

// The user: a key once the far end has played its phrase and it has had time to be recorded,
// and one for each "Press any key to continue.".
struct User {
    ui::HeadlessBackend& screen;
    Peer& peer;
    bool recording = false;
    bool stopped = false;
    uint64_t stop_at = pc::forever;
    bool just_pushed = false;

    // Read from the screen's characters as they stand: the user is no part of what is
    // measured, and building its text lines on every look would be a good part of it.
    bool asks() const
    {
        static const char prompt[] = "Press any key to continue.";
        constexpr int n = sizeof prompt - 1;
        for (int r = 7; r <= 17; ++r)
            for (int c = 0; c + n <= 80; ++c) {
                int i = 0;
                while (i < n && screen.ch(r, c + i) == static_cast<uint8_t>(prompt[i]))
                    ++i;
                if (i == n)
                    return true;
            }
        return false;
    }

    void idle()
    {
        if (recording && !stopped) {
            if (stop_at == pc::forever && peer.phrase_done.load())
                stop_at = pc::now_us() + 300'000;
            if (pc::now_us() >= stop_at) {
                stopped = true;
                screen.push_key('s');
                return;
            }
        }
        if (asks() && screen.pending() == 0 && !just_pushed) {
            screen.push_key(' ');
            just_pushed = true;
        } else {
            just_pushed = false;
        }
    }
};

// Lets the platform run for a while outside the measured stretches, so that the far end has
// everything the card still had on its wire.
void settle(uint64_t us)
{
    uint64_t until = pc::now_us() + us;
    while (pc::now_us() < until)
        pc::wait_until(until);
}

// What the tap saw in one stretch: each byte with the wire time the card meant for it, as a log
// of the far end's would stamp it, and how late after that it was handed over.
struct Planned {
    std::vector<Arrival> bytes;
    std::vector<double> handed_late_us;
};

}  // namespace

int main(int argc, char** argv)
{
    const int enough_rounds = static_cast<int>((judged_events + instrument::phrase_length - 1) /
                                               instrument::phrase_length);
    int rounds = argc > 1 ? std::atoi(argv[1]) : enough_rounds;
    if (rounds < 1)
        rounds = enough_rounds;

    bench::ReferenceCable reference_cable;
    if (!bench::open_reference_cable(reference_cable))
        return 1;
    const int reference_master = reference_cable.master;
    bench::FarEnd<Peer> far;
    if (!bench::start_far_end(far, [reference_master](int master, Peer* peer) {
            run_peer(master, reference_master, peer);
        }))
        return 1;
    Peer* peer = far.shared;
    bench::ReferencePlayer reference;
    if (!reference.start(reference_cable))
        return 1;

    pc::reset();
    std::unique_ptr<instrument::RawPort> port = bench::open_cable(far);
    if (!port)
        return 1;
    bench::Tap tap(*port, bench::platform_epoch_ns());
    Planned planned;
    bench::BenchSound sound;
    if (!sound.start())
        return 1;
    tap.note = [&planned, &sound](uint8_t byte, int64_t due, int64_t at) {
        sound.byte(byte, static_cast<uint64_t>(due / 1000));
        planned.bytes.push_back(Arrival{byte, due});
        planned.handed_late_us.push_back(static_cast<double>(at - due) / 1e3);
    };
    card::Mpu401 card;
    card.connect(&tap);
    pc::attach(&card);
    if (!bench::tell_far_end_to_begin(far))
        return 1;

    ui::HeadlessBackend screen;
    vSetBackend(&screen);
    vInit();
    vSetIdle(pc::idle);
    User user{screen, *peer};
    screen.set_on_idle([&user] { user.idle(); });
    template_struct t{};
    t.MIDI_interrupt_address = default_card_port;

    double record_cpu = 0, record_wall = 0, play_cpu = 0, play_wall = 0;
    bench::Spread played, quantised, handed_late;
    bench::Spread against_reference, reference_woke, reference_terminal;
    size_t recorded_count = 0, played_count = 0, unlike = 0, reference_wrong = 0;
    uint32_t reference_byte = 0;
    int failed_rounds = 0;
    for (int round = 0; round < rounds; ++round) {
        uint32_t s0 = peer->sent.load(std::memory_order_acquire);
        peer->phrase_done.store(0);
        peer->armed.store(1);
        user.recording = true;
        user.stopped = false;
        user.stop_at = pc::forever;
        planned = Planned{};
        double c0 = cpu_seconds();
        uint64_t w0 = pc::now_us();
        int recorded_ok = kM_record(&t);
        record_cpu += cpu_seconds() - c0;
        record_wall += static_cast<double>(pc::now_us() - w0) / 1e6;
        user.recording = false;
        settle(50'000);
        uint32_t a1 = peer->arrived.load(std::memory_order_acquire);
        uint32_t s1 = peer->sent.load(std::memory_order_acquire);

        // The card's clock began one byte time before the wire time it meant for its MIDI Start.
        std::vector<Message> recorded = recorded_messages(kM_track_data(), kM_track_size());
        auto start = std::find_if(planned.bytes.begin(), planned.bytes.end(),
                                  [](const Arrival& b) { return b.byte == 0xFA; });
        bool started = start != planned.bytes.end();
        const double record_origin_us =
            started ? static_cast<double>(start->t_ns) / 1e3 - byte_us : 0;

        // The card takes a byte from the cable when it is there, and the next one a byte
        // time later at the soonest; a message is recorded at the tick its last byte is taken.
        double taken_us = 0;
        size_t k = 0;
        for (uint32_t s = s0; s < s1 && k < recorded.size(); ++s, ++k) {
            const Sent& sent = peer->sends[s];
            for (int b = 0; b < sent.length; ++b)
                taken_us = b == 0
                               ? std::max(static_cast<double>(sent.t_ns) / 1e3, taken_us + byte_us)
                               : taken_us + byte_us;
            const Message& r = recorded[k];
            if (!std::equal(r.bytes.begin(), r.bytes.end(), sent.bytes) ||
                r.bytes.size() != sent.length)
                ++unlike;
            if (started)
                quantised.add(record_origin_us + r.t_us * tick_us - taken_us);
        }
        recorded_count += recorded.size();

        // The reference player plays the recording on the card's grid, from a little after now
        // and half a tick on, so that the two seldom wake together.
        const std::vector<double> grid = grid_us(recorded);
        const uint32_t c_from = reference.count();
        const double reference_origin_us =
            static_cast<double>(bench::monotonic_ns()) / 1e3 + 10'000 + tick_us / 2;
        for (size_t e = 0; e < recorded.size(); ++e)
            reference.add(static_cast<int64_t>((reference_origin_us + grid[e]) * 1e3),
                          recorded[e].bytes.data(), recorded[e].bytes.size());
        const uint32_t c_to = reference.count();
        bool reference_played = reference.play();

        planned = Planned{};
        c0 = cpu_seconds();
        w0 = pc::now_us();
        int played_ok = kM_playback(&t);
        play_cpu += cpu_seconds() - c0;
        play_wall += static_cast<double>(pc::now_us() - w0) / 1e6;
        settle(50'000);
        uint32_t a2 = peer->arrived.load(std::memory_order_acquire);
        reference_played = reference_played && reference.wait_played();
        reference.errors(c_from, c_to, peer->reference_arrivals,
                         peer->reference_arrived.load(std::memory_order_acquire), reference_byte,
                         against_reference, reference_woke, reference_terminal, reference_wrong);
        for (double late : planned.handed_late_us)
            handed_late.add(late);

        double unused = 0;
        std::vector<Message> heard = arrived_messages(peer->arrivals, a1, a2, unused);
        std::vector<Message> meant =
            arrived_messages(planned.bytes.data(), 0, static_cast<uint32_t>(planned.bytes.size()),
                             unused);
        played_count += heard.size();
        if (!recorded_ok || !played_ok || !started || !reference_played ||
            heard.size() != recorded.size() || meant.size() != recorded.size() ||
            recorded.size() != s1 - s0 || recorded.empty())
            ++failed_rounds;
        if (meant.empty() || recorded.empty())
            continue;
        // The grid anchored where the card meant its first event to arrive.
        const double origin_us = meant[0].t_us - grid[0];
        for (size_t e = 0; e < std::min(heard.size(), recorded.size()); ++e) {
            if (heard[e].bytes != recorded[e].bytes)
                ++unlike;
            played.add(heard[e].t_us - (origin_us + grid[e]));
        }
    }

    screen.set_on_idle(nullptr);
    vSetIdle(nullptr);
    vExit();
    vSetBackend(nullptr);
    mcc_close();
    reference.stop();
    pc::detach(&card);
    port.reset();
    bench::stop_far_end(far);

    const double record_share = record_wall > 0 ? 100.0 * record_cpu / record_wall : 0;
    const double play_share = play_wall > 0 ? 100.0 * play_cpu / play_wall : 0;
    const double ratio = bench::p99_ratio(played, against_reference);
    const bool within_tick =
        !quantised.magnitude.empty() && percentile(quantised.magnitude, 1.0) <= tick_us;
    const bool judged = played.magnitude.size() >= judged_events &&
                        against_reference.magnitude.size() >= judged_events;
    const bool met = record_share < 1.0 && play_share < 1.0 &&
                     ratio <= bench::reference_ratio_goal && failed_rounds == 0 && unlike == 0 &&
                     reference_wrong == 0;
    auto spread = [](const char* what, const bench::Spread& s) {
        std::printf("  %-44s %7.0f %7.0f %7.0f   %+.0f .. %+.0f\n", what,
                    percentile(s.magnitude, 0.5), percentile(s.magnitude, 0.99),
                    percentile(s.magnitude, 1.0), s.lowest, s.highest);
    };
    std::printf(
        "record and play back through a pseudo-terminal, real clock, %d rounds; "
        "a tick is %.3f ms\n",
        rounds, tick_us / 1e3);
    std::printf("  %-44s %9s %9s %10s\n", "", "wall", "CPU", "of a core");
    std::printf("  %-44s %7.2f s %7.4f s %8.3f %%\n", "recording", record_wall, record_cpu,
                record_share);
    std::printf("  %-44s %7.2f s %7.4f s %8.3f %%\n", "playing", play_wall, play_cpu, play_share);
    bench::print_against_reference("played events against the grid (us)", played,
                                   against_reference);
    std::printf("  %-44s %7s %7s %7s   %s (us)\n", "", "median", "p99", "max", "signed range");
    spread("played events against their recorded ticks", played);
    spread("  of which bytes handed over after wire time", handed_late);
    spread("the reference's, woken after its due time", reference_woke);
    spread("  then through the terminal to the far end", reference_terminal);
    spread("recorded ticks against the far end's sending", quantised);
    std::printf(
        "  messages: %zu recorded, %zu played back, %zu not as sent; %d rounds incomplete\n",
        recorded_count, played_count, unlike, failed_rounds);
    std::printf("  the reference's messages: %u, %zu not as sent\n", reference.count(),
                reference_wrong);
    std::printf("  recording within one tick of the sending: %s\n", within_tick ? "yes" : "no");
    sound.report();
    if (judged)
        std::printf(
            "  goal (under 1 %% of a core each, p99 at most %.1f x the reference's, over "
            "%zu events or more): %s\n",
            bench::reference_ratio_goal, judged_events, met ? "met" : "NOT met");
    else
        std::printf(
            "  goal: not judged: %zu events played and %zu of the reference's, fewer "
            "than the %zu a p99 is judged over (%d rounds give them)\n",
            played.magnitude.size(), against_reference.magnitude.size(), judged_events,
            enough_rounds);
    pc::reset();
    return 0;
}
