#include "bank/bank_messages.h"

#include "protocol/midi_bytes.h"

namespace bank {

namespace {

// The end of the System Exclusive message that starts at `at`, its F7 included, or where it
// was cut short (the next status byte that is not real time, or the end).
size_t sysex_end(const uint8_t* bytes, size_t n, size_t at, bool& whole)
{
    for (size_t i = at + 1; i < n; ++i) {
        if (bytes[i] == midi::sysex_end) {
            whole = true;
            return i + 1;
        }
        if (midi::is_status(bytes[i]) && !midi::is_real_time(bytes[i])) {
            whole = false;
            return i;
        }
    }
    whole = false;
    return n;
}

size_t data_bytes_after(uint8_t status)
{
    if (midi::is_real_time(status))
        return 0;
    if (status >= midi::sysex_start)
        return static_cast<size_t>(midi::common_length(status));
    return static_cast<size_t>(midi::data_length(status));
}

}  // namespace

std::vector<midi_message> split_messages(const uint8_t* bytes, size_t n)
{
    std::vector<midi_message> messages;
    size_t at = 0;
    while (at < n) {
        const uint8_t b = bytes[at];
        if (b == midi::sysex_start) {
            bool whole = false;
            size_t end = sysex_end(bytes, n, at, whole);
            messages.push_back({at, end - at, whole});
            at = end;
            continue;
        }
        // A message cut short ends at the next status byte, which starts the next message.
        const size_t most = midi::is_status(b) ? at + 1 + data_bytes_after(b) : n;
        size_t end = at + 1;
        while (end < n && end < most && !midi::is_status(bytes[end]))
            ++end;
        messages.push_back({at, end - at, false});
        at = end;
    }
    return messages;
}

}  // namespace bank
