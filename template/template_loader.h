// State and steps the loader's files share: the line loop and the section lines
// (template_loader.cpp), the directives (template_directives.cpp), the defaults of the record
// (template_data.cpp) and the release (template_release.cpp). Not for other modules: they use
// template/template.h, or template/template_record.h for a record of their own.
//
// Every step works on the record it is handed; only the kT_ entry points set template_ptr.
#pragma once

#include <cstdint>
#include <cstdio>

#include "template/template_scan.h"
#include "template/template_struct.h"

namespace template_module {

extern template_struct* template_ptr;  // the record handed to the last entry point
extern template_reader template_file;  // open while a load runs
extern char temdata[temdata_size];     // the line being handled
extern int16_t currentdot;             // section: 0 none, 1 .LITERALS ... 6 .DUMPREQ
extern int16_t current_field;          // field of the last accepted field line
extern int16_t video_mode;             // 0 monochrome set, otherwise colour
extern int display_class;              // the display the load is for: 0 monochrome
extern int16_t largest_patch_lng;      // longest image any line of the sizing pass asked for
extern bool storage_failed;            // an allocation of the loading pass was refused

constexpr int tempmode_sizing = 0;
constexpr int tempmode_loading = 1;

// The display's attribute set, memory_needed 0 and the card port 0x330.
void inittemplate(template_struct& tp, int display);
// Copies the attribute set that video_mode names into the record's video.
void default_attributes(template_struct& tp);
void processat(template_struct& tp, int tempmode);

// Gives back one owned value list with its names.
void free_valid_list(valid_struct* list);
// Gives back every allocation hanging off the record and sets the pointers to null.
void release_template_storage(template_struct* tp);
// Sets every storage pointer of the record to null without giving anything back: for a record
// whose blocks are gone or were never its own.
void forget_template_storage(template_struct* tp);

}  // namespace template_module
