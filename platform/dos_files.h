// DOS file names on a Linux file system. DOS names are case-insensitive and may use '\' as the
// separator; the program upper-cases the names it completes, so opening finds an existing file
// whose name matches ignoring case, one path component at a time.
#pragma once

#include <cstdio>
#include <string>

// The host path for a DOS name in code page 437: '\' becomes '/', each component is put in
// UTF-8, and each one that exists under some case is replaced by its real name (an exact match
// first, else the first case-insensitive match in byte order). Components from the first one
// that matches nothing on are kept as given, so a new file is created under the name as
// completed.
std::string dos_resolve(const char* name);

// fopen on the resolved name. Modes as in C ("r", "rb", "w", "wb", ...; a 't' is dropped, the
// host makes no line-end translation). Only a regular file is opened for reading: not a
// directory, a device or a pipe, which are refused before anything could wait on them (errno
// EISDIR for a directory, EINVAL for the others).
FILE* dos_fopen(const char* name, const char* mode);

// The same open for a host path taken as it stands (a command line's), with no DOS name
// treatment: no case matching, '\' is no separator, the name may hold any character.
FILE* host_fopen(const std::string& path, const char* mode);

// Whether errno `err` after a failed open for reading tells that the name is there but is no
// regular file (the refusal above): a search for a file by name passes over it.
bool dos_not_regular(int err);

// The reason of a failed open (errno `err`) in words: the system's, or "not a regular file"
// for the refusal above.
std::string dos_open_reason(int err);

// A failure's text (the program's own sentence) with the reason after it, for a command line:
// "Unable to open patch file." and ENOENT give "Unable to open patch file: No such file or
// directory". An `err` of 0 leaves the text as it is.
std::string dos_with_reason(const std::string& text, int err);

// The same inside `folder`, a host path taken as it is (empty: the working directory): the DOS
// name is resolved below it, and a name from the root ignores it. For files the program ships
// in a folder of its own, looked for after the working directory.
std::string dos_resolve_in(const std::string& folder, const char* name);
FILE* dos_fopen_in(const std::string& folder, const char* name, const char* mode);
