// The PC's sense of time: a real monotonic clock, or a virtual one that moves only when the
// platform waits or a test advances it, so that timed behaviour is the same on every run.
#include "platform/pc.h"
#include "platform/pc_internal.h"

#include <ctime>

namespace {

bool is_virtual = false;
uint64_t virtual_now = 0;
uint64_t real_epoch_us = 0;  // monotonic reading at which the PC's time was 0
uint64_t last_serviced = 0;

uint64_t monotonic_us()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000u +
           static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

namespace pc::clock {

void note_serviced(uint64_t t_us)
{
    if (t_us > last_serviced)
        last_serviced = t_us;
}

void set_virtual_now(uint64_t t_us)
{
    if (t_us > virtual_now)
        virtual_now = t_us;
}

void reset()
{
    is_virtual = false;
    virtual_now = 0;
    last_serviced = 0;
    real_epoch_us = monotonic_us();
}

}  // namespace pc::clock

namespace pc {

uint64_t now_us()
{
    if (is_virtual)
        return virtual_now;
    if (real_epoch_us == 0)
        real_epoch_us = monotonic_us();
    return monotonic_us() - real_epoch_us;
}

// Switching clocks never takes time backwards for devices that have already been advanced.
void use_virtual_clock()
{
    if (is_virtual)
        return;
    virtual_now = last_serviced;
    is_virtual = true;
}

void use_real_clock()
{
    if (!is_virtual)
        return;
    real_epoch_us = monotonic_us() - virtual_now;
    is_virtual = false;
}

bool virtual_clock() { return is_virtual; }

}  // namespace pc

namespace {

// 182 ticks in 10 s from the PC's start: a tick boundary falls at a time that can be worked out.
uint64_t ticks_at(uint64_t t_us) { return t_us * 182u / 10'000'000u; }
uint64_t time_of_tick(uint64_t tick) { return (tick * 10'000'000u + 181u) / 182u; }

}  // namespace

uint32_t bios_ticks() { return static_cast<uint32_t>(ticks_at(pc::now_us())); }

uint64_t bios_ticks_due_us(uint32_t from, uint32_t ticks)
{
    uint64_t now = ticks_at(pc::now_us());
    // The count is kept in 32 bits; what has passed since `from` is the same in either width.
    uint64_t then = now - (static_cast<uint32_t>(now) - from);
    return time_of_tick(then + ticks);
}
