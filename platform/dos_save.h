// Saving a file so that the old one survives any failure: the new content goes to a fresh file
// in the same directory, which replaces the old file by a rename only once every byte is on
// the disk. A full disk, a failed write or a crash in between leaves the old file as it was.
// Where the file system allows, the fresh file has no name at all until it is complete, so a
// save that is killed leaves nothing behind; where it does not, the fresh file is a hidden
// `.kelvo-save-XXXXXX`, and the next save in that folder removes those that were left.
// The new file gets the old one's owner, group and mode. A file that a rename would take from
// the user is written in place instead, once the new bytes are all in memory: one the folder
// does not let the user replace, one with other hard links (a rename would leave them holding
// the old bytes) and one whose owner or group the new file could not be given (save_way.h).
#pragma once

#include <cstdio>
#include <string>

struct dos_save_file {
    FILE* stream = nullptr;  // the temporary file while it is being written
    std::string target;      // host path of the file being replaced or created
    std::string temp;        // host path of the temporary file while it has a name
    bool unnamed = false;    // the temporary file has no name yet (O_TMPFILE)
    // Writing in place: the target itself, open for writing, and the new bytes gathered in
    // memory until the commit (the stream writes into `bytes`, so the record stays where it
    // is while it is open).
    int in_place = -1;
    char* bytes = nullptr;
    size_t size = 0;
};

// Creates the temporary file for the DOS name `name` (resolved as dos_fopen does, then through
// symbolic links to the file they point at, which is the one replaced or created). False, with
// nothing created, when the directory cannot take a new file, the links go round in a loop or
// the name stands for something other than a regular file.
bool dos_save_open(dos_save_file& file, const char* name);

// The same for a host path taken as it stands (a command line's), with no DOS name treatment.
// On failure errno tells why: EISDIR for a folder and EINVAL for another file that is no
// regular one, as dos_fopen tells them.
bool dos_save_open_host(dos_save_file& file, const std::string& path);

// Flushes the temporary file to the disk, names it and renames it over the target. False
// when any step fails; the temporary file is then removed and the target is untouched. In
// place, the target's room for the new bytes is taken before any old byte is overwritten, so
// a full disk leaves it as it was; only a failing disk can leave it half written.
bool dos_save_commit(dos_save_file& file);

// Gives up: closes and removes the temporary file. Safe on a file that is not open.
void dos_save_abort(dos_save_file& file);

// Whether a save may use an unnamed temporary file where the file system has them (it may,
// from the start). Tests turn it off to take the way of a file system that has none.
void dos_save_allow_unnamed(bool allowed);
