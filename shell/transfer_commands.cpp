#include "midi/midi.h"
#include "patch/dump_request.h"
#include "screen/screen.h"
#include "shell/escape_cancels.h"
#include "shell/shell.h"
#include "shell/transfer_failure.h"
#include "ui/kit.h"

// The screen is repainted whether or not anything came, so the fields show what the image
// holds now; a failure is told over the repainted screen, a patch with a wrong checksum on its
// message row.
void receive_patch()
{
    if (check_patch() == 0)
        return;
    bool failed = false;
    if (kE_prompt_dump_req(&the_template) == 1) {
        EscapeCancels esc;
        failed = kM_receive_patch(&the_template) != 1;
        shell::patch_received = shell::patch_received || !failed;
    }
    kE_display_literals(&the_template);
    kE_display_fields(&the_template);
    if (!failed)
        tell_wrong_checksum();
    else if (const char* text = transfer_failure_text(kM_last_failure(), false))
        vPopMsg(-1, -1, text);
}

// Sending fails when there is no card to send through, when the patch holds bytes that would
// not reach the instrument as they are, or when the user stops it. With neither a patch file
// open nor a patch received, the image is the template's empty one: where that cannot be sent,
// what is missing is a patch.
void transmit_patch()
{
    int sent = 0;
    {
        EscapeCancels esc;
        sent = kM_transmit_patch(&the_template);
    }
    if (sent == 1)
        return;
    kM_failure failure = kM_last_failure();
    bool no_patch = the_template.patch_loaded != 1 && !shell::patch_received;
    if (failure == kM_uncarriable && no_patch)
        vPopMsg(-1, -1, "No patch to send: open one with F9 or receive one with Alt-F9.");
    else if (const char* text = transfer_failure_text(failure, true))
        vPopMsg(-1, -1, text);
}
