// The PC the card driver thinks it runs on: an I/O bus with devices, the 8259 interrupt
// controller at 0x20/0x21, interrupt vectors, the interrupt flag, the BIOS tick count and a
// clock that is either real (monotonic) or virtual (for tests).
//
// There are no threads. Devices are advanced to the clock's present time, and raised unmasked
// lines are delivered to their vector's handler, at delivery points only: every port access,
// enable(), and every wait. A wait sleeps until the next device event, input or deadline.
#pragma once

#include <cstdint>

// Ports. An unmapped port reads 0xFF.
uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// Interrupt vectors: line n of the 8259 is vector n + 8. Each line starts with a default
// handler that ends the interrupt, as a BIOS would.
using isr_t = void (*)();
isr_t getvect(int vector);
void setvect(int vector, isr_t handler);

// The interrupt flag.
void disable();
void enable();  // a delivery point
bool interrupts_enabled();
void restore_interrupts(bool enabled);  // puts back a state saved with interrupts_enabled()

// The BIOS time-of-day tick count, 18.2 ticks a second.
uint32_t bios_ticks();
// When the tick count will have gone `ticks` past `from`, a count read earlier.
uint64_t bios_ticks_due_us(uint32_t from, uint32_t ticks);

namespace pc {

// Microseconds since the PC was reset, on the clock in use.
uint64_t now_us();
constexpr uint64_t forever = UINT64_MAX;

// Delivers interrupts and advances the devices, then sleeps until the next device event, until
// `input_fd` is readable (-1: none) or until `deadline_us`, whichever comes first, and delivers
// again. Under the virtual clock the sleep is a jump of the clock. Returns the time.
uint64_t wait_until(uint64_t deadline_us, int input_fd = -1);
// What the program does where a wait is about to sleep: the editor shows the screen it has
// drawn, so that it reaches the display before the program waits for a key, the card or the
// clock. One routine; null (as after start) for none.
using wait_hook_fn = void (*)();
void set_wait_hook(wait_hook_fn hook);
// The kit's idle routine (see vSetIdle): timeout -1 means no limit. It returns when input is
// readable, when an interrupt has been delivered (the program may have something new to look
// at) or at the timeout; device events that raise no interrupt are handled inside it.
void idle(int input_fd, int timeout_ms);
// While one lives, idle() sleeps no later than `deadline_us`: for a wait of the program that
// looks for a key through the kit and must still end on its own time.
class IdleBound {
public:
    explicit IdleBound(uint64_t deadline_us);
    ~IdleBound();
    IdleBound(const IdleBound&) = delete;
    IdleBound& operator=(const IdleBound&) = delete;

private:
    uint64_t saved_;
};
// Gives devices and interrupts a turn without sleeping.
void service();

// Clocks. The real clock is in use after reset.
void use_virtual_clock();
void use_real_clock();
bool virtual_clock();
void advance(uint64_t us);  // virtual clock only: moves time on, servicing devices on the way

// A device on the bus. It owns some ports, may raise interrupt lines through pic_line(), and
// is advanced by the platform to the present time.
class Device {
public:
    virtual ~Device() = default;
    virtual bool owns(uint16_t port) const = 0;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
    // When the device next has something to do on its own; forever when nothing.
    virtual uint64_t next_event_us() const = 0;
    // Runs everything due up to and including `t_us`.
    virtual void advance_to(uint64_t t_us) = 0;
    // A descriptor whose readability is a device event (a real MIDI port), -1 for none.
    virtual int wait_fd() const { return -1; }
    // False while nothing the device does on its own can raise its interrupt line, until the
    // host next reaches it: its events may then be run a little late, several at once.
    virtual bool interrupts_possible() const { return true; }
};

void attach(Device* device);
void detach(Device* device);

// Interrupt request lines 0..7 as devices drive them.
void pic_line(int line, bool raised);

// Back to power-on: no devices, default vectors, all lines masked but 0..1, interrupts
// enabled, real clock at 0. For tests.
void reset();

}  // namespace pc
