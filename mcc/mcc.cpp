// The card's two ports, its interrupt line and the receive ring.
//
// Every wait of the card's protocol is bounded in real time and sleeps in the platform between
// looks at the card, so that nothing spins while the card takes its time.
#include "mcc/mcc.h"

#include "mcc/interrupts_off.h"
#include "platform/pc.h"
#include "platform/timeouts.h"
#include "protocol/mpu401_bytes.h"

namespace {

constexpr uint16_t pic_command = 0x20;
constexpr uint16_t pic_mask = 0x21;
// The controller's command words the driver writes.
constexpr uint8_t read_requests = 0x0A;  // OCW3: reads of the command port show requests
constexpr uint8_t specific_eoi = 0x60;   // plus the line
constexpr uint8_t non_specific_eoi = 0x20;
// The lines a card may be set to: 2, 3, 5 and 7.
constexpr uint8_t card_lines = 0xAC;
constexpr int ring_size = 1024;

uint16_t data_port = 0x330;
uint16_t status_port = 0x331;
uint16_t command_port = 0x331;
uint8_t mcc_opened = 0;
uint8_t irq_vector = 0;
uint8_t irq_mask = 0xFF;
isr_t old_vector = nullptr;
slih_t current_slih = mcc_noslih;

uint8_t ring_buffer[ring_size];
int ring_read = 0;
int ring_write = 0;
uint16_t ring_count = 0;
unsigned ring_dropped = 0;  // bytes that found the ring full

// What was dropped belonged to what the ring held, so emptying it forgets the drops too.
void empty_ring()
{
    ring_read = 0;
    ring_write = 0;
    ring_count = 0;
    ring_dropped = 0;
}

// Waits until the card will take a byte, or gives up after the status bound.
bool wait_ready()
{
    uint64_t deadline = pc::now_us() + timeouts::status_wait_us;
    while (inportb(status_port) & mpu::status_busy) {
        if (pc::now_us() >= deadline)
            return false;
        pc::wait_until(deadline);
    }
    return true;
}

// Sleeps out a fixed delay, devices running meanwhile.
void delay(uint64_t us)
{
    uint64_t deadline = pc::now_us() + us;
    while (pc::now_us() < deadline)
        pc::wait_until(deadline);
}

// The one line (2, 3, 5 or 7) among the requests, or 0 for none or more than one.
int single_line(uint8_t requests)
{
    requests &= card_lines;
    if (requests == 0 || (requests & (requests - 1)) != 0)
        return 0;
    int line = 0;
    while (!(requests & (1u << line)))
        ++line;
    return line;
}

// One attempt of line detection: a reset makes the card request an interrupt for its
// acknowledge, and the controller's request register shows on which line. Interrupts stay off
// meanwhile, so the request is seen there and not taken by a handler.
int probe_line(uint16_t port)
{
    uint16_t probe_data = port;
    uint16_t probe_command = static_cast<uint16_t>(port + 1);
    disable();
    uint8_t mask = inportb(pic_mask);
    outportb(pic_mask, mask & static_cast<uint8_t>(~card_lines));
    inportb(probe_data);
    outportb(probe_command, mpu::reset);
    delay(timeouts::irq_delay_us);
    outportb(pic_command, read_requests);
    uint8_t requests = 0;
    uint64_t deadline = pc::now_us() + timeouts::irq_request_wait_us;
    for (;;) {
        requests = inportb(pic_command);
        if ((requests & card_lines) || pc::now_us() >= deadline)
            break;
        pc::wait_until(deadline);
    }
    outportb(pic_mask, mask);
    enable();
    int line = single_line(requests);
    if (line == 0)
        return 0;
    outportb(pic_command, static_cast<uint8_t>(specific_eoi + line));
    inportb(probe_data);
    return line;
}

void release_line(bool reset_card)
{
    if (!mcc_opened)
        return;
    disable();
    outportb(pic_mask, inportb(pic_mask) | static_cast<uint8_t>(~irq_mask));
    enable();
    if (reset_card)
        mcccommand(mpu::reset);
    setvect(irq_vector, old_vector);
    mcc_opened = 0;
}

}  // namespace

