// DOS names on a UTF-8 file system. The program holds its text, file names included, in code
// page 437; the disk holds names in UTF-8. A name is converted on its way to the disk, and a
// name read from a directory is converted back to be compared with the one the user typed,
// ignoring case as DOS does.
#pragma once

#include <string>

// The UTF-8 form of a code page 437 name. ASCII stays as it is.
std::string dos_name_to_host(const std::string& name);

// The code page 437 form of a name read from a directory into `name`; false when it holds a
// character the code page has not. A name that is not UTF-8 at all (written by a DOS program,
// or by an older save that wrote the code page bytes) is taken as code page 437 as it stands.
bool dos_name_from_host(const std::string& host, std::string& name);

// Whether two code page 437 names are the same ignoring case: ASCII letters, and the accented
// and Greek letters the code page has in both cases.
bool dos_names_match(const std::string& a, const std::string& b);
