// Recording the virtual instrument's phrase and playing it back on the real clock, with the
// headless kit standing in for the user: how much of a core each costs against the wall time,
// and how far each played message lands from where it was recorded (median, p99, max).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "card/mpu401.h"
#include "instrument/phrase.h"
#include "instrument/virtual_instrument.h"
#include "mcc/mcc.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "ui/headless.h"
#include "ui/kit.h"

namespace {

double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

struct Stamped {
    uint8_t byte;
    uint64_t t_us;  // real time of the platform clock
};

// Passes everything through and stamps both directions with the time it really happened.
class Tap : public card::MidiPort {
public:
    explicit Tap(card::MidiPort& inner) : inner_(inner) {}
    std::vector<Stamped> to_instrument;
    std::vector<Stamped> from_instrument;
    // While playing back, the instrument's own phrase (it plays one on every MIDI Start) is
    // taken and thrown away, so that only the track reaches the far end.
    bool mute_instrument = false;
    void deliver(uint8_t byte, uint64_t t_us) override
    {
        to_instrument.push_back({byte, pc::now_us()});
        inner_.deliver(byte, t_us);
    }
    bool take(uint64_t t_us, uint8_t& byte) override
    {
        if (!inner_.take(t_us, byte))
            return false;
        if (mute_instrument)
            return false;
        from_instrument.push_back({byte, pc::now_us()});
        return true;
    }
    uint64_t next_byte_us() const override { return inner_.next_byte_us(); }

private:
    card::MidiPort& inner_;
};

// Channel messages after the first MIDI Start, each with the time of its last byte relative
// to that Start; running status resolved.
std::vector<std::pair<std::vector<uint8_t>, double>> messages(const std::vector<Stamped>& log)
{
    std::vector<std::pair<std::vector<uint8_t>, double>> out;
    size_t i = 0;
    while (i < log.size() && log[i].byte != 0xFA)
        ++i;
    if (i == log.size())
        return out;
    uint64_t t0 = log[i].t_us;
    uint8_t status = 0;
    std::vector<uint8_t> msg;
    for (++i; i < log.size(); ++i) {
        uint8_t b = log[i].byte;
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
        if (msg.size() == ((status & 0xE0) == 0xC0 ? 2u : 3u)) {
            out.push_back({msg, static_cast<double>(log[i].t_us - t0)});
            msg.clear();
        }
    }
    return out;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// The user: a key once the phrase is over, and one for each "Press any key to continue.".
struct User {
    ui::HeadlessBackend& screen;
    uint64_t stop_at = pc::forever;
    bool stopped = false;
    bool just_pushed = false;

    void idle()
    {
        if (!stopped && pc::now_us() >= stop_at) {
            stopped = true;
            screen.push_key('s');
            return;
        }
        bool asks = false;
        for (int r = 7; r <= 17 && !asks; ++r)
            asks = screen.line(r).find("Press any key to continue.") != std::string::npos;
        if (asks && screen.pending() == 0 && !just_pushed) {
            screen.push_key(' ');
            just_pushed = true;
        } else {
            just_pushed = false;
        }
    }
};

void BM_RecordAndPlayPhrase(benchmark::State& state)
{
    pc::reset();
    instrument::VirtualInstrument synth(KELVO_TEMPLATES_DIR);
    Tap tap(synth);
    card::Mpu401 card;
    card.connect(&tap);
    pc::attach(&card);
    ui::HeadlessBackend screen;
    vSetBackend(&screen);
    vInit();
    vSetIdle(pc::idle);
    User user{screen};
    screen.set_on_idle([&user] { user.idle(); });
    template_struct t{};
    t.MIDI_interrupt_address = default_card_port;

    const uint64_t phrase_us = 1000u * instrument::phrase[instrument::phrase_length - 1].at_ms;
    double record_cpu = 0, record_wall = 0, play_cpu = 0, play_wall = 0;
    std::vector<double> errors;
    size_t played_count = 0, recorded_count = 0;
    for (auto _ : state) {
        tap.to_instrument.clear();
        tap.from_instrument.clear();
        user.stopped = false;
        user.stop_at = pc::now_us() + phrase_us + 500'000;
        double c0 = cpu_seconds();
        uint64_t w0 = pc::now_us();
        kM_record(&t);
        record_cpu += cpu_seconds() - c0;
        record_wall += static_cast<double>(pc::now_us() - w0) / 1e6;
        // The instrument's own messages as the card took them in: the moment each was stamped.
        std::vector<Stamped> recorded_log = tap.to_instrument;  // holds the MIDI Start
        std::vector<Stamped> merged;
        uint64_t start = 0;
        for (const Stamped& s : recorded_log)
            if (s.byte == 0xFA) {
                start = s.t_us;
                break;
            }
        merged.push_back({0xFA, start});
        for (const Stamped& s : tap.from_instrument)
            merged.push_back(s);
        auto recorded = messages(merged);

        tap.to_instrument.clear();
        tap.mute_instrument = true;
        user.stop_at = pc::forever;
        c0 = cpu_seconds();
        w0 = pc::now_us();
        kM_playback(&t);
        play_cpu += cpu_seconds() - c0;
        play_wall += static_cast<double>(pc::now_us() - w0) / 1e6;
        auto played = messages(tap.to_instrument);
        tap.mute_instrument = false;

        recorded_count += recorded.size();
        played_count += played.size();
        for (size_t k = 0; k < std::min(recorded.size(), played.size()); ++k)
            errors.push_back(std::fabs(played[k].second - recorded[k].second));
        state.SetIterationTime(static_cast<double>(pc::now_us() - w0) / 1e6);
    }
    state.counters["record_cpu_per_wall"] = record_wall > 0 ? record_cpu / record_wall : 0;
    state.counters["play_cpu_per_wall"] = play_wall > 0 ? play_cpu / play_wall : 0;
    state.counters["recorded"] = static_cast<double>(recorded_count);
    state.counters["played"] = static_cast<double>(played_count);
    state.counters["error_median_us"] = percentile(errors, 0.5);
    state.counters["error_p99_us"] = percentile(errors, 0.99);
    state.counters["error_max_us"] = percentile(errors, 1.0);

    screen.set_on_idle(nullptr);
    vSetIdle(nullptr);
    vExit();
    vSetBackend(nullptr);
    mcc_close();
    pc::detach(&card);
    pc::reset();
}

BENCHMARK(BM_RecordAndPlayPhrase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
