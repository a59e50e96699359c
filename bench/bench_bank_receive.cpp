// Whole banks received on the real clock from an instrument in another process on a
// pseudo-terminal: a DX7 bank (one request, 4104 bytes back) and a D-110 tone memory (64
// requests, a tone each), each timed from the first request byte on the cable to the library
// in hand, against the wire time of every byte both ways plus the fixed waits of one transfer
// (the settle wait of 3 BIOS ticks after the first request, and the time-out of the reset that
// ends UART mode, which the reference card does not acknowledge). Slot by slot pays those once
// for the whole bank, so its time stays within the same bound as one request's.
//
//     bench_bank_receive [rounds]        (default 3)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_bank_far_end.h"
#include "bench/bench_support.h"
#include "card/mpu401.h"
#include "instrument/raw_port.h"
#include "midi/bank_transfer.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "platform/timeouts.h"
#include "template/template.h"
#include "template/template_bank.h"

namespace {

constexpr double goal_ratio = 1.1;

std::vector<uint8_t> bank_fixture(const char* name)
{
    std::string path = std::string(KELVO_FIXTURES_DIR) + "/banks/" + name;
    std::vector<uint8_t> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c = 0;
        while ((c = std::fgetc(f)) != EOF)
            out.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    return out;
}

struct Kind {
    const char* name;
    const char* file;
    const char* fixture;
    bench::Plays plays;
    int requests;
    int request_bytes;  // each
};

struct Result {
    double worst_ms = 0;
    double limit_ms = 0;
    int failures = 0;
    double cpu = 0;
    double wall = 0;
};

// One kind of bank, `rounds` times, through a far end of its own.
bool run(const Kind& kind, int rounds, Result& result)
{
    const std::vector<uint8_t> bank = bank_fixture(kind.fixture);
    if (bank.empty()) {
        std::fprintf(stderr, "no fixture %s\n", kind.fixture);
        return false;
    }
    bench::FarEnd<bench::CableLog> far;
    const bench::Script script{kind.plays, bank};
    if (!bench::start_far_end(far, [script](int master, bench::CableLog* log) {
            bench::play_bank_instrument(master, log, script);
        }))
        return false;
    pc::reset();
    std::unique_ptr<instrument::RawPort> port = bench::open_cable(far);
    if (!port)
        return false;
    const int64_t epoch = bench::platform_epoch_ns();
    bench::Tap tap(*port, epoch);
    int64_t first_request_ns = 0;
    tap.note = [&first_request_ns](uint8_t byte, int64_t due_ns, int64_t) {
        if (byte == 0xF0 && first_request_ns == 0)
            first_request_ns = due_ns - static_cast<int64_t>(card::Mpu401::byte_us) * 1000;
    };
    card::Mpu401 card;
    card.connect(&tap);
    pc::attach(&card);
    if (!bench::tell_far_end_to_begin(far))
        return false;

    template_struct t{};
    std::strcpy(t.template_file_name, kind.file);
    std::strcpy(t.patch_file_name, "*NONE");
    if (kT_load_template_quiet(&t, nullptr, 1) != 1 || t.bank == nullptr) {
        std::fprintf(stderr, "%s did not load with its bank\n", kind.file);
        return false;
    }
    t.MIDI_interrupt_address = default_card_port;
    for (dump_req_struct& e : t.bank->request)
        if (e.dp != nullptr)
            e.dnum = std::strstr(e.dp, "Unit") != nullptr ? 17 : 1;

    const double wire_ms =
        static_cast<double>(kind.requests * kind.request_bytes + static_cast<int>(bank.size())) /
        3125.0 * 1e3;
    const double settle_ms = 3.0 / 18.2 * 1e3;  // at most; the first tick may be partly gone
    const double reset_ms = static_cast<double>(timeouts::status_wait_us) / 1e3;
    result.limit_ms = wire_ms + settle_ms + reset_ms;
    for (int r = 0; r < rounds; ++r) {
        first_request_ns = 0;
        std::vector<uint8_t> library;
        const double cpu0 = bench::cpu_seconds();
        const int64_t t0 = bench::monotonic_ns();
        const int ok = kM_receive_bank(&t, library);
        const int64_t t1 = bench::monotonic_ns();
        result.cpu += bench::cpu_seconds() - cpu0;
        result.wall += static_cast<double>(t1 - t0) / 1e9;
        result.failures += ok && library == bank ? 0 : 1;
        const int64_t from = first_request_ns != 0 ? first_request_ns : t0;
        result.worst_ms = std::max(result.worst_ms, static_cast<double>(t1 - from) / 1e6);
    }
    kT_free_template(&t);
    pc::detach(&card);
    port.reset();
    bench::stop_far_end(far);
    pc::reset();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    if (rounds < 1)
        rounds = 3;
    if (chdir(KELVO_TEMPLATES_DIR) != 0) {
        std::perror(KELVO_TEMPLATES_DIR);
        return 1;
    }
    const Kind kinds[] = {
        {"DX7 bank, one request", "DX7.TEM", "yamaha_dx7_rom1a_bank.syx", bench::Plays::dx7_bank, 1,
         5},
        {"D-110 tone memory, slot by slot", "D110.TEM", "roland_d10_tone_memory_bank.syx",
         bench::Plays::d110_tones, 64, 13},
    };
    std::printf("bank receives from a far end on a pseudo-terminal, real clock, %d of each\n",
                rounds);
    std::printf("  %-34s %10s %10s %7s %9s %9s\n", "", "worst ms", "limit ms", "ratio", "of a core",
                "failures");
    bool met = true;
    for (const Kind& kind : kinds) {
        Result r;
        if (!run(kind, rounds, r))
            return 1;
        const double ratio = r.limit_ms > 0 ? r.worst_ms / r.limit_ms : 0;
        std::printf("  %-34s %10.1f %10.1f %7.3f %8.2f%% %9d\n", kind.name, r.worst_ms, r.limit_ms,
                    ratio, r.wall > 0 ? 100.0 * r.cpu / r.wall : 0.0, r.failures);
        met = met && ratio <= goal_ratio && r.failures == 0;
    }
    std::printf(
        "  goal (every bank whole, within %.1f times the wire time and one transfer's "
        "fixed waits): %s\n",
        goal_ratio, met ? "met" : "NOT met");
    return 0;
}
