// The channel messages in a stream of bytes off the cable, read as a receiver reads them:
// running status written out, real-time bytes skipped wherever they stand, System messages
// ending the running status. Works on any record with `byte` and `t_us`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo_test {

struct ChannelMessage {
    std::vector<uint8_t> bytes;  // with its status
    uint64_t t_us;               // when its last byte passed
};

// The messages among stream[from, to).
template <typename Timed>
std::vector<ChannelMessage> channel_messages(const std::vector<Timed>& stream, size_t from = 0,
                                             size_t to = SIZE_MAX)
{
    std::vector<ChannelMessage> out;
    uint8_t status = 0;
    std::vector<uint8_t> msg;
    for (size_t i = from; i < stream.size() && i < to; ++i) {
        uint8_t b = stream[i].byte;
        if (b >= 0xF8)
            continue;
        if (b >= 0xF0) {
            status = 0;
            msg.clear();
            continue;
        }
        if (b & 0x80) {
            status = b;
            msg.assign(1, b);
            continue;
        }
        if (status == 0)
            continue;
        if (msg.empty())
            msg.assign(1, status);
        msg.push_back(b);
        size_t need = (status & 0xE0) == 0xC0 ? 2 : 3;
        if (msg.size() == need) {
            out.push_back({msg, stream[i].t_us});
            msg.clear();
        }
    }
    return out;
}

}  // namespace kelvo_test
