// System Exclusive transfer. The card passes raw MIDI both ways in UART mode; the reply comes
// through the interrupt path into the receive ring, and is taken from there byte by byte.
#include "midi/sysex.h"

#include <algorithm>

#include "mcc/mcc.h"
#include "platform/pc.h"
#include "platform/timeouts.h"
#include "protocol/midi_bytes.h"
#include "protocol/mpu401_bytes.h"

namespace {

constexpr uint32_t settle_ticks = 3;
// How long to wait when the tick count lags the time its boundary was worked out for.
constexpr uint64_t settle_slice_us = 1000;
// Four ticks' worth of time: the settle wait ends by then whatever the tick count does.
constexpr uint64_t settle_bound_us = 4 * 1'000'000 * 10 / 182;

kM_failure last_failure = kM_none;
kM_cancel_check cancel_check = nullptr;
kM_progress_fn reply_progress = nullptr;

// Waits until `deadline_us` or until something happens. With a cancel check installed the
// wait is the check's own (the kit's key check, which wakes for a key as well as for the
// card's interrupts), held to the deadline; a key typed ahead leaves the check nothing to wait
// for, and the wait is the platform's. True when the user asked to stop.
bool wait_or_cancel(uint64_t deadline_us)
{
    if (cancel_check) {
        pc::IdleBound bound(deadline_us);
        int asked = cancel_check();
        if (asked >= 0)
            return asked == 1;
    }
    pc::wait_until(deadline_us);
    return false;
}

// A look for the user's stop that does not wait, between the bytes of a message being sent.
bool cancel_requested_now()
{
    if (!cancel_check)
        return false;
    pc::IdleBound bound(pc::now_us());
    return cancel_check() == 1;
}

// Inside a System Exclusive message MIDI carries data bytes only: a byte of 0x80 or above
// would end the message early or be taken as a status of its own (0xFF is System Reset), so
// the instrument would get something else than was meant. The first and the last byte are
// the message's frame.
bool carriable(const uint8_t* buffer, int16_t length)
{
    for (int16_t i = 1; buffer && i + 1 < length; ++i)
        if (midi::is_status(buffer[i]))
            return false;
    return true;
}

// Whether `byte` may stand at `offset` of the reply.
bool fits(const reply_filter& filter, int offset, uint8_t byte)
{
    if (!filter.constant || offset >= filter.constant_length)
        return true;
    int16_t constant = filter.constant[offset];
    return constant < 0 || constant == byte;
}

bool is_request(const reply_filter& filter, const uint8_t* message, uint16_t count)
{
    return filter.request && filter.request_length == count &&
           std::equal(message, message + count, filter.request);
}

}  // namespace

void kM_set_failure(kM_failure failure) { last_failure = failure; }
kM_failure kM_last_failure() { return last_failure; }
void kM_set_cancel_check(kM_cancel_check check) { cancel_check = check; }
kM_progress_fn kM_set_reply_progress(kM_progress_fn progress)
{
    kM_progress_fn before = reply_progress;
    reply_progress = progress;
    return before;
}

bool sysex_carriable(const uint8_t* buffer, int16_t length) { return carriable(buffer, length); }

// The line is probed before every opening, an open driver included.
int open_mcc(int port)
{
    int line = mcc_irq(port);
    if (line == 0)
        return 0;
    return mcc_open(port, line) != 0 ? 1 : 0;
}

// The bytes go out as they are; the user's stop is looked for before each one.
bool sysex_put(const uint8_t* buffer, int16_t length, kM_progress_fn sent)
{
    for (int16_t i = 0; buffer && i < length; ++i) {
        if (cancel_requested_now()) {
            kM_set_failure(kM_cancelled);
            return false;
        }
        mcc_put(buffer[i]);
        if (sent)
            sent(i + 1);
    }
    return true;
}

// The settle wait after the last byte gives the instrument time to take the message in or to
// start its answer, which meanwhile collects in the ring. It is measured in BIOS ticks, as the
// instrument's timing was. The card and the cable run all through it: the message goes out
// at wire speed and the answer's bytes reach the ring as they come, since the card holds only
// a few of them for the host.
bool sysex_settle()
{
    uint32_t start = bios_ticks();
    uint64_t deadline = pc::now_us() + settle_bound_us;
    for (;;) {
        uint64_t now = pc::now_us();
        if (bios_ticks() - start >= settle_ticks || now >= deadline)
            return true;
        // A tick count that lags the time its boundary falls due looks again a little later.
        uint64_t due = bios_ticks_due_us(start, settle_ticks);
        if (wait_or_cancel(std::min(deadline, due > now ? due : now + settle_slice_us))) {
            kM_set_failure(kM_cancelled);
            return false;
        }
    }
}

