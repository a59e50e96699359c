// The 8259 interrupt controller (master only: lines 0..7, vectors 8..15), the interrupt vectors
// and the processor's interrupt flag.
//
// Lines are edge-triggered: a rising edge latches the request, and the request goes away again
// if the line falls before the processor has taken it, as on the PC, so a device that drops its
// line in time causes no spurious interrupt.
#include "platform/pc.h"
#include "platform/pc_internal.h"

#include <array>
#include <bit>

namespace {

uint8_t imr = 0xFC;      // mask register: 1 = masked
uint8_t irr = 0;         // request register
uint8_t isr = 0;         // in-service register
uint8_t line_level = 0;  // present level of each request line
bool read_isr = false;   // OCW3 chose the in-service register for reads of 0x20
int icw_pending = 0;     // initialisation words still expected on 0x21
bool icw4_expected = false;
bool if_flag = true;  // the processor's interrupt flag
bool delivering = false;
uint64_t handled = 0;  // interrupts handed to a handler, counted for the whole run

void default_handler()
{
    // What a BIOS does for a line it has no use for: end the interrupt.
    outportb(pc::pic::command_port, 0x20);
}

std::array<isr_t, 256> default_vectors()
{
    std::array<isr_t, 256> table{};
    for (int line = 0; line < 8; ++line)
        table[line + 8] = default_handler;
    return table;
}

std::array<isr_t, 256> vectors = default_vectors();

// The line to deliver next: the highest-priority (lowest-numbered) unmasked request, unless a
// line of equal or higher priority is still in service.
// It is asked at every delivery point, and nearly always nothing is pending.
int next_line()
{
    uint8_t pending = irr & static_cast<uint8_t>(~imr);
    if (pending == 0)
        return -1;
    int line = std::countr_zero(static_cast<unsigned>(pending | isr));
    return (isr >> line) & 1 ? -1 : line;
}

void end_of_interrupt(uint8_t value)
{
    uint8_t kind = value & 0xE0;
    if (kind == 0x20) {  // non-specific: the highest-priority line in service
        isr &= static_cast<uint8_t>(isr - 1);
    } else if (kind == 0x60) {
        isr &= static_cast<uint8_t>(~(1u << (value & 7)));
    }
    // Rotation commands are of no use to the program and are ignored.
}

}  // namespace

namespace pc::pic {

uint8_t read(uint16_t port)
{
    if (port == mask_port)
        return imr;
    return read_isr ? isr : irr;
}

void write(uint16_t port, uint8_t value)
{
    if (port == mask_port) {
        if (icw_pending > 0) {  // ICW2..4: the vector base and cascade are fixed here
            --icw_pending;
            return;
        }
        imr = value;
        return;
    }
    if (value & 0x10) {  // ICW1 starts an initialisation sequence
        icw4_expected = value & 0x01;
        icw_pending = 1 + ((value & 0x02) ? 0 : 1) + (icw4_expected ? 1 : 0);
        return;
    }
    if (value & 0x08) {  // OCW3
        if ((value & 0x02) != 0)
            read_isr = (value & 0x01) != 0;
        return;
    }
    end_of_interrupt(value);  // OCW2
}

void deliver()
{
    if (delivering)
        return;
    delivering = true;
    while (if_flag) {
        int line = next_line();
        if (line < 0)
            break;
        uint8_t bit = static_cast<uint8_t>(1u << line);
        irr &= static_cast<uint8_t>(~bit);
        isr |= bit;
        if_flag = false;
        ++handled;
        isr_t handler = vectors[line + 8];
        if (handler)
            handler();
        if_flag = true;  // IRET puts back the flag the interrupt found
    }
    delivering = false;
}

uint64_t deliveries() { return handled; }

void reset()
{
    imr = 0xFC;
    irr = 0;
    isr = 0;
    line_level = 0;
    read_isr = false;
    icw_pending = 0;
    icw4_expected = false;
    if_flag = true;
    delivering = false;
    vectors = default_vectors();
}

}  // namespace pc::pic

namespace pc {

void pic_line(int line, bool raised)
{
    if (line < 0 || line > 7)
        return;  // only the master controller is fitted
    uint8_t bit = static_cast<uint8_t>(1u << line);
    bool was = (line_level & bit) != 0;
    if (raised && !was) {
        line_level |= bit;
        irr |= bit;
    } else if (!raised && was) {
        line_level &= static_cast<uint8_t>(~bit);
        irr &= static_cast<uint8_t>(~bit);
    }
}

}  // namespace pc

isr_t getvect(int vector)
{
    if (vector < 0 || vector > 255)
        return nullptr;
    return vectors[vector];
}

void setvect(int vector, isr_t handler)
{
    if (vector < 0 || vector > 255)
        return;
    vectors[vector] = handler;
}

void disable() { if_flag = false; }

void enable()
{
    if_flag = true;
    pc::service();
}

bool interrupts_enabled() { return if_flag; }

void restore_interrupts(bool enabled)
{
    if (enabled)
        enable();
    else
        disable();
}
