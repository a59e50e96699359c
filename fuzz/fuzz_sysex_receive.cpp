// A dump request through the emulated card, answered by a far end that sends whatever the
// input holds. A reply that is taken fits its buffer, ends with its first 0xF7, and holds only
// bytes that came over the cable, in their order; the driver is closed and the card back in
// intelligent mode afterwards, whatever came; it is not the request given back, and holds the
// image's constant bytes where it reaches them (those of a DX7 voice). The first two bytes give the
// buffer's size (exactly that much is allocated), the next two a pause (up to a second, past the
// byte time-out) before one byte of the reply, the rest is the reply.
//
// max_len: 768 (replies that fit and replies that do not)
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "card/mpu401.h"
#include "fuzz/fuzz_support.h"
#include "mcc/mcc.h"
#include "midi/sysex.h"
#include "platform/pc.h"
#include "ui/kit.h"

namespace {

using fuzz::check;

constexpr int port = 0x330;
const uint8_t request[] = {0xF0, 0x43, 0x20, 0x00, 0xF7};

// Answers the end of the request with its reply, as an instrument answers after a moment.
class replying_port : public fuzz::planned_port {
public:
    std::vector<uint8_t> reply;
    size_t pause_at = 0;
    uint64_t pause_us = 0;

    void deliver(uint8_t byte, uint64_t t_us) override
    {
        planned_port::deliver(byte, t_us);
        if (byte != 0xF7 || answered_)
            return;
        answered_ = true;
        uint64_t t = t_us + 2000;
        for (size_t i = 0; i < reply.size(); ++i) {
            t += card::Mpu401::byte_us + (i == pause_at ? pause_us : 0);
            plan.push_back({reply[i], t});
        }
    }

private:
    bool answered_ = false;
};

// The kit is there because a transfer may look at the keyboard while it waits.
void start_kit()
{
    static fuzz::patient_user screen;
    vSetBackend(&screen);
    vInit();
}

// True when `part` is `whole` with some bytes left out.
bool is_subsequence(const uint8_t* part, size_t n, const std::vector<uint8_t>& whole)
{
    size_t k = 0;
    for (size_t i = 0; i < whole.size() && k < n; ++i)
        if (whole[i] == part[k])
            ++k;
    return k == n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (start_kit(), true);
    (void)started;
    fuzz::reader in{data, size};
    const uint16_t capacity = static_cast<uint16_t>((in.byte() | (in.byte() << 8)) % 600);
    replying_port far_end;
    far_end.pause_at = in.byte();
    far_end.pause_us = static_cast<uint64_t>(in.byte()) * 4000;
    far_end.reply.assign(in.data, in.data + in.size);

    mcc_close_nr();
    pc::reset();
    pc::use_virtual_clock();
    card::Mpu401 card;
    card.connect(&far_end);
    pc::attach(&card);

    std::vector<int16_t> constant(capacity, -1);
    const int16_t dx7_constant[] = {0xF0, 0x43, -1, 0x00, 0x01, 0x1B};
    for (size_t i = 0; i < constant.size() && i < std::size(dx7_constant); ++i)
        constant[i] = dx7_constant[i];

    auto buffer = std::make_unique<uint8_t[]>(capacity);
    int16_t length = -1;
    int taken = dump_req(port, request, sizeof request, buffer.get(), capacity, &length,
                         constant.data(), static_cast<int>(constant.size()));
    if (taken) {
        check(length >= 1 && length <= capacity);
        const uint8_t* b = buffer.get();
        check(b[length - 1] == 0xF7);
        for (int i = 0; i + 1 < length; ++i)
            check(b[i] != 0xF7);
        check(is_subsequence(b, static_cast<size_t>(length), far_end.reply));
        for (int i = 0; i < length; ++i)
            check(constant[static_cast<size_t>(i)] < 0 || b[i] == constant[static_cast<size_t>(i)]);
        check(length != static_cast<int16_t>(sizeof request) ||
              !std::equal(b, b + length, request));
    } else {
        check(length == -1);
    }
    check(mcc_is_open() == 0);
    check(card.mode() == card::Mpu401Mode::intelligent);

    pc::detach(&card);
    mcc_close_nr();
    pc::reset();
    return 0;
}
