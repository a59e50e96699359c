// Esc as the way to stop a patch transfer that waits for the instrument or the card.
#pragma once

// The transfer looks for Esc only while one of these lives: the commands that run one.
struct EscapeCancels {
    EscapeCancels();
    ~EscapeCancels();
    EscapeCancels(const EscapeCancels&) = delete;
    EscapeCancels& operator=(const EscapeCancels&) = delete;
};
