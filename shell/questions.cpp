#include <cstdio>
#include <cstring>

#include "patch/appendext.h"
#include "shell/shell.h"
#include "ui/kit.h"

namespace {

const char* const save_discard_cancel[] = {"Save", "Discard", "Cancel", nullptr};
enum { answer_esc = 0, answer_save = 1, answer_discard = 2, answer_cancel = 3 };

}  // namespace

// Esc counts as Discard: only an explicit Cancel keeps the command from going on.
int check_patch()
{
    if (the_template.patch_changed == 0)
        return 1;
    std::snprintf(shell::prompt, sizeof shell::prompt, "%s has changed.  Save it?",
                  the_template.patch_file_name);
    int answer = vPopMsgButtons(-1, -1, shell::prompt, save_discard_cancel, 1);
    if (answer == answer_cancel)
        return 0;
    if (answer == answer_save)
        save_patch();
    the_template.patch_changed = 0;
    return 1;
}

// A name is never cut to fit: a cut name would silently open or overwrite another file.
int complete_name(const char* extension, char* completed)
{
    if (std::strlen(shell::input) < static_cast<size_t>(name_size)) {
        copy_name(completed, shell::input);
        if (appendext(completed, name_size, extension) == 1)
            return 1;
    }
    vPopMsg(-1, -1, "That name is too long: a file name holds 19 characters at most.");
    return 0;
}

void copy_name(char* dest, const char* src)
{
    size_t length = strnlen(src, name_size - 1);
    std::memcpy(dest, src, length);
    dest[length] = '\0';
}
