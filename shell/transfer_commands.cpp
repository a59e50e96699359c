#include "midi/midi.h"
#include "patch/dump_request.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "ui/kit.h"

namespace {

// The transfer itself shows nothing; without a word the user could not tell a missing card
// from a silent instrument or a cut-off reply.
const char* failure_text(kM_failure failure)
{
    switch (failure) {
    case kM_no_interface:
        return "No MIDI interface found.";
    case kM_no_answer:
        return "The instrument did not answer.";
    case kM_incomplete:
        return "The reply was not a complete patch.";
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
    if (kE_prompt_dump_req(&the_template) == 1)
        failed = kM_receive_patch(&the_template) != 1;
    kE_display_literals(&the_template);
    kE_display_fields(&the_template);
    if (const char* text = failed ? failure_text(kM_last_failure()) : nullptr)
        vPopMsg(-1, -1, text);
}

// Sending has only one way to fail: there is no card to send through.
void transmit_patch()
{
    if (kM_transmit_patch(&the_template) != 1)
        vPopMsg(-1, -1, "No MIDI interface found.");
}
