#include "midi/midi.h"
#include "patch/dump_request.h"
#include "screen/screen.h"
#include "shell/escape_cancels.h"
#include "shell/shell.h"
#include "ui/kit.h"

namespace {

// The transfer itself shows nothing; without a word the user could not tell a missing card
// from a silent instrument or a cut-off reply. A message that MIDI cannot carry is the
// patch's fault on a transmit and the answers' on a receive.
const char* failure_text(kM_failure failure, bool transmit)
{
    switch (failure) {
    case kM_uncarriable:
        return transmit ? "The patch holds bytes that MIDI cannot carry."
                        : "The dump request holds bytes that MIDI cannot carry.";
    case kM_no_interface:
        return "No MIDI interface found.";
    case kM_no_answer:
        return "The instrument did not answer.";
    case kM_incomplete:
        return "The reply was not a complete patch.";
    case kM_cancelled:
        return transmit ? "Transmit cancelled." : "Receive cancelled.";
    case kM_none:
        break;
    }
    return nullptr;
}

}  // namespace

// The screen is repainted whether or not anything came, so the fields show what the image
// holds now; a failure is told over the repainted screen.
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
    if (const char* text = failed ? failure_text(kM_last_failure(), false) : nullptr)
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
    if (const char* text = failure_text(kM_last_failure(), true))
        vPopMsg(-1, -1, text);
}
