// System Exclusive transfer. The card passes raw MIDI both ways in UART mode; the reply comes
// through the interrupt path into the receive ring, and is taken from there byte by byte.
#include "midi/sysex.h"

#include <algorithm>

#include "mcc/mcc.h"
#include "platform/pc.h"
#include "platform/timeouts.h"

namespace {

constexpr uint32_t settle_ticks = 3;
// How long to sleep when the tick count lags the time its boundary was worked out for.
constexpr uint64_t settle_slice_us = 1000;
// Four ticks' worth of time: the settle wait ends by then whatever the tick count does.
constexpr uint64_t settle_bound_us = 4 * 1'000'000 * 10 / 182;
constexpr int end_of_exclusive = 0xF7;

kM_failure last_failure = kM_none;

// The next byte of the ring, waiting for it no longer than the byte time-out; -1 if none came.
int next_byte()
{
    uint64_t deadline = pc::now_us() + timeouts::sysex_byte_wait_us;
    for (;;) {
        int byte = mcc_get();
        if (byte != -1 || pc::now_us() >= deadline)
            return byte;
        pc::wait_until(deadline);
    }
}

// Inside a System Exclusive message MIDI carries data bytes only: a byte of 0x80 or above
// would end the message early or be taken as a status of its own (0xFF is System Reset), so
// the instrument would get something else than was meant. The first and the last byte are
// the message's frame.
bool carriable(const uint8_t* buffer, int16_t length)
{
    for (int16_t i = 1; buffer && i + 1 < length; ++i)
        if (buffer[i] >= 0x80)
            return false;
    return true;
}

}  // namespace

void kM_set_failure(kM_failure failure) { last_failure = failure; }
kM_failure kM_last_failure() { return last_failure; }

// The line is probed before every opening, an open driver included.
int open_mcc(int port)
{
    int line = mcc_irq(port);
    if (line == 0)
        return 0;
    return mcc_open(port, line) != 0 ? 1 : 0;
}

// The settle wait after the last byte gives the instrument time to take the message in or to
// start its answer, which meanwhile collects in the ring. It is measured in BIOS ticks, as
// the instrument's timing was, and sleeps until the tick count is due to be there. Nothing
// reads the ring meanwhile, so the sleep does not wake for each byte of the answer: the bytes
// reach the ring, in order, when it ends.
void sysex_send(const uint8_t* buffer, int16_t length)
{
    mcc_command(0x3F);
    for (int16_t i = 0; buffer && i < length; ++i)
        mcc_put(buffer[i]);
    uint32_t start = bios_ticks();
    uint64_t deadline = pc::now_us() + settle_bound_us;
    for (;;) {
        uint64_t now = pc::now_us();
        if (bios_ticks() - start >= settle_ticks || now >= deadline)
            return;
        // A tick count that lags the time its boundary falls due looks again a little later.
        uint64_t due = bios_ticks_due_us(start, settle_ticks);
        pc::sleep_until(std::min(deadline, due > now ? due : now + settle_slice_us));
    }
}

// Every byte is stored as it comes, whatever its value, until 0xF7. A reply that does not fit
// is refused rather than cut, and one during which the ring had to drop bytes is incomplete.
int sysex_receive(uint8_t* buffer, uint16_t capacity, int16_t* length)
{
    uint16_t count = 0;
    for (;;) {
        int byte = next_byte();
        if (byte == -1) {
            kM_set_failure(count == 0 ? kM_no_answer : kM_incomplete);
            return 0;
        }
        if (mcc_ring_dropped() != 0 || !buffer || count >= capacity || count >= INT16_MAX) {
            kM_set_failure(kM_incomplete);
            return 0;
        }
        buffer[count++] = static_cast<uint8_t>(byte);
        if (byte == end_of_exclusive) {
            if (length)
                *length = static_cast<int16_t>(count);
            kM_set_failure(kM_none);
            return 1;
        }
    }
}

int send_sysex(int port, const uint8_t* buffer, int16_t length)
{
    if (!carriable(buffer, length)) {
        kM_set_failure(kM_uncarriable);
        return 0;
    }
    if (!open_mcc(port)) {
        kM_set_failure(kM_no_interface);
        return 0;
    }
    set_slih(mcc_noslih);
    sysex_send(buffer, length);
    mcc_reset();
    mcc_close();
    kM_set_failure(kM_none);
    return 1;
}

int dump_req(int port, const uint8_t* request, int16_t request_length, uint8_t* buffer,
             uint16_t capacity, int16_t* length)
{
    if (!carriable(request, request_length)) {
        kM_set_failure(kM_uncarriable);
        return 0;
    }
    if (!open_mcc(port)) {
        kM_set_failure(kM_no_interface);
        return 0;
    }
    set_slih(mcc_receive);
    sysex_send(request, request_length);
    int received = sysex_receive(buffer, capacity, length);
    mcc_reset();
    mcc_close();
    return received;
}
