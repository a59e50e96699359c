// A DX7 single voice fetched from the virtual instrument on the real clock: how long from the
// request's first byte reaching the cable to the reply unpacked into the fields, against what
// the wire and the transfer's fixed waits allow, and how much of a core the transfer costs.
//
// The limit: request and reply at MIDI's 3125 bytes a second, the settle wait of 3 BIOS ticks
// after the request, and the time-out of the reset that ends UART mode (the reference card
// does not acknowledge it).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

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

    const double wire_ms = (5.0 + 163.0) / 3125.0 * 1e3;
    const double settle_ms = 3.0 / 18.2 * 1e3;  // at most; the first tick may be partly gone
    const double reset_ms = static_cast<double>(timeouts::status_wait_us) / 1e3;
    state.counters["limit_ms"] = wire_ms + settle_ms + reset_ms;
    state.counters["worst_ms"] = worst_ms;
    state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
    state.counters["failures"] = failures;
    pc::detach(&card);
    pc::reset();
    kT_free_template(&t);
}

BENCHMARK(BM_ReceiveDx7Voice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
