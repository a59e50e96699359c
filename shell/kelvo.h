// The editor as one call: start-up, the command loop and the end of the program. The kit's
// backend is chosen beforehand (vSetBackend); every run starts from a fresh shell state, so a
// test can run the editor again and again in one process.
#pragma once

// Returns the program's exit code, 0.
int kelvo_run();
