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
