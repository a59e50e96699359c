#include "shell/escape_cancels.h"

#include "midi/midi.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

// The MIDI module's cancel check (see kM_cancel_check): 1 when Esc was pressed, and takes it;
// 0 when no key came; -1 when another key waits, which stays for the commands after the
// transfer and holds back a later Esc behind it.
int escape_pressed()
{
    int key = vKeyCheck();
    if (key == 0)
        return 0;
    if (key != key::esc)
        return -1;
    vKeyRead();
    return 1;
}

}  // namespace

EscapeCancels::EscapeCancels() { kM_set_cancel_check(escape_pressed); }
EscapeCancels::~EscapeCancels() { kM_set_cancel_check(nullptr); }
