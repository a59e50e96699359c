// The patch module: the image to and from the fields, patch files.
#pragma once

#include <cstdio>

#include "template/template_struct.h"

void kP_copy_patch_to_screen(template_struct* tp);
void kP_copy_screen_to_patch(template_struct* tp);
int kP_open_patch(template_struct* tp);
void kP_save_patch(template_struct* tp);

// The same open and save for a host path of any length, as a command line gives it (a path
// that the record's 19-character name cannot hold): the path is taken as it stands, without
// the default extension or any DOS name treatment, and a failure is told to `report` instead
// of in a pop-up, with errno telling why. Both return 1 on success; patch_file_name is not
// used.
int kP_open_patch_named(template_struct* tp, const char* name, void (*report)(const char* text));
int kP_save_patch_named(template_struct* tp, const char* name, void (*report)(const char* text));

// The same read and write on a stream the caller has open and closes itself (standard input
// and output): the read takes the bytes the image has room for, the write packs the patch,
// writes it and flushes the stream.
int kP_read_patch_stream(template_struct* tp, FILE* file, void (*report)(const char* text));
int kP_write_patch_stream(template_struct* tp, FILE* file, void (*report)(const char* text));

// How many checksum bytes of the current patch (the image up to patch_lng) are not what the
// template's checksum entries make of the bytes they sum (patch/checksum_check.h), and what
// the editor and the command line say when there is one.
int kP_wrong_checksums(const template_struct* tp);
extern const char kP_checksum_wrong_text[];
