// Whatever arrives on the card's MIDI IN, what the card hands the host and what it passes
// through to MIDI OUT must be well formed. The first byte chooses the card's setting (UART
// mode, which System messages go to the host, recording, thru, the bender class); the rest
// arrive on MIDI IN at wire speed or, paced, each status byte after a pause (its next byte, in
// milliseconds). The host reads every byte as soon as it is there, as the driver's interrupt
// path does.
//
// max_len: 512 (longer than the card's longest System Exclusive message, and the run stays quick)
#include <cstdint>
#include <vector>

#include "card/mpu401.h"
#include "fuzz/fuzz_support.h"
#include "platform/pc.h"

namespace {

using fuzz::check;

constexpr uint16_t base = 0x330;
constexpr size_t host_queue_limit = 4096;
constexpr size_t exclusive_limit = 256;  // the longest message the card hands over whole
// Pauses stop after a few seconds, past the card's timing overflow, as every tick costs time.
constexpr uint64_t longest_pause_us = 4'000'000;

struct setting {
    bool uart, exclusive, common, realtime, record, thru_off, bender, paced;
};

setting setting_of(uint8_t b)
{
    return {(b & 0x01) != 0, (b & 0x02) != 0, (b & 0x04) != 0, (b & 0x08) != 0,
            (b & 0x10) != 0, (b & 0x20) != 0, (b & 0x40) != 0, (b & 0x80) != 0};
}

int common_length(uint8_t status)
{
    if (status == 0xF2)
        return 2;
    return status == 0xF1 || status == 0xF3 ? 1 : 0;
}

// The host's side: commands through the ports as the driver gives them, and every byte read.
struct host {
    card::Mpu401& card;
    uint64_t now = 0;
    std::vector<uint8_t> got;