// Interrupts stay off from the write of the command to its acknowledge, so the acknowledge is
// taken here and never by the interrupt path; whatever the card sends before it is handed to
// the installed handler in the order it came, as the interrupt would have done.
int mcccommand(int cmd)
{
    if (!wait_ready())
        return 0;
    interrupts_off guard;
    outportb(command_port, static_cast<uint8_t>(cmd));
    uint64_t deadline = pc::now_us() + timeouts::status_wait_us;
    // The limit covers every pass, those that find a stray byte too: a card that keeps sending
    // but never acknowledges cannot hold the handshake, and the interrupts, any longer.
    for (;;) {
        if (!(inportb(status_port) & mpu::status_no_byte)) {
            int byte = inportb(data_port);
            if (byte == mpu::acknowledge)
                return 1;
            current_slih(byte);
        } else {
            pc::wait_until(deadline);
        }
        if (pc::now_us() >= deadline)
            return 0;
    }
}

int mcc_command(int cmd) { return mcccommand(cmd); }

int mcc_reset()
{
    int result = mcccommand(mpu::reset);
    inportb(data_port);
    return result;
}

int mcc_put(int byte)
{
    if (!wait_ready())
        return 0;
    outportb(data_port, static_cast<uint8_t>(byte));
    return 1;
}

int mcc_get()
{
    if (ring_count == 0)
        return -1;
    interrupts_off guard;
    --ring_count;
    int byte = ring_buffer[ring_read];
    ring_read = (ring_read + 1) % ring_size;
    return byte;
}

void mcc_flush()
{
    interrupts_off guard;
    empty_ring();
}

// The version request proves the whole road a byte takes (card, line, vector, first-level
// handler, ring): the answer can reach the ring in no other way.
int mcc_open(int port, int irq)
{
    if (!mcc_opened && irq >= 0 && irq <= 7) {
        data_port = static_cast<uint16_t>(port);
        status_port = command_port = static_cast<uint16_t>(port + 1);
        irq_vector = static_cast<uint8_t>(irq + 8);
        irq_mask = static_cast<uint8_t>(~(1u << irq));
        mcc_flush();
        mcc_reset();
        {
            interrupts_off guard;
            old_vector = getvect(irq_vector);
            setvect(irq_vector, mcc_flih);
            outportb(pic_mask, inportb(pic_mask) & irq_mask);
            mcc_opened = 1;
            current_slih = mcc_receive;
        }
        mcccommand(mpu::request_version);
        uint64_t deadline = pc::now_us() + timeouts::version_wait_us;
        bool answered = false;
        for (;;) {
            if ((mcc_get() & 0xFF) != 0xFF) {
                answered = true;
                break;
            }
            if (pc::now_us() >= deadline)
                break;
            pc::wait_until(deadline);
        }
        if (!answered)
            mcc_close();
    }
    set_slih(mcc_noslih);
    return mcc_opened;
}

void mcc_close() { release_line(true); }
void mcc_close_nr() { release_line(false); }

// The ports of the probe are the argument's, not the open driver's: probing leaves an open
// driver as it was, apart from the acknowledge that its interrupt path then takes.
int mcc_irq(int port)
{
    uint16_t probe_port = static_cast<uint16_t>(port);
    for (int attempt = 0; attempt < 5; ++attempt) {
        int line = probe_line(probe_port);
        if (line != 0)
            return line;
    }
    inportb(probe_port);
    return 0;
}

// One byte per interrupt. An interrupt with no byte waiting is not the card's and goes on to
// whoever owned the vector before, which ends it.
void mcc_flih()
{
    if (inportb(status_port) & mpu::status_no_byte) {
        if (old_vector)
            old_vector();
        return;
    }
    int byte = inportb(data_port);
    current_slih(byte);
    outportb(pic_command, non_specific_eoi);
}

void set_slih(slih_t handler)
{
    interrupts_off guard;
    current_slih = handler ? handler : mcc_noslih;
}

void mcc_noslih(int) {}

// A byte that finds the ring full is counted and dropped: an unread byte is never overwritten,
// and the reader learns from the count that what it reads has a gap.
void mcc_receive(int byte)
{
    if (ring_count >= ring_size) {
        ++ring_dropped;
        return;
    }
    ring_buffer[ring_write] = static_cast<uint8_t>(byte);
    ring_write = (ring_write + 1) % ring_size;
    ++ring_count;
}

unsigned mcc_ring_dropped()
{
    interrupts_off guard;
    unsigned dropped = ring_dropped;
    ring_dropped = 0;
    return dropped;
}

int mcc_is_open() { return mcc_opened; }
