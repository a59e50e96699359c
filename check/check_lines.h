// The loader's notes on the lines it reads, turned into findings: lines it ignores and why,
// texts it cuts, and the line every item of the record came from.
#pragma once

#include "check/check_findings.h"
#include "template/template_notes.h"

namespace check {

struct line_notes {
    findings* out;
    item_lines* lines;
    int section = 0;         // the section open, as the loader has it
    int closed_by = 0;       // the "." line that closed the last section, if one did
    int rejected_field = 0;  // a field line ignored since the last field was read
    int last_field = 0;      // the field of the last field line read, and its line
    int last_field_line = 0;
    // A @VALID list that ended early on a line that meant to go on ('-' after its last name):
    // the lines meant to continue it are read as lines of their own, told with the list.
    bool cut_list_goes_on = false;
};

// A template_sink: `context` is a line_notes.
void take_notice(void* context, const template_notice& notice);

}  // namespace check