    void at(uint64_t t)
    {
        now = t;
        card.advance_to(t);
        read_all();
    }
    void read_all()
    {
        while ((card.read(base + 1) & 0x80) == 0)
            got.push_back(card.read(base));
        check(card.bytes_waiting() <= host_queue_limit);
    }
    void command(uint8_t c)
    {
        at(now + card::Mpu401::reset_busy_us);
        card.write(base + 1, c);
        at(now + card::Mpu401::reset_busy_us);
    }
};

// A System message as the card hands it over: 0xFF, then the message whole.
size_t check_system(const std::vector<uint8_t>& s, size_t i, const setting& set, int& exclusives)
{
    check(i + 1 < s.size());
    uint8_t status = s[i + 1];
    if (status == 0xF0) {
        check(set.exclusive);
        size_t j = i + 2;
        while (j < s.size() && s[j] < 0x80)
            ++j;
        check(j < s.size() && s[j] == 0xF7);
        check(j - (i + 1) + 1 <= exclusive_limit);
        ++exclusives;
        return j + 1;
    }
    if (status >= 0xFA && status <= 0xFC) {
        check(set.realtime);
        return i + 2;
    }
    check(status > 0xF0 && status < 0xF7 && set.common);
    size_t end = i + 2 + static_cast<size_t>(common_length(status));
    check(end <= s.size());
    for (size_t j = i + 2; j < end; ++j)
        check(s[j] < 0x80);
    return end;
}

// Not recording, the host gets only the System messages it asked for.
void check_messages(const std::vector<uint8_t>& s, const setting& set, int& exclusives)
{
    for (size_t i = 0; i < s.size();) {
        check(s[i] == 0xFF);
        i = check_system(s, i, set, exclusives);
    }
}

// Recording: a timing byte and an event, an overflow alone, or a System message; a data byte
// after the timing stands for the running status, which only a channel status sets. It ends
// with the end mark once the recording is stopped.
void check_recording(const std::vector<uint8_t>& s, const setting& set, int& exclusives)
{
    uint8_t running = 0;
    bool ended = false;
    for (size_t i = 0; i < s.size();) {
        check(!ended);
        uint8_t b = s[i];
        if (b == 0xFF) {
            i = check_system(s, i, set, exclusives);
            continue;
        }
        if (b == 0xF8) {
            ++i;
            continue;
        }
        check(b < 0xF0 && i + 1 < s.size());
        uint8_t e = s[i + 1];
        if (e == 0xF9 || e == 0xFC) {
            ended = e == 0xFC;
            i += 2;
            continue;
        }
        size_t j = i + 1;
        if (e & 0x80) {
            check(e < 0xF0);
            running = e;
            ++j;
        }
        check(running != 0);
        uint8_t kind = running & 0xF0;
        bool bender_class = kind == 0xA0 || kind == 0xB0 || kind == 0xD0 || kind == 0xE0;
        check(set.bender || !bender_class);
        size_t end = j + static_cast<size_t>(fuzz::channel_data_length(running));
        check(end <= s.size());
        for (; j < end; ++j)
            check(s[j] < 0x80);
        i = end;
    }
    check(ended);
}

// MIDI OUT carries whole channel messages with their status, and the real-time bytes of
// the commands.
void check_wire(const std::vector<fuzz::timed_byte>& wire, const setting& set)
{
    for (size_t i = 0; i < wire.size();) {
        uint8_t b = wire[i].byte;
        if (b >= 0xF8) {
            ++i;
            continue;
        }
        check(b >= 0x80 && b < 0xF0);
        size_t end = i + 1 + static_cast<size_t>(fuzz::channel_data_length(b));
        check(end <= wire.size());
        for (size_t j = i + 1; j < end; ++j)
            check(wire[j].byte < 0x80);
        // With thru off only the card's own notes-off of a reset would go out, and there is
        // none after the first.
        check(!set.thru_off);
        i = end;
    }
}

// The System Exclusive messages the card should hand over whole: real-time bytes may stand
// inside one, any other status ends it, and one longer than the card holds is lost.
int whole_exclusives(const std::vector<uint8_t>& in)
{
    int whole = 0;
    bool inside = false;
    size_t length = 0;
    for (uint8_t b : in) {
        if (b >= 0xF8)
            continue;
        if (b == 0xF0) {
            inside = true;
            length = 1;
        } else if (b == 0xF7) {
            if (inside && length + 1 <= exclusive_limit)
                ++whole;
            inside = false;
        } else if (b >= 0x80) {
            inside = false;
        } else if (inside) {
            ++length;
        }
    }
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::reader in{data, size};
    const setting set = setting_of(in.byte());
    card::Mpu401 card;
    fuzz::planned_port cable;
    card.connect(&cable);
    host h{card, 0, {}};
    h.at(card::Mpu401::reset_busy_us);

    if (set.exclusive)
        h.command(0x37);
    if (set.common)
        h.command(0x38);
    if (set.realtime)
        h.command(0x39);
    if (set.thru_off)
        h.command(0x88);
    if (set.bender)
        h.command(0x87);
    if (set.uart)
        h.command(0x3F);
    else if (set.record)
        h.command(0x22);
    h.got.clear();
    cable.got.clear();

    std::vector<uint8_t> sent;
    uint64_t t = h.now;
    while (in.size > 0) {
        uint8_t b = in.byte();
        t += card::Mpu401::byte_us;
        if (set.paced && (b & 0x80) && t < longest_pause_us)
            t += static_cast<uint64_t>(in.byte()) * 1000;
        cable.plan.push_back({b, t});
        sent.push_back(b);
    }
    // The host looks after every byte, and a while after the last.
    while (!cable.plan.empty())
        h.at(cable.plan.front().t_us);
    // What the card passes through may take longer than it took to come: a running status
    // is written out.
    h.at(t + (2 * sent.size() + 10) * card::Mpu401::byte_us);
    check(cable.plan.empty());

    if (set.uart) {
        check(h.got == sent);
        return 0;
    }
    check_wire(cable.got, set);
    int exclusives = 0;
    if (set.record) {
        card.write(base + 1, 0x11);  // stop recording
        h.at(h.now + card::Mpu401::reset_busy_us);
        size_t n = h.got.size();
        check(n >= 3 && h.got[n - 3] == 0xFE && h.got[n - 1] == 0xFC);
        h.got.erase(h.got.end() - 3);  // the command's acknowledge comes before its end mark
        check_recording(h.got, set, exclusives);
    } else {
        check_messages(h.got, set, exclusives);
    }
    check(exclusives == (set.exclusive ? whole_exclusives(sent) : 0));
    return 0;
}
