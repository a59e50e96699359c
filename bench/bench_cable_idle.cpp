// The editor beside a far end that never stops sending, on the real clock with pseudo-terminals
// for the MIDI cable and for the editor's terminal and another process at the cable's far side:
//
// 1. the editor itself (the program, started on its own terminal with KELVO_MIDI naming the
//    cable), idle at its empty screen while the far end sends note messages at MIDI's full
//    3125 bytes a second: how much of a core it takes (goal: under 2 %);
// 2. DX7 voice receives in this process while the far end sends active sensing every 300 ms,
//    and while it streams notes between its answers: each receive's time from the request's
//    first byte against what the wire and the transfer's fixed waits allow.
//
//     bench_cable_idle [seconds] [receives] [editor binary]
//
// Defaults: 10 seconds, 10 receives of each kind, the editor built beside this program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "card/mpu401.h"
#include "instrument/raw_port.h"
#include "mcc/mcc.h"
#include "midi/sysex.h"
#include "platform/pc.h"
#include "platform/timeouts.h"
#include "template/template_struct.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int64_t wire_ns = 320'000;
constexpr int64_t sensing_ns = 300'000'000;
constexpr uint8_t dx7_request[] = {0xF0, 0x43, 0x20, 0x00, 0xF7};
constexpr int max_receives = 1000;

enum class Noise { notes, sensing };

// What the far end notes, in memory both processes see.
struct FarLog {
    std::atomic<uint32_t> requests{0};
    int64_t request_start_ns[max_receives] = {};  // when each request's first byte was read
    std::atomic<uint64_t> sent{0};                // bytes written towards the editor
};

struct Planned {
    int64_t t_ns;
    uint8_t byte;
};

