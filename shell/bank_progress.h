// The window a bank transfer shows while it runs: what it does and that Esc stops it, how far
// it has come (in slots, or in bytes where the bank is one message), and at the end what it
// did until a key is pressed.
#pragma once

// Opens the window with its first line, `doing`, and makes it the bank transfer's progress.
void open_bank_progress(const char* doing, bool in_slots);
// The transfer's end, told in the window until a key is pressed; then the window closes.
void end_bank_progress(const char* done);
// Closes the window at once (a failure is told in a pop-up of its own over the screen).
void close_bank_progress();