void sysex_uart_mode() { mcc_command(mpu::uart_mode); }

bool sysex_send(const uint8_t* buffer, int16_t length)
{
    sysex_uart_mode();
    return sysex_put(buffer, length, nullptr) && sysex_settle();
}

// The reply runs from its 0xF0 to its 0xF7. Real-time bytes (clock, active sensing) may come
// between any two bytes of it, and bytes before its 0xF0 are no part of it: neither is stored,
// and neither holds the byte time-out off, so a far end that never stops sending cannot keep
// the wait going. A message that is not the reply is passed over in the same way, from the
// byte that shows it: what it stored so far is forgotten, and the rest of it up to its 0xF7
// (or a new 0xF0) is read as bytes before the reply. A status byte inside a message ends it,
// as MIDI has it. A reply that does not fit is refused rather than cut, and one during which
// the ring had to drop bytes is incomplete.
int sysex_receive(uint8_t* buffer, uint16_t capacity, int16_t* length, const reply_filter& filter)
{
    uint16_t count = 0;
    bool passing_over = false;
    uint64_t deadline = pc::now_us() + timeouts::sysex_byte_wait_us;
    for (;;) {
        int byte = mcc_get();
        if (byte == -1) {
            if (pc::now_us() >= deadline) {
                kM_set_failure(count == 0 ? kM_no_answer : kM_incomplete);
                return 0;
            }
            if (wait_or_cancel(deadline)) {
                kM_set_failure(kM_cancelled);
                return 0;
            }
            continue;
        }
        if (midi::is_real_time(byte))
            continue;
        if (passing_over) {
            passing_over = byte != midi::sysex_end && byte != midi::sysex_start;
            if (byte != midi::sysex_start)
                continue;
        }
        // A status byte ends a message cut short: an 0xF0 starts the next one, which may be the
        // reply; any other leaves nothing stored.
        if (count > 0 && midi::is_status(byte) && byte != midi::sysex_end)
            count = 0;
        if (count == 0 && byte != midi::sysex_start)
            continue;
        if (mcc_ring_dropped() != 0 || !buffer || count >= capacity || count >= INT16_MAX) {
            kM_set_failure(kM_incomplete);
            return 0;
        }
        buffer[count++] = static_cast<uint8_t>(byte);
        deadline = pc::now_us() + timeouts::sysex_byte_wait_us;
        if (reply_progress)
            reply_progress(count);
        if (!fits(filter, count - 1, static_cast<uint8_t>(byte))) {
            passing_over = byte != midi::sysex_end;
            count = 0;
            continue;
        }
        if (byte != midi::sysex_end)
            continue;
        if (is_request(filter, buffer, count)) {
            count = 0;
            continue;
        }
        if (length)
            *length = static_cast<int16_t>(count);
        kM_set_failure(kM_none);
        return 1;
    }
}

bool sysex_open(int port, bool replies)
{
    if (!open_mcc(port)) {
        kM_set_failure(kM_no_interface);
        return false;
    }
    set_slih(replies ? mcc_receive : mcc_noslih);
    return true;
}

int sysex_request_reply(const uint8_t* request, int16_t request_length, bool settle,
                        uint8_t* buffer, uint16_t capacity, int16_t* length,
                        const int16_t* constant, int constant_length)
{
    if (!sysex_put(request, request_length, nullptr) || (settle && !sysex_settle()))
        return 0;
    return sysex_receive(buffer, capacity, length,
                         reply_filter{request, request_length, constant, constant_length});
}

void sysex_close()
{
    mcc_reset();
    mcc_close();
}

int send_sysex(int port, const uint8_t* buffer, int16_t length)
{
    if (!carriable(buffer, length)) {
        kM_set_failure(kM_uncarriable);
        return 0;
    }
    if (!sysex_open(port, false))
        return 0;
    bool sent = sysex_send(buffer, length);
    sysex_close();
    if (!sent)
        return 0;
    kM_set_failure(kM_none);
    return 1;
}

int dump_req(int port, const uint8_t* request, int16_t request_length, uint8_t* buffer,
             uint16_t capacity, int16_t* length, const int16_t* constant, int constant_length)
{
    if (!carriable(request, request_length)) {
        kM_set_failure(kM_uncarriable);
        return 0;
    }
    if (!sysex_open(port, true))
        return 0;
    sysex_uart_mode();
    int received = sysex_request_reply(request, request_length, true, buffer, capacity, length,
                                       constant, constant_length);
    sysex_close();
    return received;
}
