// The I/O bus, its devices and the platform's waits.
//
// Nothing runs on its own: at every delivery point (a port access, enable(), a wait) the
// devices are advanced to the present time and raised interrupt lines are delivered. A wait
// sleeps until the earliest thing that can change what the program sees: a device event, a
// readable descriptor, or its deadline. Under the virtual clock the sleep is a jump of time.
#include "platform/pc.h"
#include "platform/pc_internal.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <vector>

namespace {

std::vector<pc::Device*> devices;
bool advancing = false;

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
void sleep_on(pollfd* fds, size_t n, uint64_t us)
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
    int r = ppoll(n ? fds : nullptr, n, timeout, nullptr);
    (void)r;  // EINTR or a readable descriptor: either way the caller looks again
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

void service()
{
    advance_devices(now_us());
    pic::deliver();
}

uint64_t wait_until(uint64_t deadline_us, int input_fd)
{
    service();
    uint64_t now = now_us();
    if (now >= deadline_us)
        return now;
    uint64_t target = std::min(deadline_us, earliest_event());

    pollfd fds[16];
    size_t n = collect_fds(input_fd, fds, 16);
    if (virtual_clock()) {
        // Input on a descriptor cannot be waited for in virtual time; only looked at.
        timespec no_wait{};
        if (n && ppoll(fds, n, &no_wait, nullptr) > 0) {
            service();
            return now_us();
        }
        if (target == forever)
            return now;  // nothing will ever happen: the caller bounds its own loop
        clock::set_virtual_now(target);
        service();
        return now_us();
    }
    if (target == forever && n == 0)
        return now;
    if (target > now)
        sleep_on(fds, n, target == forever ? forever : target - now);
    service();
    return now_us();
}

uint64_t sleep_until(uint64_t deadline_us)
{
    service();
    uint64_t now = now_us();
    if (now >= deadline_us)
        return now;
    if (virtual_clock()) {
        advance(deadline_us - now);
        return now_us();
    }
    sleep_on(nullptr, 0, deadline_us - now);
    service();
    return now_us();
}

void idle(int input_fd, int timeout_ms)
{
    if (timeout_ms == 0) {
        service();
        return;
    }
    uint64_t deadline = timeout_ms < 0 ? forever : now_us() + static_cast<uint64_t>(timeout_ms) * 1000u;
    wait_until(deadline, input_fd);
}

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
    pic::reset();
    clock::reset();
}

}  // namespace pc
