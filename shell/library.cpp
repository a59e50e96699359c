#include "shell/library.h"

#include <cstdio>
#include <cstring>

#include "bank/bank_slot.h"
#include "patch/library_file.h"
#include "patch/patch.h"
#include "patch/patch_value.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

void tell_nothing(const char*) {}

int find_slots(const char* name, library_file& lib)
{
    lib.contents = bank::read_bank(the_template, lib.bytes.data(), lib.bytes.size());
    copy_name(lib.name, name);
    return lib.contents.slots.empty() ? 0 : 1;
}

}  // namespace

bool bank_loaded()
{
    if (the_template.template_loaded == 1 && bank::has_bank(the_template))
        return true;
    vBell();
    return false;
}

int ask_library_name(const char* label, char* name)
{
    std::snprintf(shell::prompt, sizeof shell::prompt, "%s [.%s]:", label,
                  the_template.default_extension);
    if (vPopGetStr(-1, -1, shell::prompt, shell::input, shell::input_max) != key::enter)
        return 0;
    return complete_name(the_template.default_extension, name);
}

int read_library(const char* name, library_file& lib)
{
    if (kP_read_library(name, lib.bytes) == 0)
        return 0;
    if (find_slots(name, lib) == 1)
        return 1;
    std::snprintf(shell::prompt, sizeof shell::prompt, "%s holds no patch of this template.", name);
    vPopMsg(-1, -1, shell::prompt);
    return 0;
}

int read_library_quietly(const char* name, library_file& lib)
{
    return kP_read_library(name, lib.bytes, tell_nothing) == 1 && find_slots(name, lib) == 1;
}

std::string shown_slot_name(const library_file& lib, int slot)
{
    const bank::slot_place& place = lib.contents.slots[static_cast<size_t>(slot)];
    std::string name =
        bank::slot_name(the_template, bank::slot_values(the_template, lib.bytes.data(), place));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

int take_slot(const library_file& lib, int slot)
{
    const bank::slot_place& place = lib.contents.slots[static_cast<size_t>(slot)];
    patch_value patch = current_patch(the_template);
    patch.image = bank::extract_slot(the_template, lib.bytes.data(), place, slot);
    if (patch.image.empty()) {
        vPopMsg(-1, -1, "That slot cannot be taken out as a patch of this template.");
        return 0;
    }
    decode_patch(the_template, patch);
    set_current_patch(the_template, patch);
    copy_name(the_template.patch_file_name, lib.name);
    the_template.patch_slot = static_cast<int16_t>(slot + 1);
    the_template.patch_loaded = 1;
    kE_display_literals(&the_template);
    kE_display_fields(&the_template);
    return 1;
}

std::vector<uint8_t> packed_patch()
{
    kP_copy_screen_to_patch(&the_template);
    return current_patch(the_template).image;
}

int write_slot(library_file& lib, int slot, const std::vector<uint8_t>& single)
{
    const bank::slot_place place = lib.contents.slots[static_cast<size_t>(slot)];
    if (!bank::merge_slot(the_template, lib.bytes, place, slot, single)) {
        vPopMsg(-1, -1, "The patch is not the length of this template's patches.");
        return 0;
    }
    return kP_write_library(lib.name, lib.bytes);
}
