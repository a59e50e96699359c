#include <cstdio>

#include "patch/patch.h"
#include "platform/dos_files.h"
#include "screen/screen.h"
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

}  // namespace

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
    copy_name(the_template.patch_file_name, shell::input);
    if (kP_open_patch(&the_template) == 1) {
        kE_display_literals(&the_template);
        kE_display_fields(&the_template);
        tell_wrong_checksum();
    }
}

// Only a patch read from a file has a name to be saved under without asking.
void save_patch()
{
    if (the_template.patch_loaded == 1)
        kP_save_patch(&the_template);
    else
        save_patch_as();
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
