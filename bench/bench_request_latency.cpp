// How soon a command-line transfer's message is on the cable: `kelvo send` of a DX7 voice, run
// again and again as a whole process as a user runs it, with a pseudo-terminal as the card's
// cable and another process at its far side stamping each byte as it reads it. For each run,
// the time from the start of the process to the message's last byte at the far end, less the
// message's wire time: what the program's start-up and the card's opening add. Goal: at most
// 20 ms in every run.
//
//     bench_request_latency [sends] [kelvo binary]
//
// Defaults: 100 sends, the kelvo built beside this program.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

constexpr int64_t wire_ns = 320'000;
constexpr int64_t goal_ns = 20'000'000;
constexpr int max_sends = 1000;

// What the far end notes, in memory both processes see: for each message it read, when its
// first and its last byte came and how many bytes it had.
struct FarLog {
    std::atomic<uint32_t> messages{0};
    int64_t first_ns[max_sends] = {};
    int64_t last_ns[max_sends] = {};
    uint32_t bytes[max_sends] = {};
};

[[noreturn]] void far_end(int master, FarLog* log)
{
    bench::SpinningReader reader(master);
    bool inside = false;
    int64_t first = 0;
    uint32_t count = 0;
    for (;;) {
        uint8_t buf[512];
        int64_t t = 0;
        size_t n = reader.look(buf, sizeof buf, t);
        if (reader.closed())
            _exit(0);
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] == 0xF0) {
                inside = true;
                first = t;
                count = 0;
            }
            if (!inside)
                continue;
            ++count;
            if (buf[i] != 0xF7)
                continue;
            inside = false;
            uint32_t k = log->messages.load(std::memory_order_relaxed);
            if (k >= max_sends)
                continue;
            log->first_ns[k] = first;
            log->last_ns[k] = t;
            log->bytes[k] = count;
            log->messages.store(k + 1, std::memory_order_release);
        }
    }
}

// One `kelvo send`, its output thrown away; the time it was started, or -1 when it failed.
int64_t send_once(const std::string& kelvo, const std::string& cable, const std::string& voice)
{
    const std::string templ = std::string(KELVO_TEMPLATES_DIR) + "/DX7.TEM";
    const int64_t start = bench::monotonic_ns();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        setenv("KELVO_MIDI", cable.c_str(), 1);
        execl(kelvo.c_str(), kelvo.c_str(), "send", templ.c_str(), voice.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return start;
}

// The far end has read the message of run `k` (it may be a little behind the program's end).
bool far_end_has(const FarLog& log, uint32_t k)
{
    for (int i = 0; i < 1000 && log.messages.load(std::memory_order_acquire) <= k; ++i) {
        timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    return log.messages.load(std::memory_order_acquire) > k;
}

}  // namespace

int main(int argc, char** argv)
{
    const int sends = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, max_sends) : 100;
    const std::string kelvo = argc > 2 ? argv[2] : bench::beside_this_program("kelvo");
    const std::string voice = std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx";
    std::ifstream voice_file(voice, std::ios::binary);
    const std::vector<char> voice_bytes{std::istreambuf_iterator<char>(voice_file),
                                        std::istreambuf_iterator<char>()};
    if (voice_bytes.empty()) {
        std::printf("request latency: no voice at %s\n", voice.c_str());
        return 1;
    }

    bench::FarEnd<FarLog> far;
    if (!bench::start_far_end(far, [](int master, FarLog* log) { far_end(master, log); }))
        return 1;
    // Held open by this process between the runs, raw as a MIDI line is, so that the far end
    // sees one cable throughout and no hang-up after each run.
    const int slave = open(far.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
        std::perror("cable");
        return 1;
    }
    cfmakeraw(&raw);
    if (tcsetattr(slave, TCSANOW, &raw) != 0 || !bench::tell_far_end_to_begin(far)) {
        std::perror("cable");
        return 1;
    }

    std::vector<double> first_ms;
    std::vector<double> over_ms;
    int failures = 0;
    int late = 0;
    for (int k = 0; k < sends; ++k) {
        const int64_t start = send_once(kelvo, far.slave_path, voice);
        if (start < 0 || !far_end_has(*far.shared, static_cast<uint32_t>(k)) ||
            far.shared->bytes[k] != voice_bytes.size()) {
            ++failures;
            break;  // the far end's count of messages no longer follows the runs
        }
        const int64_t wire = wire_ns * static_cast<int64_t>(voice_bytes.size());
        const int64_t over = far.shared->last_ns[k] - start - wire;
        first_ms.push_back(static_cast<double>(far.shared->first_ns[k] - start) / 1e6);
        over_ms.push_back(static_cast<double>(over) / 1e6);
        late += over > goal_ns ? 1 : 0;
    }
    close(slave);
    bench::stop_far_end(far);

    std::printf(
        "kelvo send of a %zu-byte DX7 voice to a pseudo-terminal far end, real clock, "
        "%zu runs\n",
        voice_bytes.size(), over_ms.size());
    if (!over_ms.empty()) {
        std::printf("  first byte after the start: median %.1f ms, p90 %.1f ms, max %.1f ms\n",
                    bench::percentile(first_ms, 0.5), bench::percentile(first_ms, 0.9),
                    *std::max_element(first_ms.begin(), first_ms.end()));
        std::printf(
            "  last byte after the start, less %.1f ms of wire time: median %.1f ms, "
            "p90 %.1f ms, max %.1f ms\n",
            static_cast<double>(wire_ns) * static_cast<double>(voice_bytes.size()) / 1e6,
            bench::percentile(over_ms, 0.5), bench::percentile(over_ms, 0.9),
            *std::max_element(over_ms.begin(), over_ms.end()));
    }
    std::printf("  %d over 20 ms, %d failed\n", late, failures);
    const bool met = failures == 0 && late == 0 && static_cast<int>(over_ms.size()) == sends;
    std::printf("  goal (the last byte within wire time + 20 ms of the start, every run): %s\n",
                met ? "met" : "NOT met");
    return 0;
}
