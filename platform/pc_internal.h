// The 8259 and the interrupt flag as the bus and the waits reach them; not for the program.
#pragma once

#include <cstdint>

namespace pc::pic {

constexpr uint16_t command_port = 0x20;
constexpr uint16_t mask_port = 0x21;

uint8_t read(uint16_t port);
void write(uint16_t port, uint8_t value);
// Hands every deliverable request to its handler, while the interrupt flag allows.
void deliver();
// How many interrupts have been delivered so far: a wait learns from it that the program has
// something new to look at.
uint64_t deliveries();
void reset();

}  // namespace pc::pic

namespace pc::clock {

// The time the devices were last advanced to; the virtual clock never starts behind it.
void note_serviced(uint64_t t_us);
// Moves the virtual clock on to `t_us` (never back).
void set_virtual_now(uint64_t t_us);
void reset();

}  // namespace pc::clock
