// How a save puts the new bytes in place: by renaming a new file over the old one, which no
// failure can leave half written, or by writing into the old file itself, where a rename would
// take something from the user.
#pragma once

#include <sys/types.h>

#include <string>

enum class save_way { replace, in_place };

// What the choice rests on, for the file being saved and the user saving it.
struct save_facts {
    bool exists = false;          // there is a file to replace
    nlink_t links = 1;            // the names it has
    bool folder_writable = true;  // its folder takes a new file and a rename
    bool owner_kept = true;       // a new file can be given the file's owner and group
};

// A new file is always created. An existing one is written in place when its folder takes no
// new file, when it has other names (a rename would leave them the old bytes), or when a new
// file could not carry its owner and group; otherwise it is replaced.
save_way choose_save_way(const save_facts& facts);

// The facts for the existing file `path` (as stat gave it in `st`) and the effective user.
save_facts facts_of(const std::string& path, const struct stat& st);
