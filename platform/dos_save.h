// Saving a file so that the old one survives any failure: the new content goes to a fresh file
// in the same directory, which replaces the old file by a rename only once every byte is on
// the disk. A full disk, a failed write or a crash in between leaves the old file as it was.
#pragma once

#include <cstdio>
#include <string>

struct dos_save_file {
    FILE* stream = nullptr;  // the temporary file while it is being written
    std::string target;      // host path of the file being replaced or created
    std::string temp;        // host path of the temporary file
};

// Creates the temporary file for the DOS name `name` (resolved as dos_fopen does). False, with
// nothing created, when the directory cannot take a new file or the name stands for something
// other than a regular file.
bool dos_save_open(dos_save_file& file, const char* name);

// Flushes the temporary file to the disk, closes it and renames it over the target. False
// when any step fails; the temporary file is then removed and the target is untouched.
bool dos_save_commit(dos_save_file& file);

// Gives up: closes and removes the temporary file. Safe on a file that is not open.
void dos_save_abort(dos_save_file& file);
