#include "shell/escape_cancels.h"

#include "midi/midi.h"
#include "ui/kit.h"

int escape_pressed()
{
    int key = vKeyCheck();
    if (key == 0)
        return 0;
    if (key != 27)
        return -1;
    vKeyRead();
    return 1;
}

EscapeCancels::EscapeCancels() { kM_set_cancel_check(escape_pressed); }
EscapeCancels::~EscapeCancels() { kM_set_cancel_check(nullptr); }
