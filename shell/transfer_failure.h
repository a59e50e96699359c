// What the user is told when a patch transfer fails: the editor shows it in a pop-up, the
// command line on standard error.
#pragma once

#include "midi/midi.h"

// The text for `failure` of a transmit (`transmit` true) or a receive; null for kM_none.
const char* transfer_failure_text(kM_failure failure, bool transmit);
