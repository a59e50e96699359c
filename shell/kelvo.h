// The editor as one call: start-up, the command loop and the end of the program. The kit's
// backend is chosen beforehand (vSetBackend); every run starts from a fresh shell state, so a
// test can run the editor again and again in one process.
#pragma once

#include <string>

// `told` (lines of UTF-8 text, such as a MIDI port that cannot be opened) is shown over the
// first screen. Returns the program's exit code, 0.
int kelvo_run(const std::string& told = {});
