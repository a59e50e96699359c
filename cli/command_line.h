// The program with arguments: a subcommand that works on templates, patch files and the
// instrument without the editing screen. Without arguments the program is the editor.
#pragma once

// Runs the subcommand argv[1] with the words after it; returns the exit status.
int kelvo_command_line(int argc, char** argv);
