/*
 * Draws a bank transfer's counts from a callback that open_bank_progress registers with the MIDI
 * module and close_bank_progress removes. Window and unit are kept here between calls, so one
 * transfer can be shown at a time.
 */
#include "shell/bank_progress.h"

#include "midi/bank_transfer.h"
#include "ui/kit.h"

namespace {

// 0 stands for no window: counts are then not drawn and the end waits for no key.
int window = 0;
bool slots = false;

constexpr int doing_row = 1;
constexpr int progress_row = 3;
constexpr int done_row = 5;
constexpr int key_row = 6;

// The blanks after each count wipe out a longer one shown before.
void show_progress(int done, int total)
{
    if (window == 0)
        return;
    if (slots)
        vPut(progress_row, 2, v_normal, "%d of %d slots   ", done, total);
    else
        vPut(progress_row, 2, v_normal, "%d of %d bytes   ", done, total);
}

}  // namespace

void open_bank_progress(const char* doing, bool in_slots)
{
    slots = in_slots;
    vCursorOff();
    window = vWindowAdd(8, 14, 16, 65);
    if (window != 0) {
        vWindowSetRules(window, 0x8A);
        vWindowGoto(window);
        vPut(doing_row, 2, v_normal, "%s", doing);
    }
    kM_set_bank_progress(show_progress);
}

void close_bank_progress()
{
    kM_set_bank_progress(nullptr);
    vWindowDelete(window);
    window = 0;
    vCursorOn();
}

void end_bank_progress(const char* done)
{
    kM_set_bank_progress(nullptr);
    if (window != 0) {
        vPut(done_row, 2, v_normal, "%s", done);
        vPut(key_row, 2, v_normal, "Press any key to continue.");
        // Drops keys typed during the transfer, which would otherwise dismiss the result unread.
        vKeyFlush();
        vKeyRead();
    }
    close_bank_progress();
}
