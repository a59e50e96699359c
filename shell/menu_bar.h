// The drop-down menu bar that Esc opens, and the command numbers its items return.
#pragma once

#include "template/template_struct.h"
#include "ui/kit.h"

namespace menu_command {
constexpr int load_template = 10011;
constexpr int open_patch = 10022;
constexpr int save_patch = 10023;
constexpr int save_patch_as = 10024;
constexpr int create_library = 10031;
constexpr int extract_patch = 10032;
constexpr int merge_patch = 10033;
constexpr int import_library = 10034;
constexpr int send_library = 10035;
constexpr int transmit_patch = 10041;
constexpr int receive_patch = 10042;
constexpr int record_track = 10043;
constexpr int playback_track = 10044;
constexpr int help = 10051;
constexpr int dos_shell = 10052;
constexpr int quit = 10053;
}  // namespace menu_command

// Five menus, ended by an entry with a null title. The Librarian menu's items are commands
// only while the template describes a bank (librarian_menu); in `menu` they are placeholders.
extern const v_menudd_def menu[];
extern const v_menudd_def librarian_menu[];

// The bar for the template loaded now.
const v_menudd_def* menu_bar_for(const template_struct& tp);
