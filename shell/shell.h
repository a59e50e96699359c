// The application shell: the one template record, the buffers of its prompts and the command
// handlers that the main loop dispatches to.
#pragma once

#include "template/template_struct.h"

// The shell's template record; every other module is handed its address.
extern template_struct the_template;

namespace shell {

constexpr int input_size = 21;  // a name prompt: 20 characters and the terminator
constexpr int input_max = input_size - 1;
constexpr int prompt_size = 71;    // a composed question or prompt text
constexpr int comspec_size = 128;  // the command interpreter's path, cut to 127 characters

extern char input[input_size];  // kept from one name prompt to the next
extern char prompt[prompt_size];
extern char comspec[comspec_size];
// A receive has put a patch in the image since the template was loaded.
extern bool patch_received;

// Puts every piece of shell state back to what the program has before start-up.
void reset_state();

}  // namespace shell

// Start-up and end.
void initialize();
void free_template();

// Shared by the handlers.
int check_patch();                     // 0 when the user cancelled, 1 to go on
int check_file(const char* filename);  // 1 when `filename` may be written
// Says on the message row that the patch just opened or received has a wrong checksum, if it
// has; the patch is taken all the same, and the next save or send writes the right one.
void tell_wrong_checksum();
// Completes the typed name in `input` with `extension` into `completed` (name_size bytes).
// A name that would not fit a file name of the record is refused with a pop-up: returns 0.
int complete_name(const char* extension, char* completed);
// Copies a name already known to fit into a file name of the record (name_size bytes).
void copy_name(char* dest, const char* src);
void init_patch();

// The command handlers of the main loop.
void load_template();
void display_help();
void dos_shell();
int prompt_exit();  // 1 to end the program
void open_patch();
void save_patch();
void save_patch_as();
void receive_patch();
// The Librarian menu's, while the template describes a bank.
void create_library();
void extract_patch();
void merge_patch();
void import_library();
void send_library();
void transmit_patch();
void record_track();
void playback_track();
