// The pieces a save is made of, beside dos_save.cpp: where the new file goes, and the names
// and leftovers of the temporary files.
#pragma once

#include <string>

// The folder part of a host path: "." for a bare name.
std::string directory_of(const std::string& path);

// Follows `path` through symbolic links to the file that a save replaces or creates, as
// editors do: a relative link is relative to its own folder, a chain is followed to its end,
// and a dangling link gives the name it points at. False for a loop (or a chain too long to
// be anything else) and for a link that cannot be read.
bool follow_links(std::string& path);

// A fresh name for a temporary file, `.kelvo-save-` and six letters or digits, and whether a
// name is one of those.
std::string new_temp_name();
bool is_temp_name(const char* name);

// Removes the temporary files in `dir` that earlier saves left when they were killed, and
// only those: see save_leftovers.cpp for how a live save's file is told from a dead one's.
void remove_stale_temps(const std::string& dir);

// Tests choose the names a save tries: `next` gives each one in turn (nullptr: the program's
// own, new_temp_name), so that a test can put a file in the way of the first.
void use_temp_names(std::string (*next)());
std::string next_temp_name();

struct dos_save_file;
struct stat;

// Writing in place (save_in_place.cpp): opens the target `path` for writing, which must still
// be the regular file `seen`, and gathers the new bytes in memory; puts them over the old ones;
// gives up, leaving the target untouched.
bool open_in_place(dos_save_file& file, const std::string& path, const struct stat& seen);
bool commit_in_place(dos_save_file& file);
void abort_in_place(dos_save_file& file);
