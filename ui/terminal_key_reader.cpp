#include "ui/terminal_key_reader.h"

namespace ui {

namespace {

// More than this at the end of a burst is no key's unfinished sequence.
constexpr size_t held_limit = 32;

}  // namespace

void KeyReader::take(const std::string& bytes, Clock::time_point now, std::vector<InputEvent>& out)
{
    std::string codes = held_ + bytes;
    held_.clear();
    Unfinished tail = unfinished_tail(codes);
    if (tail.length > 0 && tail.length <= held_limit) {
        // A tail that holds bytes kept before waits from when they came; one made of the
        // new bytes alone starts its wait now.
        if (tail.length <= bytes.size() || codes.size() == bytes.size())
            held_since_ = now;
        held_wait_ = tail.escape_only ? escape_delay : split_window;
        if (now - held_since_ < held_wait_) {
            held_ = codes.substr(codes.size() - tail.length);
            codes.resize(codes.size() - tail.length);
        }
    }
    if (codes.empty())
        return;
    std::vector<InputEvent> events = decode_input(codes, table_);
    out.insert(out.end(), events.begin(), events.end());
}

}  // namespace ui
