// The MIDI operations: patch transmit and receive, track record and playback.
#pragma once

#include "template/template_struct.h"

int kM_transmit_patch(template_struct* tp);
int kM_receive_patch(template_struct* tp);
int kM_record(template_struct* tp);
int kM_playback(template_struct* tp);

// Why the last patch transfer failed, so that the shell can tell the user; none after one
// that succeeded.
enum kM_failure {
    kM_none,
    kM_no_interface,  // no card found, or it did not answer through its interrupt line
    kM_no_answer,     // the instrument sent nothing
    kM_incomplete,    // the reply stopped, did not fit the patch image, or lost bytes
    kM_uncarriable,   // the message to send held a byte of 0x80 or above inside; nothing went
    kM_cancelled,     // the user stopped the transfer while it waited
};
kM_failure kM_last_failure();

// Tells whether the user has asked to stop a patch transfer that waits; installed by whoever
// reads the keyboard, none by default. 1: stop (the key is taken); 0: not yet, having waited
// for a key through the kit, whose waits the transfer holds to its own deadlines; -1: another
// key waits to be read after the transfer, and nothing was waited for.
using kM_cancel_check = int (*)();
void kM_set_cancel_check(kM_cancel_check check);

// Told the count of the reply's bytes collected so far, each time one more has come; for a
// caller that shows a transfer's progress. None by default; the one it replaces is returned.
using kM_progress_fn = void (*)(int bytes);
kM_progress_fn kM_set_reply_progress(kM_progress_fn progress);
