#include "shell/menu_bar.h"

#include "bank/bank_file.h"

// Items with a negative code are placeholders of commands the editor does not have: the bar
// shows them but will not return them. An empty text is a separator line. The capital letter
// of each text is its hot key inside the box.
namespace {

const v_menudd_box_def box1[] = {
    {"Load", nullptr, menu_command::load_template},
    {"Change", nullptr, -10012},
    {"Store", nullptr, -10013},
    {"store As...", nullptr, -10014},
    {nullptr, nullptr, 0},
};

const v_menudd_box_def box2[] = {
    {"New", nullptr, -10021},
    {"Open", nullptr, menu_command::open_patch},
    {"Save", nullptr, menu_command::save_patch},
    {"save As...", nullptr, menu_command::save_patch_as},
    {nullptr, nullptr, 0},
};

const v_menudd_box_def box3[] = {
    {"Create...", nullptr, -10031}, {"", nullptr, 0}, {"Extract...", nullptr, -10032},
    {"Merge...", nullptr, -10033},  {"", nullptr, 0}, {"Import...", nullptr, -10034},
    {nullptr, nullptr, 0},
};

// A template that describes its instrument's bank makes the librarian's commands real.
const v_menudd_box_def box3_bank[] = {
    {"Create...", nullptr, menu_command::create_library},
    {"", nullptr, 0},
    {"Extract...", nullptr, menu_command::extract_patch},
    {"Merge...", nullptr, menu_command::merge_patch},
    {"", nullptr, 0},
    {"Import...", nullptr, menu_command::import_library},
    {"Send...", nullptr, menu_command::send_library},
    {nullptr, nullptr, 0},
};

const v_menudd_box_def box4[] = {
    {"Transmit", nullptr, menu_command::transmit_patch},
    {"Receive...", nullptr, menu_command::receive_patch},
    {"", nullptr, 0},
    {"reCord", nullptr, menu_command::record_track},
    {"Playback", nullptr, menu_command::playback_track},
    {nullptr, nullptr, 0},
};

const v_menudd_box_def box5[] = {
    {"Help", nullptr, menu_command::help},
    {"DOS", nullptr, menu_command::dos_shell},
    {"Quit", nullptr, menu_command::quit},
    {nullptr, nullptr, 0},
};

}  // namespace

const v_menudd_def menu[] = {
    {"Template", box1}, {"Patch", box2}, {"Librarian", box3},
    {"MIDI", box4},     {"Other", box5}, {nullptr, nullptr},
};

const v_menudd_def librarian_menu[] = {
    {"Template", box1}, {"Patch", box2}, {"Librarian", box3_bank},
    {"MIDI", box4},     {"Other", box5}, {nullptr, nullptr},
};

const v_menudd_def* menu_bar_for(const template_struct& tp)
{
    return tp.template_loaded == 1 && bank::has_bank(tp) ? librarian_menu : menu;
}
