// Clock-to-host messages turned into ticks, and the timed requests they count down.
#include "mcc/mclk.h"

#include "mcc/interrupts_off.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "platform/timeouts.h"
#include "protocol/mpu401_bytes.h"

namespace {

struct trq_entry {
    uint8_t trq_active;  // bit 0 while in use
    uint16_t trq_count;  // ticks left
    uint16_t* trq_efw;   // set to 0xFF when the count runs out
};

uint16_t clock_step = 24;
uint16_t clock_ticks = 0;
trq_entry trq_table[trq_entries] = {};

// Handles come from set_trq, but a wrong one must not reach outside the table.
trq_entry* entry_of(int handle)
{
    if (handle < 0 || handle >= trq_entries)
        return nullptr;
    return &trq_table[handle];
}

void raise_flag(const trq_entry& e)
{
    if (e.trq_efw)
        *e.trq_efw = 0xFF;
}

}  // namespace

void mclk_init(uint16_t step)
{
    interrupts_off guard;
    clock_step = step;
    clock_ticks = 0;
}

// Counting starts at a clock message, not at the command, so that the first beat is a whole
// beat. The card's first message comes one interval after the command; the wait is bounded
// like the driver's other polls in case it never comes.
void mclk_start()
{
    {
        interrupts_off guard;
        clock_ticks = 0;
    }
    mcccommand(mpu::clock_to_host_on);
    uint64_t deadline = pc::now_us() + timeouts::version_wait_us;
    while (clock_ticks == 0 && pc::now_us() < deadline)
        pc::wait_until(deadline);
    interrupts_off guard;
    clock_ticks = 0;
}

void mclk_stop() { mcccommand(mpu::clock_to_host_off); }

uint16_t midi_clock()
{
    interrupts_off guard;
    uint16_t ticks = clock_ticks;
    clock_ticks = 0;
    return ticks;
}

// Runs in the interrupt path. An entry that runs out stays in use and goes on counting from
// what is left, so a caller that does not re-arm it sees its flag set again and again.
void clock_tic()
{
    clock_ticks = static_cast<uint16_t>(clock_ticks + clock_step);
    for (trq_entry& e : trq_table) {
        if (!(e.trq_active & 1))
            continue;
        bool runs_out = e.trq_count <= clock_step;
        e.trq_count = static_cast<uint16_t>(e.trq_count - clock_step);
        if (runs_out)
            raise_flag(e);
    }
}

// The search runs with interrupts enabled: only the main line takes entries.
int set_trq(uint16_t* efw, uint16_t ticks)
{
    for (int handle = 0; handle < trq_entries; ++handle) {
        trq_entry& e = trq_table[handle];
        if (e.trq_active & 1)
            continue;
        interrupts_off guard;
        e.trq_active = 1;
        e.trq_efw = efw;
        if (efw)
            *efw = 0;
        e.trq_count = ticks;
        if (ticks == 0)
            raise_flag(e);
        return handle;
    }
    return -1;
}

void set_trq_time(int handle, uint16_t ticks)
{
    trq_entry* e = entry_of(handle);
    if (!e)
        return;
    interrupts_off guard;
    e->trq_count = ticks;
    if (ticks == 0)
        raise_flag(*e);
}

void add_trq_time(int handle, int16_t ticks)
{
    trq_entry* e = entry_of(handle);
    if (!e)
        return;
    interrupts_off guard;
    e->trq_count = static_cast<uint16_t>(e->trq_count + static_cast<uint16_t>(ticks));
    if (static_cast<int16_t>(e->trq_count) <= 0)
        raise_flag(*e);
}

void end_trq(int handle)
{
    trq_entry* e = entry_of(handle);
    if (!e)
        return;
    interrupts_off guard;
    e->trq_active = 0;
}

void clear_efw(uint16_t* efw)
{
    if (!efw)
        return;
    interrupts_off guard;
    *efw = 0;
}
