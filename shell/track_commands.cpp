#include "midi/midi.h"
#include "shell/shell.h"
#include "ui/kit.h"

// Recording and playback draw their own window; the editing screen comes back as it was,
// whatever they showed or failed to do.
void record_track()
{
    vWindowSave(0);
    kM_record(&the_template);
    vWindowRest(0);
}

void playback_track()
{
    vWindowSave(0);
    kM_playback(&the_template);
    vWindowRest(0);
}
