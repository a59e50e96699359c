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
// directory, a device or a pipe.
FILE* dos_fopen(const char* name, const char* mode);

// The same inside `folder`, a host path taken as it is (empty: the working directory): the DOS
// name is resolved below it, and a name from the root ignores it. For files the program ships
// in a folder of its own, looked for after the working directory.
std::string dos_resolve_in(const std::string& folder, const char* name);
FILE* dos_fopen_in(const std::string& folder, const char* name, const char* mode);
