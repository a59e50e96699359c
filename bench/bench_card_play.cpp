// The card playing a track on the real clock, with a host that answers its requests from a
// polling loop that sleeps in the platform's waits: how much of a core that costs, and how late
// the played bytes reach the far end against the card's own schedule.
#include "card/mpu401.h"
#include "platform/pc.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class Sink : public card::MidiPort {
public:
    std::vector<int64_t> late_us;  // real time of delivery minus the byte's wire completion
    void deliver(uint8_t, uint64_t t_us) override
    {
        late_us.push_back(static_cast<int64_t>(pc::now_us()) - static_cast<int64_t>(t_us));
    }
    bool take(uint64_t, uint8_t&) override { return false; }
    uint64_t next_byte_us() const override { return UINT64_MAX; }
};

double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

bool wait_ready(uint64_t until)
{
    while (inportb(0x331) & 0x40) {
        if (pc::now_us() >= until)
            return false;
        pc::wait_until(until);
    }
    return true;
}

void put(uint16_t port, uint8_t b)
{
    wait_ready(pc::now_us() + 65'000);
    outportb(port, b);
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    pc::reset();
    Sink sink;
    card::Mpu401 card;
    card.connect(&sink);
    pc::attach(&card);

    put(0x331, 0xFF);
    put(0x331, 0xC4);
    put(0x331, 0xE0);
    put(0x330, 0x42);
    put(0x331, 0xEC);
    put(0x330, 0x01);
    put(0x331, 0xB8);
    put(0x331, 0x0A);

    double cpu0 = cpu_seconds();
    uint64_t t0 = pc::now_us();
    uint64_t end = t0 + static_cast<uint64_t>(seconds * 1e6);
    int note = 0;
    while (pc::now_us() < end) {
        if (inportb(0x331) & 0x80) {
            pc::wait_until(end);
            continue;
        }
        uint8_t b = inportb(0x330);
        if (b != 0xF0)
            continue;
        // Eighth notes at timebase 96: a note on, then its note off, 48 ticks apart.
        put(0x330, 48);
        put(0x330, 0x90);
        put(0x330, static_cast<uint8_t>(0x3C + note % 12));
        put(0x330, static_cast<uint8_t>(note % 2 ? 0x00 : 0x64));
        ++note;
    }
    double wall = static_cast<double>(pc::now_us() - t0) / 1e6;
    double cpu = cpu_seconds() - cpu0;

    std::vector<int64_t> late = sink.late_us;
    std::sort(late.begin(), late.end());
    auto pct = [&](double p) {
        return late.empty() ? 0 : late[static_cast<size_t>(p * static_cast<double>(late.size() - 1))];
    };
    std::printf("played %zu bytes in %.2f s wall, %.4f s CPU: %.3f%% of a core\n", late.size(), wall,
                cpu, 100.0 * cpu / wall);
    std::printf("lateness against the card's schedule: median %lld us, p99 %lld us, max %lld us\n",
                static_cast<long long>(pct(0.5)), static_cast<long long>(pct(0.99)),
                static_cast<long long>(late.empty() ? 0 : late.back()));
    pc::reset();
    return 0;
}
