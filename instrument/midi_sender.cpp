#include "instrument/midi_sender.h"

#include <utility>

#include "protocol/midi_bytes.h"

namespace instrument {

void MidiSender::send(uint64_t ready_us, std::vector<uint8_t> bytes, bool phrase)
{
    if (bytes.empty())
        return;
    auto at = waiting_.begin();
    while (at != waiting_.end() && at->ready_us <= ready_us)
        ++at;
    waiting_.insert(at, Message{ready_us, std::move(bytes), phrase});
}

// A channel status equal to the last one sent is left out; System Exclusive and System Common
// end the run, so the message after them carries its status again.
void MidiSender::begin(Message& m)
{
    current_ = std::move(m.bytes);
    current_ready_us_ = m.ready_us;
    position_ = 0;
    uint8_t status = current_[0];
    if (midi::is_status(status) && status <= midi::last_channel_status) {
        if (status == running_status_ && current_.size() > 1)
            position_ = 1;
        running_status_ = status;
    } else if (status >= midi::sysex_start && status <= midi::sysex_end) {
        running_status_ = 0;
    }
}

bool MidiSender::take(uint64_t t_us, uint8_t& byte)
{
    if (position_ >= current_.size()) {
        if (waiting_.empty() || waiting_.front().ready_us > t_us)
            return false;
        begin(waiting_.front());
        waiting_.pop_front();
    }
    byte = current_[position_++];
    return true;
}

uint64_t MidiSender::next_byte_us() const
{
    if (position_ < current_.size())
        return current_ready_us_;
    return waiting_.empty() ? UINT64_MAX : waiting_.front().ready_us;
}

size_t MidiSender::drop_phrase()
{
    size_t before = waiting_.size();
    waiting_.remove_if([](const Message& m) { return m.phrase; });
    return before - waiting_.size();
}

}  // namespace instrument
