// Starting the command interpreter for the DOS shell command and waiting until it ends.
#pragma once

// Runs the program at `path` with its own name as its only argument (no shell command line is
// built from it) and waits for it. Returns 0 when it was started, otherwise the error number
// that kept it from starting (ENOENT for an empty path). Ctrl-C and Ctrl-\ typed at the child
// reach only the child: the editor ignores them while it waits.
int dos_run_interpreter(const char* path);
