// Recording a phrase and playing it back on the real clock, with a pseudo-terminal as the
// card's cable and another process at its far side: that process plays the phrase into the
// terminal at a player's times once it hears the recording's MIDI Start, and stamps every byte
// that comes back. The headless kit stands in for the user. Measured: how much of a core
// recording and playing cost against the wall time, and how far each played event lands from
// where its recorded tick puts it.
//
// The card's clock starts one byte time before its MIDI Start reaches the far end (the Start is
// the first thing on the wire), so an event recorded at tick n is due there when its last byte
// has had its wire time after start + n x tick, behind whatever the wire still carried. Against
// that, the rounding of the recording to whole ticks is no error of the playing; it is shown
// apart, against the times the far end sent each message.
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
};

// The player at the far end, playing the phrase once armed and stamping what comes back.
[[noreturn]] void run_peer(int master, Peer* peer)
{
    bench::SpinningReader reader(master);
    size_t next = instrument::phrase_length;  // none due
    int64_t phrase_start = 0;
    for (;;) {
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
    }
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

struct Stats {
    std::vector<double> magnitude;
    double lowest = 0;
    double highest = 0;
    void add(double e)
    {
        if (magnitude.empty() || e < lowest)
            lowest = e;
        if (magnitude.empty() || e > highest)
            highest = e;
        magnitude.push_back(std::fabs(e));
    }
};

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

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    if (rounds < 1)
        rounds = 5;

    bench::FarEnd<Peer> far;
    if (!bench::start_far_end(far, run_peer))
        return 1;
    Peer* peer = far.shared;

    pc::reset();
    std::unique_ptr<instrument::RawPort> port = bench::open_cable(far);
    if (!port)
        return 1;
    bench::Tap tap(*port, bench::platform_epoch_ns());
    Stats handed_late;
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
    Stats played, quantised;
    size_t recorded_count = 0, played_count = 0, unlike = 0;
    int failed_rounds = 0;
    for (int round = 0; round < rounds; ++round) {
        uint32_t a0 = peer->arrived.load(std::memory_order_acquire);
        uint32_t s0 = peer->sent.load(std::memory_order_acquire);
        peer->phrase_done.store(0);
        peer->armed.store(1);
        user.recording = true;
        user.stopped = false;
        user.stop_at = pc::forever;
        double c0 = cpu_seconds();
        uint64_t w0 = pc::now_us();
        int recorded_ok = kM_record(&t);
        record_cpu += cpu_seconds() - c0;
        record_wall += static_cast<double>(pc::now_us() - w0) / 1e6;
        user.recording = false;
        settle(50'000);
        uint32_t a1 = peer->arrived.load(std::memory_order_acquire);
        uint32_t s1 = peer->sent.load(std::memory_order_acquire);

        std::vector<Message> recorded = recorded_messages(kM_track_data(), kM_track_size());
        double record_start_us = 0;
        arrived_messages(peer->arrivals, a0, a1, record_start_us);
        const double record_origin_us = record_start_us - byte_us;

        // The card takes a byte from the cable when it is there, and the next one a byte
        // time later at the soonest; a message is recorded at the tick its last byte is taken.
        double taken_us = 0;
        size_t k = 0;
        for (uint32_t s = s0; s < s1 && k < recorded.size(); ++s, ++k) {
            const Sent& sent = peer->sends[s];
            for (int b = 0; b < sent.length; ++b)
                taken_us = b == 0 ? std::max(static_cast<double>(sent.t_ns) / 1e3,
                                             taken_us + byte_us)
                                  : taken_us + byte_us;
            const Message& r = recorded[k];
            if (!std::equal(r.bytes.begin(), r.bytes.end(), sent.bytes) ||
                r.bytes.size() != sent.length)
                ++unlike;
            quantised.add(record_origin_us + r.t_us * tick_us - taken_us);
        }
        recorded_count += recorded.size();

        tap.note = [&handed_late](double late, int64_t) { handed_late.add(late); };
        c0 = cpu_seconds();
        w0 = pc::now_us();
        int played_ok = kM_playback(&t);
        play_cpu += cpu_seconds() - c0;
        play_wall += static_cast<double>(pc::now_us() - w0) / 1e6;
        settle(50'000);
        tap.note = nullptr;
        uint32_t a2 = peer->arrived.load(std::memory_order_acquire);

        double play_start_us = 0;
        std::vector<Message> heard = arrived_messages(peer->arrivals, a1, a2, play_start_us);
        played_count += heard.size();
        if (!recorded_ok || !played_ok || heard.size() != recorded.size() ||
            recorded.size() != s1 - s0)
            ++failed_rounds;
        // Where the card put each event's bytes on the wire, behind the Start and whatever
        // else was still going out.
        const double play_origin_us = play_start_us - byte_us;
        double wire_free_us = play_start_us;
        for (size_t e = 0; e < std::min(heard.size(), recorded.size()); ++e) {
            const Message& r = recorded[e];
            if (heard[e].bytes != r.bytes)
                ++unlike;
            double due = std::max(play_origin_us + r.t_us * tick_us, wire_free_us);
            due += static_cast<double>(r.bytes.size()) * byte_us;
            wire_free_us = due;
            played.add(heard[e].t_us - due);
        }
    }

    screen.set_on_idle(nullptr);
    vSetIdle(nullptr);
    vExit();
    vSetBackend(nullptr);
    mcc_close();
    pc::detach(&card);
    port.reset();
    bench::stop_far_end(far);

    const double record_share = record_wall > 0 ? 100.0 * record_cpu / record_wall : 0;
    const double play_share = play_wall > 0 ? 100.0 * play_cpu / play_wall : 0;
    const double p99 = percentile(played.magnitude, 0.99);
    const bool within_tick = !quantised.magnitude.empty() &&
                             percentile(quantised.magnitude, 1.0) <= tick_us;
    const bool met = record_share < 1.0 && play_share < 1.0 && p99 < 500.0 &&
                     !played.magnitude.empty() && failed_rounds == 0 && unlike == 0;
    auto spread = [](const char* what, const Stats& s) {
        std::printf("  %-44s %7.0f %7.0f %7.0f   %+.0f .. %+.0f\n", what,
                    percentile(s.magnitude, 0.5), percentile(s.magnitude, 0.99),
                    percentile(s.magnitude, 1.0), s.lowest, s.highest);
    };
    std::printf("record and play back through a pseudo-terminal, real clock, %d rounds; "
                "a tick is %.3f ms\n",
                rounds, tick_us / 1e3);
    std::printf("  %-44s %9s %9s %10s\n", "", "wall", "CPU", "of a core");
    std::printf("  %-44s %7.2f s %7.4f s %8.3f %%\n", "recording", record_wall, record_cpu,
                record_share);
    std::printf("  %-44s %7.2f s %7.4f s %8.3f %%\n", "playing", play_wall, play_cpu,
                play_share);
    std::printf("  %-44s %7s %7s %7s   %s (us)\n", "", "median", "p99", "max", "signed range");
    spread("played events against their recorded ticks", played);
    spread("  of which bytes handed over after wire time", handed_late);
    spread("recorded ticks against the far end's sending", quantised);
    std::printf("  messages: %zu recorded, %zu played back, %zu not as sent; %d rounds incomplete\n",
                recorded_count, played_count, unlike, failed_rounds);
    std::printf("  recording within one tick of the sending: %s\n", within_tick ? "yes" : "no");
    std::printf("  goal (under 1 %% of a core each, p99 under 500 us): %s\n", met ? "met" : "NOT met");
    pc::reset();
    return 0;
}
