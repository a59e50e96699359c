// A bare MPU-401 stand-in for driver tests that need exact control over what the card sends
// and when: every command is answered at once, and the test queues stray bytes, late bytes and
// a version byte of its choice.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/pc.h"

namespace test {

class FakeCard : public pc::Device {
public:
    FakeCard(uint16_t base, int line) : base_(base), line_(line) { pc::attach(this); }
    ~FakeCard() override { pc::detach(this); }

    // Bytes sent ahead of the acknowledge of the next command.
    std::vector<uint8_t> before_ack;
    uint8_t version = 0x15;
    bool answers = true;  // false: commands are taken but never acknowledged
    bool busy = false;    // true: the card never takes a byte
    std::vector<uint8_t> commands;
    std::vector<uint8_t> data_written;

    // A byte the card will have for the host at `t_us`.
    void send_at(uint64_t t_us, uint8_t byte) { later_.push_back({t_us, byte}); }
    void send_now(uint8_t byte) { queue(byte); }

    bool owns(uint16_t port) const override { return port == base_ || port == base_ + 1; }

    uint8_t read(uint16_t port) override
    {
        if (port == base_ + 1)
            return static_cast<uint8_t>((to_host_.empty() ? 0xBF : 0x3F) | (busy ? 0x40 : 0));
        if (to_host_.empty())
            return 0xFF;
        uint8_t b = to_host_.front();
        to_host_.pop_front();
        // A new edge for the next byte, as the card drops and raises its line.
        pc::pic_line(line_, false);
        if (!to_host_.empty())
            pc::pic_line(line_, true);
        return b;
    }

    void write(uint16_t port, uint8_t value) override
    {
        if (port == base_) {
            data_written.push_back(value);
            return;
        }
        commands.push_back(value);
        if (!answers)
            return;
        for (uint8_t b : before_ack)
            queue(b);
        before_ack.clear();
        queue(0xFE);
        if (value == 0xAC)
            queue(version);
    }

    uint64_t next_event_us() const override
    {
        uint64_t t = pc::forever;
        for (const auto& l : later_)
            t = l.first < t ? l.first : t;
        return t;
    }

    void advance_to(uint64_t t_us) override
    {
        for (auto it = later_.begin(); it != later_.end();) {
            if (it->first <= t_us) {
                queue(it->second);
                it = later_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    void queue(uint8_t b)
    {
        to_host_.push_back(b);
        pc::pic_line(line_, true);
    }

    uint16_t base_;
    int line_;
    std::deque<uint8_t> to_host_;
    std::deque<std::pair<uint64_t, uint8_t>> later_;
};

}  // namespace test