// The far end: note messages at wire speed all the time, or active sensing every 300 ms; a
// request (a message ending in 0xF7) is answered with `reply` at once, the notes pausing
// while it goes out, since nothing but real-time bytes may come inside it. Ends when the
// program side closes the cable.
[[noreturn]] void far_end(int master, FarLog* log, Noise noise, const Bytes& reply)
{
    std::vector<Planned> plan;
    int64_t now = bench::monotonic_ns();
    int64_t next_noise = now;
    int64_t quiet_until = 0;  // notes pause for the reply
    uint8_t key = 0x30;
    bool in_request = false;
    for (;;) {
        now = bench::monotonic_ns();
        while (next_noise <= now) {
            if (noise == Noise::sensing) {
                plan.push_back({next_noise, 0xFE});
                next_noise += sensing_ns;
            } else if (next_noise >= quiet_until) {
                uint8_t velocity = key & 1 ? 0x00 : 0x40;  // on, then off, on running status
                plan.push_back({next_noise, 0x90});
                plan.push_back({next_noise + wire_ns, key});
                plan.push_back({next_noise + 2 * wire_ns, velocity});
                key = static_cast<uint8_t>(key == 0x48 ? 0x30 : key + 1);
                next_noise += 3 * wire_ns;
            } else {
                next_noise = quiet_until;
            }
        }
        std::stable_sort(plan.begin(), plan.end(),
                         [](const Planned& a, const Planned& b) { return a.t_ns < b.t_ns; });
        Bytes out;
        size_t due = 0;
        while (due < plan.size() && plan[due].t_ns <= now)
            out.push_back(plan[due++].byte);
        plan.erase(plan.begin(), plan.begin() + static_cast<long>(due));
        if (!out.empty()) {
            if (write(master, out.data(), out.size()) < 0 && errno != EAGAIN)
                _exit(3);
            log->sent.fetch_add(out.size());
        }

        int64_t next = std::min(next_noise, plan.empty() ? next_noise : plan.front().t_ns);
        int64_t wait = std::max<int64_t>(0, next - bench::monotonic_ns());
        timespec ts{static_cast<time_t>(wait / 1'000'000'000),
                    static_cast<long>(wait % 1'000'000'000)};
        pollfd m{master, POLLIN, 0};
        if (ppoll(&m, 1, &ts, nullptr) <= 0)
            continue;
        uint8_t buf[512];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            _exit(0);
        int64_t t = bench::monotonic_ns();
        for (ssize_t i = 0; i < n; ++i) {
            uint32_t k = log->requests.load();
            if (buf[i] == 0xF0 && !in_request) {
                in_request = true;
                if (k < max_receives)
                    log->request_start_ns[k] = t - wire_ns;
            }
            if (buf[i] != 0xF7 || !in_request)
                continue;  // the card's own traffic, or notes passed back through it
            in_request = false;
            log->requests.store(k + 1);
            // The notes already planned go out first; the reply follows them.
            int64_t at = std::max(t, plan.empty() ? t : plan.back().t_ns + wire_ns);
            for (uint8_t b : reply) {
                plan.push_back({at, b});
                at += wire_ns;
            }
            quiet_until = at;
        }
    }
}

Bytes dx7_voice()
{
    std::ifstream in(std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process's user and system time so far, from the kernel's record of it.
double process_cpu_seconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close_paren = stat.rfind(')');
    if (close_paren == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = close_paren + 2; i <= stat.size(); ++i) {
        if (i == stat.size() || stat[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += stat[i];
        }
    }
    // Fields from the state on: utime is the 12th, stime the 13th.
    if (fields.size() < 13)
        return -1;
    double ticks =
        std::strtod(fields[11].c_str(), nullptr) + std::strtod(fields[12].c_str(), nullptr);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The editor idle, on a terminal of its own, the cable's slave side named in KELVO_MIDI.
bool editor_idle(const std::string& editor, double seconds)
{
    // A missing editor would leave a child that exits at once and takes no CPU: a figure of
    // 0 % that says nothing.
    if (access(editor.c_str(), X_OK) != 0) {
        std::printf("editor idle: no editor program at %s\n", editor.c_str());
        return false;
    }
    bench::FarEnd<FarLog> far;
    const Bytes reply = dx7_voice();
    if (!bench::start_far_end(far, [&reply](int master, FarLog* log) {
            far_end(master, log, Noise::notes, reply);
        }))
        return false;

    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
        std::perror("terminal");
        return false;
    }
    std::string terminal_path = ptsname(terminal);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int tty = open(terminal_path.c_str(), O_RDWR);
        if (tty < 0)
            _exit(10);
        winsize size{25, 80, 0, 0};
        ioctl(tty, TIOCSWINSZ, &size);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        if (chdir(KELVO_TEMPLATES_DIR) != 0)
            _exit(11);
        setenv("TERM", "xterm", 1);
        setenv("KELVO_MIDI", far.slave_path.c_str(), 1);
        execl(editor.c_str(), editor.c_str(), static_cast<char*>(nullptr));
        _exit(12);
    }
    if (!bench::tell_far_end_to_begin(far))
        return false;

    // The editor's screen is read and thrown away, so that it never waits on its terminal.
    auto drain_for = [&](double s) {
        int64_t end = bench::monotonic_ns() + static_cast<int64_t>(s * 1e9);
        for (;;) {
            int64_t left = end - bench::monotonic_ns();
            if (left <= 0)
                return;
            pollfd p{terminal, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left / 1'000'000) + 1) > 0) {
                char buf[4096];
                if (read(terminal, buf, sizeof buf) <= 0)
                    return;
            }
        }
    };
    drain_for(2.0);  // start-up: the templates read, the screen drawn
    double cpu0 = process_cpu_seconds(pid);
    uint64_t sent0 = far.shared->sent.load();
    int64_t t0 = bench::monotonic_ns();
    drain_for(seconds);
    double cpu1 = process_cpu_seconds(pid);
    uint64_t sent1 = far.shared->sent.load();
    double wall = static_cast<double>(bench::monotonic_ns() - t0) / 1e9;
    const bool ran_throughout = waitpid(pid, nullptr, WNOHANG) == 0;

    if (ran_throughout) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    close(terminal);
    bench::stop_far_end(far);

    if (!ran_throughout) {
        std::printf("editor idle: the editor ended before the measurement did\n");
        return false;
    }
    if (cpu0 < 0 || cpu1 < 0) {
        std::printf("  the editor's CPU time could not be read\n");
        return false;
    }
    double share = 100.0 * (cpu1 - cpu0) / wall;
    std::printf("editor idle beside a far end streaming notes, real clock, %.1f s\n", wall);
    std::printf("  far end sent %.0f bytes a second\n", static_cast<double>(sent1 - sent0) / wall);
    std::printf("  editor CPU %.3f s, %.2f %% of a core\n", cpu1 - cpu0, share);
    std::printf("  goal (under 2 %% of a core): %s\n", share < 2.0 ? "met" : "NOT met");
    return true;
}

// DX7 receives in this process with the far end's noise all through.
void receives(Noise noise, int count)
{
    bench::FarEnd<FarLog> far;
    const Bytes reply = dx7_voice();
    if (!bench::start_far_end(far, [&reply, noise](int master, FarLog* log) {
            far_end(master, log, noise, reply);
        }))
        return;
    pc::reset();
    std::unique_ptr<instrument::RawPort> port = bench::open_cable(far);
    if (!port)
        return;
    card::Mpu401 card;
    card.connect(port.get());
    pc::attach(&card);
    if (!bench::tell_far_end_to_begin(far))
        return;

    // The far end's clock and the platform's are both the monotonic one.
    int64_t epoch = bench::platform_epoch_ns();
    std::vector<double> times_ms;
    int failures = 0;
    double cpu = 0;
    double wall = 0;
    for (int k = 0; k < count && k < max_receives; ++k) {
        uint8_t buffer[200];
        int16_t length = 0;
        double c0 = bench::cpu_seconds();
        uint64_t w0 = pc::now_us();
        int got = dump_req(default_card_port, dx7_request, sizeof dx7_request, buffer,
                           sizeof buffer, &length);
        uint64_t w1 = pc::now_us();
        cpu += bench::cpu_seconds() - c0;
        wall += static_cast<double>(w1 - w0) / 1e6;
        bool whole = got == 1 && Bytes(buffer, buffer + length) == reply;
        failures += whole ? 0 : 1;
        int64_t first = far.shared->requests.load() > static_cast<uint32_t>(k)
                            ? far.shared->request_start_ns[k]
                            : epoch + static_cast<int64_t>(w0) * 1000;
        times_ms.push_back(static_cast<double>(epoch + static_cast<int64_t>(w1) * 1000 - first) /
                           1e6);
    }
    pc::detach(&card);
    port.reset();
    bench::stop_far_end(far);
    pc::reset();

    const double wire_ms = (sizeof dx7_request + 163.0) / 3125.0 * 1e3;
    const double settle_ms = 3.0 / 18.2 * 1e3;
    const double reset_ms = static_cast<double>(timeouts::status_wait_us) / 1e3;
    double limit = wire_ms + settle_ms + reset_ms;
    double worst = times_ms.empty() ? 0 : *std::max_element(times_ms.begin(), times_ms.end());
    std::printf("DX7 voice receives %s, real clock, %zu of them\n",
                noise == Noise::sensing ? "during active sensing every 300 ms"
                                        : "during a note stream at 3125 bytes a second",
                times_ms.size());
    std::printf(
        "  from the request's first byte: median %.1f ms, worst %.1f ms; limit %.1f ms "
        "(wire %.1f, settle %.1f, closing reset %.1f)\n",
        bench::percentile(times_ms, 0.5), worst, limit, wire_ms, settle_ms, reset_ms);
    std::printf("  %d not received whole; CPU %.2f %% of a core\n", failures,
                wall > 0 ? 100.0 * cpu / wall : 0.0);
    std::printf("  goal (all whole, within the limit): %s\n",
                failures == 0 && worst <= limit ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (seconds <= 0)
        seconds = 10.0;
    int count = argc > 2 ? std::atoi(argv[2]) : 10;
    if (count < 1)
        count = 10;
    std::string editor = argc > 3 ? argv[3] : bench::beside_this_program("kelvo");
    signal(SIGPIPE, SIG_IGN);

    bool ok = editor_idle(editor, seconds);
    receives(Noise::sensing, count);
    receives(Noise::notes, count);
    return ok ? 0 : 1;
}
