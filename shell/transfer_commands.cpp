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
    }
    kE_display_literals(&the_template);
    kE_display_fields(&the_template);
    if (!failed)
        tell_wrong_checksum();
    else if (const char* text = transfer_failure_text(kM_last_failure(), false))
        vPopMsg(-1, -1, text);
}

// Sending fails when there is no card to send through, when the patch holds bytes that would
// not reach the instrument as they are, or when the user stops it.
void transmit_patch()
{
    int sent = 0;
    {
        EscapeCancels esc;
        sent = kM_transmit_patch(&the_template);
    }
    if (sent == 1)
        return;
    if (const char* text = transfer_failure_text(kM_last_failure(), true))
        vPopMsg(-1, -1, text);
}
