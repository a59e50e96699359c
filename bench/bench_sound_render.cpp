// How fast the DX7 engine renders: each of the 32 factory voices of ROM 1A playing one voice
// at a time (a note every half second, released before the next) for a stretch of audio, its
// CPU time on this one thread against the audio's length; then the same through the sound
// thread into a WAV file, as the instrument renders. Goal: at least 50 times real time for the
// slowest voice.
//
//     bench_sound_render [seconds of audio a voice] (default 20)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "instrument/audio_output.h"
#include "instrument/dx7_voice.h"
#include "instrument/hexter_engine.h"
#include "instrument/sound_player.h"

namespace {

constexpr unsigned rate = instrument::HexterEngine::default_rate;
constexpr double goal = 50.0;

double thread_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double process_cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::vector<uint8_t> packed_bank()
{
    std::vector<uint8_t> bank(4104, 0);
    FILE* f = std::fopen(KELVO_FIXTURES_DIR "/banks/yamaha_dx7_rom1a_bank.syx", "rb");
    if (f == nullptr)
        return {};
    size_t got = std::fread(bank.data(), 1, bank.size(), f);
    std::fclose(f);
    return got == bank.size() ? bank : std::vector<uint8_t>{};
}

// The k-th note: struck on the half second, released a tenth of a second before the next.
instrument::SoundEvent note_event(size_t k, bool on)
{
    const uint8_t key = static_cast<uint8_t>(48 + (k * 7) % 24);
    const uint32_t frame = static_cast<uint32_t>(k * rate / 2 + (on ? 0 : rate * 2 / 5));
    return {frame, 0x90, key, static_cast<uint8_t>(on ? 100 : 0)};
}

// Seconds of CPU to render `seconds` of audio with `voice` on this thread.
double engine_cpu(instrument::HexterEngine& e, const instrument::Dx7Voice& voice, double seconds)
{
    e.set_voice(voice.data(), voice.size());
    constexpr size_t block = instrument::SoundPlayer::block_frames;
    std::vector<float> out(block);
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<instrument::SoundEvent> all;
    for (size_t k = 0; k * rate / 2 < frames; ++k) {
        all.push_back(note_event(k, true));
        all.push_back(note_event(k, false));
    }
    size_t next = 0;
    std::vector<instrument::SoundEvent> events;
    const double c0 = thread_cpu_seconds();
    for (size_t done = 0; done < frames; done += block) {
        events.clear();
        for (; next < all.size() && all[next].frame < done + block; ++next) {
            instrument::SoundEvent ev = all[next];
            ev.frame = static_cast<uint32_t>(ev.frame - done);
            events.push_back(ev);
        }
        e.render(out.data(), block, events.data(), events.size());
    }
    return thread_cpu_seconds() - c0;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    if (!(seconds > 0))
        seconds = 20.0;
    std::string error;
    auto engine = instrument::HexterEngine::load(rate, error);
    if (!engine) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bank = packed_bank();
    if (bank.empty()) {
        std::fprintf(stderr, "the factory bank fixture is missing\n");
        return 1;
    }
    std::printf("DX7 engine rendering, one voice at a time at %u Hz, %.0f s of audio a voice\n",
                rate, seconds);
    std::printf("  %-3s %-10s %10s %14s\n", "", "voice", "CPU", "x real time");
    double slowest = 1e30, total_cpu = 0;
    for (int k = 0; k < 32; ++k) {
        instrument::Dx7Voice v = instrument::unpack_dx7_voice(bank.data() + 6 + 128 * k);
        double cpu = engine_cpu(*engine, v, seconds);
        double speed = cpu > 0 ? seconds / cpu : 1e9;
        slowest = std::min(slowest, speed);
        total_cpu += cpu;
        std::printf("  %-3d %-10.10s %8.3f s %12.0f x\n", k + 1,
                    std::string(v.begin() + 145, v.end()).c_str(), cpu, speed);
    }
    std::printf("  all 32: %.0f s of audio in %.2f s of CPU, %.0f x real time\n", 32 * seconds,
                total_cpu, 32 * seconds / total_cpu);

    // The whole path: events through the queue, the sound thread, a WAV file.
    const std::string wav =
        (std::filesystem::temp_directory_path() / "kelvo_bench_sound_render.wav").string();
    auto out = instrument::open_wav_output(wav, rate, error);
    if (!out) {
        std::fprintf(stderr, "%s: %s\n", wav.c_str(), error.c_str());
        return 1;
    }
    const double c0 = process_cpu_seconds();
    uint64_t frames = 0;
    {
        instrument::SoundPlayer player(std::move(engine), std::move(out),
                                       instrument::SoundPlayer::Kind::whole);
        player.voice(instrument::unpack_dx7_voice(bank.data() + 6), 0);
        for (size_t k = 0; k < static_cast<size_t>(seconds * 2); ++k)
            for (bool on : {true, false}) {
                instrument::SoundEvent e = note_event(k, on);
                const uint8_t m[3] = {e.status, e.data1, e.data2};
                player.message(m, 3, uint64_t{e.frame} * 1'000'000 / rate);
            }
        player.finish();
        frames = player.frames_rendered();
    }
    const double through_cpu = process_cpu_seconds() - c0;
    std::filesystem::remove(wav);
    const double through = through_cpu > 0 ? static_cast<double>(frames) / rate / through_cpu : 0;
    std::printf(
        "  through the sound thread into a WAV file (BRASS 1): %.1f s of audio in "
        "%.2f s of CPU, %.0f x real time\n",
        static_cast<double>(frames) / rate, through_cpu, through);
    const bool met = slowest >= goal && through >= goal;
    std::printf(
        "  goal (at least %.0f x real time for one voice on one core, the slowest "
        "voice and the whole path): %s\n",
        goal, met ? "met" : "NOT met");
    return 0;
}
