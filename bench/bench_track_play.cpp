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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include "instrument/phrase.h"
#include "instrument/raw_port.h"
#include "mcc/mcc.h"
#include "midi/midi.h"
#include "midi/track.h"
#include "platform/pc.h"
#include "ui/headless.h"
#include "ui/kit.h"

namespace {

// What recording sets the card to: 66 beats a minute, 96 ticks a beat.
constexpr double tick_us = 60e6 / (66.0 * 96.0);
constexpr double byte_us = static_cast<double>(card::Mpu401::byte_us);
constexpr int peer_bound_ms = 60'000;
constexpr uint32_t overflow_ticks = 240;

struct Arrival {
    uint8_t byte;
    int64_t t_ns;  // CLOCK_MONOTONIC when the far end read it
};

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

template <typename T>
void append(std::atomic<uint32_t>& count, T* log, const T& entry)
{
    uint32_t k = count.load(std::memory_order_relaxed);
    if (k >= Peer::limit)
        return;
    log[k] = entry;
    count.store(k + 1, std::memory_order_release);
}

// The player at the far end. It spins instead of sleeping between its looks at the terminal,
// since a process woken on an idle core can be milliseconds late, which would be an error of
// its stamps and times and not of the card's; its time is its own process's, not the
// program's.
[[noreturn]] void run_peer(int master, int go, Peer* peer)
{
    pollfd g{go, POLLIN, 0};
    uint8_t go_byte = 0;
    if (poll(&g, 1, peer_bound_ms) <= 0 || read(go, &go_byte, 1) != 1)
        _exit(2);
    if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0)
        _exit(3);
    size_t next = instrument::phrase_length;  // none due
    int64_t phrase_start = 0;
    int64_t last = monotonic_ns();
    for (;;) {
        int64_t now = monotonic_ns();
        while (next < instrument::phrase_length &&
               now >= phrase_start + int64_t{instrument::phrase[next].at_ms} * 1'000'000) {
            const instrument::PhraseEvent& e = instrument::phrase[next];
            Sent s{{e.bytes[0], e.bytes[1], e.bytes[2]}, e.length, now};
            if (write(master, e.bytes, e.length) != e.length)
                _exit(4);
            append(peer->sent, peer->sends, s);
            if (++next == instrument::phrase_length)
                peer->phrase_done.store(1);
            now = monotonic_ns();
        }
        uint8_t buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        int64_t t = monotonic_ns();
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (t - last > int64_t{peer_bound_ms} * 1'000'000)
                _exit(5);  // nothing for so long: the program side is gone
            continue;
        }
        if (n <= 0)
            _exit(0);
        last = t;
        for (ssize_t i = 0; i < n; ++i) {
            append(peer->arrived, peer->arrivals, Arrival{buf[i], t});
            if (buf[i] == 0xFA && peer->armed.exchange(0)) {
                phrase_start = t;
                next = 0;
            }
        }
    }
}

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

// Nearest rank.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::min(v.size(), std::max<size_t>(rank, 1)) - 1];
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

// Passes the card's bytes to the terminal and notes how long after its wire time each was
// handed over: the part of an event's error that the program side adds.
class Tap : public card::MidiPort {
public:
    Tap(card::MidiPort& inner, int64_t epoch_ns) : inner_(inner), epoch_ns_(epoch_ns) {}
    Stats* late = nullptr;  // where to note it; nowhere when null
    void deliver(uint8_t byte, uint64_t t_us) override
    {
        int64_t due_ns = epoch_ns_ + static_cast<int64_t>(t_us) * 1000;
        if (late)
            late->add(static_cast<double>(monotonic_ns() - due_ns) / 1e3);
        inner_.deliver(byte, t_us);
    }
    bool take(uint64_t t_us, uint8_t& byte) override { return inner_.take(t_us, byte); }
    uint64_t next_byte_us() const override { return inner_.next_byte_us(); }
    int wait_fd() const override { return inner_.wait_fd(); }

private:
    card::MidiPort& inner_;
    int64_t epoch_ns_;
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

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master)) {
        std::perror("pseudo-terminal");
        return 1;
    }
    std::string slave_path = ptsname(master);
    void* shared = mmap(nullptr, sizeof(Peer), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int go[2];
    if (shared == MAP_FAILED || pipe2(go, O_CLOEXEC) != 0) {
        std::perror("peer set-up");
        return 1;
    }
    Peer* peer = new (shared) Peer;
    // Started before the slave side is opened, so that it holds no copy and sees it close.
    pid_t peer_pid = fork();
    if (peer_pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (peer_pid == 0) {
        close(go[1]);
        run_peer(master, go[0], peer);
    }
    close(master);
    close(go[0]);

    pc::reset();
    std::string error;
    std::unique_ptr<instrument::RawPort> port = instrument::RawPort::open(slave_path, error);
    if (!port) {
        std::fprintf(stderr, "%s\n", error.c_str());
        close(go[1]);
        reap(peer_pid);
        return 1;
    }
    // The platform's clock is the monotonic one, counted from its reset.
    const int64_t epoch_ns = monotonic_ns() - static_cast<int64_t>(pc::now_us()) * 1000;
    Tap tap(*port, epoch_ns);
    Stats handed_late;
    card::Mpu401 card;
    card.connect(&tap);
    pc::attach(&card);
    const uint8_t go_byte = 'g';
    if (write(go[1], &go_byte, 1) != 1)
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

        tap.late = &handed_late;
        c0 = cpu_seconds();
        w0 = pc::now_us();
        int played_ok = kM_playback(&t);
        play_cpu += cpu_seconds() - c0;
        play_wall += static_cast<double>(pc::now_us() - w0) / 1e6;
        settle(50'000);
        tap.late = nullptr;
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
    close(go[1]);
    reap(peer_pid);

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
