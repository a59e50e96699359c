// Gathering the terminal's bytes into whole keys and clicks. A slow link can split what the
// terminal sent in one piece, and an Esc key is the first byte of every key sequence too, so
// what may be the start of more is held back: an Esc alone for the escape delay, after which
// it is the Esc key, the start of a longer sequence or of a character for a longer window.
// This is the one timer that decides a lone Esc; time is given from outside, so that tests
// can say exactly when each byte came.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/terminal_keys.h"

namespace ui {

class KeyReader {
public:
    using Clock = std::chrono::steady_clock;
    // Long enough to tell an Esc key from the start of a sequence over a slow line, short
    // enough that a lone Esc feels immediate.
    static constexpr std::chrono::milliseconds escape_delay{50};
    // A sequence whose start has come waits this much longer for its rest, which a slow link
    // may deliver late; only a key that is no key of the editor's (Alt-[) ever waits for
    // nothing.
    static constexpr std::chrono::milliseconds split_window{300};

    explicit KeyReader(KeyTable table = {}) : table_(std::move(table)) {}

    // The bytes that came at `now` (none: only time has passed); the events they complete,
    // with what was held back before them, are appended to `out`.
    void take(const std::string& bytes, Clock::time_point now, std::vector<InputEvent>& out);
    // Whether something is held back, and when it is decided without more input.
    bool holding() const { return !held_.empty(); }
    Clock::time_point deadline() const { return held_since_ + held_wait_; }
    // Forgets what is held back.
    void clear() { held_.clear(); }

private:
    KeyTable table_;
    std::string held_;
    Clock::time_point held_since_{};
    std::chrono::milliseconds held_wait_{0};
};

}  // namespace ui
