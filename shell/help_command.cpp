/*
 * Shows a fixed list of shortcut keys in a pop-up, ended by the nullptr. The lines are plain text
 * apart from the tables in dispatch.cpp, so a key changed there must be changed here too.
 */
#include "shell/shell.h"
#include "ui/kit.h"

namespace {

// The spaces line the two columns up inside the pop-up.
const char* const help[] = {
    "                 Kelvo 2.0 - Generic Patch Editor",
    "                          Shortcut Keys ",
    " ",
    " F1/Alt-H:  This screen             F3/Alt-Q:       Quit ",
    "                                    Shift-F3/Alt-D: DOS Shell ",
    " ",
    " F5/Alt-C:  Record Track            F6/Alt-P:       Playback Track ",
    " F7/Alt-L:  Load Template ",
    " F9/Alt-O:  Open Patch              Alt-F9/Alt-R:   Receive Patch ",
    " F10/Alt-S: Save Patch              Alt-F10/Alt-X:  Xmit Patch ",
    " Shift-F10/Alt-A: Save Patch As ",
    nullptr,
};

}  // namespace

void display_help() { vPopMsgN(-1, -1, 0, help); }
