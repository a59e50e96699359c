// The drop-down menu bar that Esc opens, and the command numbers its items return.
#pragma once

#include "ui/kit.h"

namespace menu_command {
constexpr int load_template = 10011;
constexpr int open_patch = 10022;
constexpr int save_patch = 10023;
constexpr int save_patch_as = 10024;
constexpr int transmit_patch = 10041;
constexpr int receive_patch = 10042;
constexpr int record_track = 10043;
constexpr int playback_track = 10044;
constexpr int help = 10051;
constexpr int dos_shell = 10052;
constexpr int quit = 10053;
}  // namespace menu_command

// Five menus, ended by an entry with a null title.
extern const v_menudd_def menu[];
