// Esc as the way to stop a patch transfer that waits for the instrument or the card.
#pragma once

// The MIDI module's cancel check (see kM_cancel_check): 1 when Esc was pressed, and takes it;
// 0 when no key came; -1 when another key waits, which stays for the commands after the
// transfer and holds back a later Esc behind it.
int escape_pressed();

// The transfer looks for Esc only while one of these lives: the commands that run one.
struct EscapeCancels {
    EscapeCancels();
    ~EscapeCancels();
    EscapeCancels(const EscapeCancels&) = delete;
    EscapeCancels& operator=(const EscapeCancels&) = delete;
};
