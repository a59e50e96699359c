// The driver waiting on the real clock for a System Exclusive reply that never comes, with a
// pseudo-terminal as the card's cable and another process at its far side that takes the
// request and answers nothing: how much of a core the waits cost against the wall time, for
// the whole dump request and for its parts (the settle wait after the request, the wait for a
// reply byte, the closing resets).
//
//     bench_driver_wait [requests]
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bench_support.h"
#include "card/mpu401.h"
#include "instrument/raw_port.h"
#include "mcc/mcc.h"
#include "midi/sysex.h"
#include "platform/pc.h"
#include "template/template_struct.h"

namespace {

using bench::cpu_seconds;

constexpr uint8_t request[] = {0xF0, 0x43, 0x20, 0x00, 0xF7};  // a DX7 voice, channel 1

// What the far end read, in memory that both processes see.
struct PeerCount {
    std::atomic<uint32_t> bytes{0};
    std::atomic<uint32_t> requests{0};  // 0xF7 seen
};

// An instrument that hears the request and keeps silent, until the terminal closes.
[[noreturn]] void run_peer(int master, PeerCount* count)
{
    for (;;) {
        pollfd m{master, POLLIN, 0};
        if (poll(&m, 1, bench::peer_bound_ms) <= 0)
            _exit(3);
        uint8_t buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(0);
        for (ssize_t i = 0; i < n; ++i)
            if (buf[i] == 0xF7)
                count->requests.fetch_add(1);
        count->bytes.fetch_add(static_cast<uint32_t>(n));
    }
}

struct Spent {
    double cpu = 0;
    double wall = 0;
    double share() const { return wall > 0 ? 100.0 * cpu / wall : 0; }
};

// Measures one stretch of the program.
template <typename F>
void measure(Spent& spent, F&& f)
{
    double c0 = cpu_seconds();
    uint64_t w0 = pc::now_us();
    f();
    spent.cpu += cpu_seconds() - c0;
    spent.wall += static_cast<double>(pc::now_us() - w0) / 1e6;
}

void row(const char* what, const Spent& s)
{
    std::printf("  %-34s %9.3f s %9.4f s %9.3f %%\n", what, s.wall, s.cpu, s.share());
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (rounds < 1)
        rounds = 10;

    bench::FarEnd<PeerCount> far;
    if (!bench::start_far_end(far, run_peer))
        return 1;
    PeerCount* count = far.shared;

    pc::reset();
    std::unique_ptr<instrument::RawPort> port = bench::open_cable(far);
    if (!port)
        return 1;
    card::Mpu401 card;
    card.connect(port.get());
    pc::attach(&card);
    if (!bench::tell_far_end_to_begin(far))
        return 1;

    uint8_t reply[512];
    int16_t length = 0;
    Spent whole;
    int unanswered = 0;
    for (int r = 0; r < rounds; ++r) {
        measure(whole, [&] {
            int got =
                dump_req(default_card_port, request, sizeof request, reply, sizeof reply, &length);
            unanswered += !got && kM_last_failure() == kM_no_answer;
        });
    }

    // The same steps one by one, as the dump request takes them.
    Spent opening, settle, reply_wait, closing;
    for (int r = 0; r < rounds; ++r) {
        bool opened = false;
        measure(opening, [&] { opened = open_mcc(default_card_port) != 0; });
        if (!opened)
            break;
        set_slih(mcc_receive);
        measure(settle, [&] { sysex_send(request, sizeof request); });
        measure(reply_wait, [&] { sysex_receive(reply, sizeof reply, &length); });
        measure(closing, [&] {
            mcc_reset();
            mcc_close();
        });
    }

    pc::detach(&card);
    port.reset();
    bench::stop_far_end(far);

    Spent parts;
    for (const Spent* s : {&opening, &settle, &reply_wait, &closing}) {
        parts.cpu += s->cpu;
        parts.wall += s->wall;
    }
    std::printf("dump requests to a far end that never answers, real clock, %d of each\n", rounds);
    std::printf("  %-34s %11s %11s %11s\n", "", "wall", "CPU", "of a core");
    row("dump request, whole", whole);
    row("  opening (line probe, version)", opening);
    row("  request and settle wait", settle);
    row("  waiting for a reply byte", reply_wait);
    row("  closing resets", closing);
    std::printf(
        "  %d of %d whole requests failed as unanswered; the far end heard %u requests "
        "(%u bytes)\n",
        unanswered, rounds, count->requests.load(), count->bytes.load());
    std::printf("  goal (under 1 %% of a core): %s\n",
                whole.share() < 1.0 && parts.share() < 1.0 && unanswered == rounds ? "met"
                                                                                   : "NOT met");
    pc::reset();
    return 0;
}
