// The template module: initialising the record, loading a template file into it, releasing it.
#pragma once

#include <cstdio>

#include "template/template_struct.h"

extern const video_struct default_mono_attributes;
extern const video_struct default_color_attributes;

void kT_init_template(template_struct* tp);
void set_default_attributes();

// Loads tp->template_file_name with the progress window; returns the new template_loaded.
// The record must hold no template (released, or zeroed before its first load). A failed load
// leaves no block allocated and every array pointer null. The image is patch_capacity bytes,
// which patch_lng never exceeds after a load; dump_req_ptr holds dump_req_lng bytes.
int kT_load_template(template_struct* tp);

// The loader without any screen output; like every entry point it makes `tp` the module's
// record (a part of the program that keeps templates of its own beside the editor's uses
// template/template_record.h instead). `progress`, when given, receives each line the progress
// window would show for the load's steps (an empty text for an empty line); the window's closing
// prompt is its own. `display_class` stands for the kit's display class (0 monochrome, else
// colour).
int kT_load_template_quiet(template_struct* tp, void (*progress)(const char* line),
                           int display_class);

// The same load from a file the caller has opened at its start (an in-memory file, say) and
// closes itself; the record's file name is not used.
int kT_load_template_stream(template_struct* tp, FILE* file, void (*progress)(const char* line),
                            int display_class);

// The system's reason (an errno value) why the last load could not open its template file, for
// a caller that tells it beside the loader's own text; 0 when that load opened its file or
// failed otherwise.
int kT_open_error();

void kT_free_template(template_struct* tp);
