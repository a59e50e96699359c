// The Librarian menu's file commands: a new library of the patch on the screen, a slot of a
// library taken out to edit, the patch on the screen put into a slot of a library.
#include <cstdio>
#include <string>
#include <vector>

#include "bank/bank_slot.h"
#include "patch/library_file.h"
#include "shell/library.h"
#include "shell/shell.h"
#include "ui/kit.h"

namespace {

const char* const replace_cancel[] = {"Replace", "Cancel", nullptr};

// "Replace slot 12 (BRASS   1) of ROM1A.SYX?": a slot's name, when the template has names,
// tells the user what is about to go.
bool may_replace(const library_file& lib, int slot)
{
    const std::string name = shown_slot_name(lib, slot);
    if (name.empty())
        std::snprintf(shell::prompt, sizeof shell::prompt, "Replace slot %d of %s?", slot + 1,
                      lib.name);
    else
        std::snprintf(shell::prompt, sizeof shell::prompt, "Replace slot %d (%s) of %s?", slot + 1,
                      name.c_str(), lib.name);
    return vPopMsgButtons(-1, -1, shell::prompt, replace_cancel, 1) == 1;
}

}  // namespace

// Every slot holds the patch on the screen; the patch itself and the file F10 writes stay as
// they were.
void create_library()
{
    if (!bank_loaded())
        return;
    char name[name_size];
    if (ask_library_name("Create library", name) == 0 || check_file(name) == 0)
        return;
    const std::vector<uint8_t> library = bank::create_bank(the_template, packed_patch());
    if (library.empty()) {
        vPopMsg(-1, -1, "The patch is not the length of this template's patches.");
        return;
    }
    kP_write_library(name, library);
}

// Like F9, the patch on the screen gives way to the slot, so its changes are asked about
// first; Esc at the name or at the list leaves everything as it was.
void extract_patch()
{
    if (!bank_loaded() || check_patch() == 0)
        return;
    char name[name_size];
    library_file lib;
    if (ask_library_name("Extract from library", name) == 0 || read_library(name, lib) == 0)
        return;
    const int slot = choose_slot(lib);
    if (slot >= 0)
        take_slot(lib, slot);
}

// Only the chosen slot and what covers it (the bank's checksum, the slot's number) change in
// the library; the patch on the screen and the file F10 writes stay as they were.
void merge_patch()
{
    if (!bank_loaded())
        return;
    char name[name_size];
    library_file lib;
    if (ask_library_name("Merge into library", name) == 0 || read_library(name, lib) == 0)
        return;
    const int slot = choose_slot(lib);
    if (slot < 0 || !may_replace(lib, slot))
        return;
    write_slot(lib, slot, packed_patch());
}
