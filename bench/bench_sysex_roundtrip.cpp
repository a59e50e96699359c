// A DX7 single voice fetched from the virtual instrument on the real clock: how long from the
// request's first byte reaching the cable to the reply unpacked into the fields, against what
// the wire and the transfer's fixed waits allow, and how much of a core the transfer costs.
//
// The limit is the transfer's fixed waits and the request's wire time: the request's 5 bytes at
// MIDI's 3125 bytes a second; the settle wait after it, 3 BIOS ticks (at most 3 / 18.2 s, as
// the first tick may be partly gone when it starts); the time-out of the reset that ends UART
// mode, which the reference card does not acknowledge (65 ms); and the card's busy time after
// that reset (2 ms), before the acknowledged reset that closes the driver. The instrument's
// 163-byte reply (52 ms on the wire) comes while the settle wait runs, into the receive ring,
// so it adds nothing of its own. Ends with whether every fetch was whole and the worst was
// within the limit.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "card/mpu401.h"
#include "instrument/virtual_instrument.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "platform/timeouts.h"
#include "template/template.h"

namespace {

// What the runs found, for the verdict after them.
struct Outcome {
    bool ran = false;
    double worst_ms = 0;
    double limit_ms = 0;
    int failures = 0;
    int fetches = 0;
} outcome;

double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Passes everything to the instrument and notes when the request's first byte went out.
class Tap : public card::MidiPort {
public:
    explicit Tap(card::MidiPort& inner) : inner_(inner) {}
    uint64_t first_request_us = 0;
    void deliver(uint8_t byte, uint64_t t_us) override
    {
        if (byte == 0xF0 && first_request_us == 0)
            first_request_us = t_us - card::Mpu401::byte_us;
        inner_.deliver(byte, t_us);
    }
    bool take(uint64_t t_us, uint8_t& byte) override { return inner_.take(t_us, byte); }
    uint64_t next_byte_us() const override { return inner_.next_byte_us(); }

private:
    card::MidiPort& inner_;
};

void BM_ReceiveDx7Voice(benchmark::State& state)
{
    if (chdir(KELVO_TEMPLATES_DIR) != 0) {
        state.SkipWithError("no templates directory");
        return;
    }
    template_struct t;
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.template_file_name, "DX7.TEM");
    if (!kT_load_template_quiet(&t, nullptr, 1)) {
        state.SkipWithError("DX7.TEM did not load");
        return;
    }
    t.MIDI_interrupt_address = default_card_port;
    // The request as the dump request prompt composes it for MIDI channel 1.
    const uint8_t request[5] = {0xF0, 0x43, 0x20, 0x00, 0xF7};
    if (t.dump_req_lng != 5 || !t.dump_req_ptr) {
        state.SkipWithError("unexpected dump request");
        return;
    }
    std::memcpy(t.dump_req_ptr, request, sizeof request);

    pc::reset();
    instrument::VirtualInstrument synth(KELVO_TEMPLATES_DIR);
    Tap tap(synth);
    card::Mpu401 card;
    card.connect(&tap);
    pc::attach(&card);

    double worst_ms = 0;
    double cpu = 0;
    double wall = 0;
    int failures = 0;
    for (auto _ : state) {
        tap.first_request_us = 0;
        double cpu0 = cpu_seconds();
        uint64_t t0 = pc::now_us();
        int ok = kM_receive_patch(&t);
        uint64_t t1 = pc::now_us();
        cpu += cpu_seconds() - cpu0;
        wall += static_cast<double>(t1 - t0) / 1e6;
        failures += ok && t.patch_lng == 163 ? 0 : 1;
        uint64_t from = tap.first_request_us ? tap.first_request_us : t0;
        double seconds = static_cast<double>(t1 - from) / 1e6;
        worst_ms = seconds * 1e3 > worst_ms ? seconds * 1e3 : worst_ms;
        state.SetIterationTime(seconds);
    }

    const double request_wire_ms = 5.0 * static_cast<double>(card::Mpu401::byte_us) / 1e3;
    const double settle_ms = 3.0 / 18.2 * 1e3;  // at most; the first tick may be partly gone
    const double reset_ms = static_cast<double>(timeouts::status_wait_us) / 1e3 +
                            static_cast<double>(card::Mpu401::reset_busy_us) / 1e3;
    const double limit_ms = request_wire_ms + settle_ms + reset_ms;
    outcome.ran = true;
    outcome.worst_ms = std::max(outcome.worst_ms, worst_ms);
    outcome.limit_ms = limit_ms;
    outcome.failures += failures;
    outcome.fetches += static_cast<int>(state.iterations());
    state.counters["limit_ms"] = limit_ms;
    state.counters["worst_ms"] = worst_ms;
    state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
    state.counters["failures"] = failures;
    pc::detach(&card);
    pc::reset();
    kT_free_template(&t);
}

BENCHMARK(BM_ReceiveDx7Voice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!outcome.ran) {
        std::printf("\nno fetch measured: no verdict\n");
        return 0;
    }
    std::printf(
        "\n%d fetches, %d failed; worst %.1f ms from the request's first byte, limit "
        "%.1f ms (request wire time + settle wait + reset)\n",
        outcome.fetches, outcome.failures, outcome.worst_ms, outcome.limit_ms);
    bool met = outcome.failures == 0 && outcome.worst_ms <= outcome.limit_ms;
    std::printf("goal (every fetch whole, the worst within the limit): %s\n",
                met ? "met" : "not met");
    return 0;
}
