#include "shell/dispatch.h"

#include <span>

#include "screen/screen.h"
#include "shell/menu_bar.h"
#include "shell/shell.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

// A row of a dispatch table: the function key, the Alt-letter and the menu command that all
// run `handler`. 0 marks a way that the command does not have. A handler's result is 1 when
// the program is to end.
struct shell_command {
    int key;
    int alt_key;
    int menu_code;
    int (*handler)();
};

// Most commands never end the program.
template <void (*command)()>
int and_go_on()
{
    command();
    return 0;
}

void select_field() { kE_mouse_select(&the_template); }

// Without a template only the commands that need none are offered.
const shell_command without_template[] = {
    {key::f1, key::alt_h, menu_command::help, and_go_on<display_help>},
    {key::f3, key::alt_q, menu_command::quit, prompt_exit},
    {key::shift_f3, key::alt_d, menu_command::dos_shell, and_go_on<dos_shell>},
    {key::f7, key::alt_l, menu_command::load_template, and_go_on<load_template>},
    {key::field_click, 0, 0, and_go_on<select_field>},
};

const shell_command with_template[] = {
    {key::f1, key::alt_h, menu_command::help, and_go_on<display_help>},
    {key::f3, key::alt_q, menu_command::quit, prompt_exit},
    {key::shift_f3, key::alt_d, menu_command::dos_shell, and_go_on<dos_shell>},
    {key::f5, key::alt_c, menu_command::record_track, and_go_on<record_track>},
    {key::f6, key::alt_p, menu_command::playback_track, and_go_on<playback_track>},
    {key::f7, key::alt_l, menu_command::load_template, and_go_on<load_template>},
    {key::f9, key::alt_o, menu_command::open_patch, and_go_on<open_patch>},
    {key::f10, key::alt_s, menu_command::save_patch, and_go_on<save_patch>},
    {key::shift_f10, key::alt_a, menu_command::save_patch_as, and_go_on<save_patch_as>},
    {key::alt_f9, key::alt_r, menu_command::receive_patch, and_go_on<receive_patch>},
    {key::alt_f10, key::alt_x, menu_command::transmit_patch, and_go_on<transmit_patch>},
    // The librarian's commands come from its menu alone.
    {0, 0, menu_command::create_library, and_go_on<create_library>},
    {0, 0, menu_command::extract_patch, and_go_on<extract_patch>},
    {0, 0, menu_command::merge_patch, and_go_on<merge_patch>},
    {0, 0, menu_command::import_library, and_go_on<import_library>},
    {0, 0, menu_command::send_library, and_go_on<send_library>},
    {key::field_click, 0, 0, and_go_on<select_field>},
};

const shell_command* find(std::span<const shell_command> table, int c)
{
    if (c == 0)
        return nullptr;
    for (const shell_command& row : table) {
        if (c == row.key || c == row.alt_key || c == row.menu_code)
            return &row;
    }
    return nullptr;
}

}  // namespace

int dispatch(int c)
{
    const bool loaded = the_template.template_loaded != 0;
    const shell_command* row = loaded ? find(with_template, c) : find(without_template, c);
    if (row != nullptr)
        return row->handler();

    // Every other key is an editing key, which only an open patch file takes.
    if (loaded && the_template.patch_loaded == 1)
        kE_key_press(&the_template, c);
    else
        vBell();
    return 0;
}
