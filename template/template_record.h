// The template module's load and release on a record the caller keeps for itself, for a part
// of the program that holds templates of its own beside the editor's (the built-in instrument).
// They work on the record they are handed and leave the module's template_ptr, which belongs to
// the editor's record, as it was. They write no screen output.
#pragma once

#include <cstdio>

#include "template/template_struct.h"

namespace template_module {

// kT_load_template_quiet and kT_load_template_stream on `tp`, without making it the module's
// record.
int load_template_quietly(template_struct& tp, void (*progress)(const char* line), int display);
int load_template_stream(template_struct& tp, FILE* file, void (*progress)(const char* line),
                         int display);

// kT_free_template on `tp`, without making it the module's record.
void free_template(template_struct& tp);

}  // namespace template_module
