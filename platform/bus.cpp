// The I/O bus, its devices and the platform's waits.
//
// Nothing runs on its own: at every delivery point (a port access, enable(), a wait) the
// devices are advanced to the present time and raised interrupt lines are delivered. A wait
// sleeps until the earliest thing that can change what the program sees: a device event, a
// readable descriptor, or its deadline. Under the virtual clock the sleep is a jump of time.
#include "platform/pc.h"
#include "platform/pc_internal.h"

#include <poll.h>
#include <sys/prctl.h>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

namespace {

std::vector<pc::Device*> devices;
bool advancing = false;
bool catching_up = false;   // service() is bringing the devices up to the present
uint64_t caught_up_to = 0;  // the event it has brought them to
uint64_t idle_bound = pc::forever;
uint64_t idle_seen = 0;  // interrupts delivered when idle() last returned
pc::wait_hook_fn wait_hook = nullptr;
// The earliest device event as the program's reads of devices left them since the last wait.
uint64_t looked_due = pc::forever;

pc::Device* device_at(uint16_t port)
{
    for (pc::Device* d : devices)
        if (d->owns(port))
            return d;
    return nullptr;
}

void advance_devices(uint64_t t_us)
{
    if (advancing)
        return;  // a device reaching the bus while it is advanced sees it as it stands
    advancing = true;
    for (size_t i = 0; i < devices.size(); ++i)
        devices[i]->advance_to(t_us);
    advancing = false;
    pc::clock::note_serviced(t_us);
}

// While no device can raise an interrupt, the program has nothing to gain from their events
// as they happen; a key wait then runs them, and what they send on, at most this often.
constexpr uint64_t quiet_batch_us = 2000;

bool interrupts_possible()
{
    for (const pc::Device* d : devices)
        if (d->interrupts_possible())
            return true;
    return false;
}

uint64_t earliest_event()
{
    uint64_t t = pc::forever;
    for (const pc::Device* d : devices)
        t = std::min(t, d->next_event_us());
    return t;
}

// The descriptors worth waking for: the caller's and every device's.
size_t collect_fds(int input_fd, pollfd* fds, size_t room)
{
    size_t n = 0;
    if (input_fd >= 0 && n < room)
        fds[n++] = pollfd{input_fd, POLLIN, 0};
    for (const pc::Device* d : devices) {
        int fd = d->wait_fd();
        if (fd >= 0 && n < room)
            fds[n++] = pollfd{fd, POLLIN, 0};
    }
    return n;
}

// Sleeps for at most `us` microseconds (forever: no limit) or until a descriptor is readable.
// ppoll takes a timespec, so even a wait of a few microseconds really sleeps that long and no
// longer, which the card's byte latency needs.
int sleep_on(pollfd* fds, size_t n, uint64_t us)
{
    // Linux's default 50 us timer slack would make every real-clock wake-up that much late.
    static const bool slack_cut = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)slack_cut;
    timespec ts{};
    timespec* timeout = nullptr;
    if (us != pc::forever) {
        ts.tv_sec = static_cast<time_t>(us / 1'000'000u);
        ts.tv_nsec = static_cast<long>((us % 1'000'000u) * 1000u);
        timeout = &ts;
    }
    // EINTR or a readable descriptor: either way the caller looks again.
    return ppoll(n ? fds : nullptr, n, timeout, nullptr);
}

// One wait: delivers, sleeps until the next device event, a readable descriptor or the
// deadline, and delivers again. `input_ready` tells whether the caller's descriptor woke it.
uint64_t wait_once(uint64_t deadline_us, int input_fd, bool& input_ready)
{
    // The caller waits on what it read last. An event that has fallen due since the read (on
    // the real clock time runs on between the two: the end of the card's 10 us busy spell after
    // a command is one) may be what it waits for, and it raises nothing that would end a
    // sleep: the caller reads again first. So it does when the catching up delivers an
    // interrupt, whose handler may have left it what it waits for (the last byte of a reply in
    // the receive ring), with nothing more to come that would wake it.
    uint64_t due = looked_due;
    looked_due = pc::forever;
    uint64_t delivered = pc::pic::deliveries();
    pc::service();
    uint64_t now = pc::now_us();
    if (now >= deadline_us || due <= now || pc::pic::deliveries() != delivered)
        return now;
    if (wait_hook)
        wait_hook();
    uint64_t target = std::min(deadline_us, earliest_event());

    pollfd fds[16];
    size_t n = collect_fds(input_fd, fds, 16);
    bool caller_first = input_fd >= 0 && n > 0;
    if (pc::virtual_clock()) {
        // Input on a descriptor cannot be waited for in virtual time; only looked at.
        timespec no_wait{};
        if (n && ppoll(fds, n, &no_wait, nullptr) > 0) {
            input_ready = caller_first && fds[0].revents != 0;
            pc::service();
            return pc::now_us();
        }
        if (target == pc::forever)
            return now;  // nothing will ever happen: the caller bounds its own loop
        pc::clock::set_virtual_now(target);
        pc::service();
        return pc::now_us();
    }
    if (target == pc::forever && n == 0)
        return now;
    if (target > now && sleep_on(fds, n, target == pc::forever ? pc::forever : target - now) > 0)
        input_ready = caller_first && fds[0].revents != 0;
    pc::service();
    return pc::now_us();
}

}  // namespace

