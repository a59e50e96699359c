#include "shell/transfer_failure.h"

// The transfer itself shows nothing; without a word the user could not tell a missing card
// from a silent instrument or a cut-off reply. A message that MIDI cannot carry is the
// patch's fault on a transmit and the answers' on a receive.
const char* transfer_failure_text(kM_failure failure, bool transmit)
{
    switch (failure) {
    case kM_uncarriable:
        return transmit ? "The patch holds bytes that MIDI cannot carry."
                        : "The dump request holds bytes that MIDI cannot carry.";
    case kM_no_interface: return "No MIDI interface found.";
    case kM_no_answer: return "The instrument did not answer.";
    case kM_incomplete: return "The reply was not a complete patch.";
    case kM_cancelled: return transmit ? "Transmit cancelled." : "Receive cancelled.";
    case kM_none: break;
    }
    return nullptr;
}
