// Which handler a key, a mouse click or a menu command reaches.
#pragma once

// Runs what the code `c` stands for in the present state: a command, the editing screen or
// the bell. Returns 1 when the exit command was confirmed, else 0.
int dispatch(int c);
