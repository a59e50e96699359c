// The loader's side of the notes: the line count and the calls at the points where it ignores,
// cuts or stores a line. Not for other modules.
#pragma once

#include <cstdio>

#include "template/template_notes.h"
#include "template/template_scan.h"

namespace template_module {

// Starts a pass over the file: the lines are counted from 1 again, and notes are told only in
// the loading pass.
void begin_noted_pass(int tempmode);
// read_template_line, keeping the line count (and noting a cut line or a Ctrl-Z) for a sink.
bool read_noted_line(template_reader& file, char line[temdata_size]);
// Tells the sink about the line last read (temdata), when there is a sink and this is the
// loading pass.
void note(template_note what, int index = 0, int value = 0);
// The file line of the line last read, from 1; 0 when lines are not counted (no sink).
int noted_line();

}  // namespace template_module
