// What the card tests share: a far end of the cable that keeps what it got and sends what it
// is told to, and a host that reaches the card only through its ports, polling.
#pragma once

#include "card/midi_port.h"
#include "card/mpu401.h"
#include "platform/pc.h"
#include "tests/support/queued_port.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace card_test {

struct Timed {
    uint8_t byte;
    uint64_t t_us;
    bool operator==(const Timed&) const = default;
};

// Bytes for MIDI IN go into `plan`, in ascending times.
class Cable : public kelvo_test::QueuedPort {
public:
    std::vector<Timed> got;

    void deliver(uint8_t byte, uint64_t t_us) override { got.push_back({byte, t_us}); }

    // Plans a message whose last byte is ready at `last_us`, its bytes one wire time apart.
    void send_at(uint64_t last_us, std::vector<uint8_t> bytes)
    {
        uint64_t t = last_us - (bytes.size() - 1) * card::Mpu401::byte_us;
        for (uint8_t b : bytes) {
            plan.push_back({b, t});
            t += card::Mpu401::byte_us;
        }
    }
    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> out;
        for (const Timed& x : got)
            out.push_back(x.byte);
        return out;
    }
};

struct Host {
    uint16_t base = 0x330;

    bool wait_ready()
    {
        uint64_t end = pc::now_us() + 65'000;
        while (inportb(base + 1) & 0x40) {
            if (pc::now_us() >= end)
                return false;
            pc::wait_until(end);
        }
        return true;
    }
    void put(uint8_t b)
    {
        wait_ready();
        outportb(base, b);
    }
    void command(uint8_t c)
    {
        wait_ready();
        outportb(base + 1, c);
    }
    std::optional<uint8_t> get(uint64_t until_us)
    {
        while (inportb(base + 1) & 0x80) {
            if (pc::now_us() >= until_us)
                return std::nullopt;
            pc::wait_until(until_us);
        }
        return inportb(base);
    }
    // Every byte the card sends until `until_us`, with the time the host saw it.
    std::vector<Timed> read_until(uint64_t until_us)
    {
        std::vector<Timed> out;
        while (auto b = get(until_us))
            out.push_back({*b, pc::now_us()});
        return out;
    }
    std::vector<uint8_t> bytes_until(uint64_t until_us)
    {
        std::vector<uint8_t> out;
        for (const Timed& x : read_until(until_us))
            out.push_back(x.byte);
        return out;
    }
    // A command and what came back soon after it (its acknowledge first).
    std::vector<uint8_t> ask(uint8_t c)
    {
        command(c);
        return bytes_until(pc::now_us() + 1000);
    }
    void ask(uint8_t c, uint8_t data)
    {
        command(c);
        bytes_until(pc::now_us() + 100);
        put(data);
    }
};

// The tick grid at tempo 66, timebase 96: tick n after a start at `t0`.
inline uint64_t tick_at(uint64_t t0, uint64_t n)
{
    return t0 + n * 3'840'000'000ull / (66ull * 96ull * 64ull);
}

}  // namespace card_test
