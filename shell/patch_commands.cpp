#include <cstdio>

#include "bank/bank_file.h"
#include "patch/patch.h"
#include "platform/dos_files.h"
#include "screen/screen.h"
#include "shell/library.h"
#include "shell/shell.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

const char* const overwrite_cancel[] = {"Overwrite", "Cancel", nullptr};

// "Patch name [.SYN]:": the label and the extension the name will get.
int ask_name(const char* label)
{
    std::snprintf(shell::prompt, sizeof shell::prompt, "%s [.%s]:", label,
                  the_template.default_extension);
    return vPopGetStr(-1, -1, shell::prompt, shell::input, shell::input_max);
}

// The library is read as it stands now and only the patch's slot changes in it.
void save_into_slot()
{
    library_file lib;
    if (read_library(the_template.patch_file_name, lib) == 0)
        return;
    const int slot = the_template.patch_slot - 1;
    if (static_cast<size_t>(slot) >= lib.contents.slots.size()) {
        std::snprintf(shell::prompt, sizeof shell::prompt, "%s no longer holds slot %d.",
                      the_template.patch_file_name, slot + 1);
        vPopMsg(-1, -1, shell::prompt);
        return;
    }
    write_slot(lib, slot, packed_patch());
}

}  // namespace

// A file holding more than one patch of the template's bank (a bank, a run of singles)
// offers its slots, and the slot chosen is the patch; so is the one patch of a file that holds
// other messages too. Every other file is read from its start, as a patch file always was.
// Esc at the slot list leaves everything as it was.
void open_patch()
{
    if (check_patch() == 0)
        return;
    std::snprintf(shell::input, sizeof shell::input, "%s", the_template.patch_file_name);
    if (ask_name("Patch name") != key::enter)
        return;
    char completed[name_size];
    if (complete_name(the_template.default_extension, completed) == 0)
        return;
    library_file lib;
    if (bank::has_bank(the_template) && read_library_quietly(completed, lib) == 1 &&
        !bank::holds_one_single_alone(lib.contents, lib.bytes.size())) {
        const int slot = lib.contents.slots.size() == 1 ? 0 : choose_slot(lib);
        if (slot >= 0)
            take_slot(lib, slot);
        return;
    }
    copy_name(the_template.patch_file_name, shell::input);
    if (kP_open_patch(&the_template) == 1) {
        kE_display_literals(&the_template);
        kE_display_fields(&the_template);
        tell_wrong_checksum();
    }
}

// Only a patch read from a file has a name to be saved under without asking. The file is never
// cut: a patch from a slot goes back into its slot, and a file that holds more than the patch
// and has no slot for it is kept, the patch saved under a new name.
void save_patch()
{
    if (the_template.patch_loaded != 1) {
        save_patch_as();
    } else if (the_template.patch_slot > 0) {
        save_into_slot();
    } else if (the_template.patch_slot < 0) {
        char why[2 * shell::prompt_size];
        std::snprintf(why, sizeof why,
                      "%s holds more than this patch.\n"
                      "Saving over it would lose the rest: save the patch under a new name.",
                      the_template.patch_file_name);
        vPopMsg(-1, -1, why);
        save_patch_as();
    } else {
        kP_save_patch(&the_template);
    }
}

// The prompt offers whatever was last typed into any name prompt. The new name is the one F10
// writes from now on, whether or not this save goes ahead, so the headline shows it at once.
void save_patch_as()
{
    if (ask_name("Save patch as") != key::enter)
        return;
    char completed[name_size];
    if (complete_name(the_template.default_extension, completed) == 0)
        return;
    copy_name(the_template.patch_file_name, completed);
    the_template.patch_slot = 0;
    kE_display_headline(&the_template);
    if (check_file(the_template.patch_file_name) == 1)
        kP_save_patch(&the_template);
}

void tell_wrong_checksum()
{
    if (kP_wrong_checksums(&the_template) > 0)
        kE_display_message(&the_template, kP_checksum_wrong_text);
}

int check_file(const char* filename)
{
    FILE* existing = dos_fopen(filename, "rb");
    if (existing == nullptr)
        return 1;
    std::fclose(existing);
    std::snprintf(shell::prompt, sizeof shell::prompt, "%s already exists.  Overwrite?", filename);
    return vPopMsgButtons(-1, -1, shell::prompt, overwrite_cancel, 1) == 1 ? 1 : 0;
}