uint8_t inportb(uint16_t port)
{
    pc::service();
    uint8_t value = 0xFF;
    if (port == pc::pic::command_port || port == pc::pic::mask_port) {
        value = pc::pic::read(port);
    } else if (pc::Device* d = device_at(port)) {
        value = d->read(port);
        looked_due = std::min(looked_due, earliest_event());
    }
    pc::service();
    return value;
}

void outportb(uint16_t port, uint8_t value)
{
    pc::service();
    if (port == pc::pic::command_port || port == pc::pic::mask_port) {
        pc::pic::write(port, value);
    } else if (pc::Device* d = device_at(port)) {
        d->write(port, value);
    }
    pc::service();
}

namespace pc {

void attach(Device* device)
{
    if (device && std::find(devices.begin(), devices.end(), device) == devices.end())
        devices.push_back(device);
}

void detach(Device* device)
{
    devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
}

void set_wait_hook(wait_hook_fn hook) { wait_hook = hook; }

// Events that fell due while the program was busy or asleep run one at a time, each followed
// by the interrupts it raised, as they would have on the PC: a late look at the card costs
// the program time, never a byte that a prompt one would have kept. A handler that reaches the
// bus meanwhile finds the devices where the step left them, so the card's next byte waits for
// the handler to end, as on the PC. Devices that can raise nothing are run in one go.
void service()
{
    uint64_t now = now_us();
    if (catching_up) {
        advance_devices(std::min(now, caught_up_to));
        pic::deliver();
        return;
    }
    catching_up = true;
    struct Done {
        ~Done() { catching_up = false; }
    } done;
    uint64_t step = 0;
    for (bool first = true; interrupts_possible(); first = false) {
        uint64_t next = earliest_event();
        if (next >= now || (!first && next <= step))
            break;
        step = caught_up_to = next;
        advance_devices(next);
        pic::deliver();
    }
    caught_up_to = now;
    advance_devices(now);
    pic::deliver();
}

uint64_t wait_until(uint64_t deadline_us, int input_fd)
{
    bool input_ready = false;
    return wait_once(deadline_us, input_fd, input_ready);
}

// Sleeps until `until_us` or until the caller's descriptor is readable; devices are not looked
// at meanwhile. True when the descriptor woke it.
bool sleep_for_input(int input_fd, uint64_t until_us)
{
    uint64_t now = now_us();
    if (now >= until_us)
        return false;
    if (wait_hook)
        wait_hook();
    pollfd fd{input_fd, POLLIN, 0};
    return sleep_on(&fd, input_fd >= 0 ? 1 : 0, until_us - now) > 0 && fd.revents != 0;
}

// The kit waits here for a key. Device events that raise no interrupt (bytes passing through
// the card, bytes the card sends on) are handled without returning, so that an idle editor
// beside a busy cable does not go round its key loop for each byte; while no device can raise
// an interrupt at all, they are run in batches, so that such a cable does not wake the program
// for each byte either. An interrupt delivered since the last return (in the program's own
// port accesses too) ends the wait at once: the program polls what the handlers leave it.
void idle(int input_fd, int timeout_ms)
{
    service();
    if (timeout_ms == 0 || pic::deliveries() != idle_seen) {
        idle_seen = pic::deliveries();
        return;
    }
    uint64_t deadline =
        timeout_ms < 0 ? forever : now_us() + static_cast<uint64_t>(timeout_ms) * 1000u;
    deadline = std::min(deadline, idle_bound);
    for (;;) {
        uint64_t before = now_us();
        bool input_ready = false;
        uint64_t now = 0;
        uint64_t next = earliest_event();
        if (!virtual_clock() && !interrupts_possible() && next != forever) {
            uint64_t until = std::min(deadline, std::max(next, before + quiet_batch_us));
            input_ready = sleep_for_input(input_fd, until);
            service();
            now = now_us();
        } else {
            now = wait_once(deadline, input_fd, input_ready);
        }
        if (input_ready || now >= deadline || now == before || pic::deliveries() != idle_seen)
            break;
    }
    idle_seen = pic::deliveries();
}

IdleBound::IdleBound(uint64_t deadline_us) : saved_(idle_bound)
{
    idle_bound = std::min(idle_bound, deadline_us);
}

IdleBound::~IdleBound() { idle_bound = saved_; }

void advance(uint64_t us)
{
    uint64_t target = now_us() + us;
    if (!virtual_clock()) {
        while (wait_until(target) < target) {
        }
        return;
    }
    service();
    for (;;) {
        uint64_t next = earliest_event();
        if (next > target || next <= now_us())
            break;
        clock::set_virtual_now(next);
        service();
    }
    clock::set_virtual_now(target);
    service();
}

void reset()
{
    devices.clear();
    advancing = false;
    catching_up = false;
    idle_bound = forever;
    looked_due = forever;
    idle_seen = pic::deliveries();
    pic::reset();
    clock::reset();
}

}  // namespace pc
