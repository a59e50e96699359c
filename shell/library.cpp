/*
 * Asks for a library's name, reads the file and moves slots between it and the patch on the
 * screen. A library_file keeps the file's bytes beside the slot places found in them; those places
 * are offsets into the bytes, so the two belong together. Slot arguments count from 0 and must lie
 * within contents.slots, since nothing here checks them.
 */
#include "shell/library.h"

#include <cstdio>
#include <cstring>

#include "bank/bank_layout.h"
#include "bank/bank_slot.h"
#include "patch/checksum_check.h"
#include "patch/library_file.h"
#include "patch/patch.h"
#include "patch/patch_value.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "template/template_bank.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

// Given to kP_read_library in place of its usual way of telling an error, so the text is dropped.
void tell_nothing(const char*) {}

int find_slots(const char* name, library_file& lib)
{
    lib.contents = bank::read_bank(the_template, lib.bytes.data(), lib.bytes.size());
    copy_name(lib.name, name);
    return lib.contents.slots.empty() ? 0 : 1;
}

// The slot taken out has its checksums made anew, so a wrong one in the file would pass
// unseen: it is told as a patch's wrong checksum is when it is opened. A bank message's is put
// right by the next write of a slot into it, a single's by the next write of that single.
const char* wrong_checksum_text(const library_file& lib, const bank::slot_place& place)
{
    const uint8_t* msg = lib.bytes.data() + place.message;
    const int n = static_cast<int>(place.length);
    // A negative form marks a slot stored as a single patch message, checked by the template's own
    // record layout.
    if (place.form < 0)
        return wrong_checksums(record_layout(the_template), msg, n) > 0 ? kP_checksum_wrong_text
                                                                        : nullptr;
    const bank_form& form = the_template.bank->forms[static_cast<size_t>(place.form)];
    // The place gives the slot's index inside the bank message; slot_offset turns it into a byte
    // offset from the message's start.
    const uint8_t* slot_bytes = msg + bank::slot_offset(form, place.index);
    if (wrong_checksums(bank::message_layout(the_template, form), msg, n) > 0 ||
        wrong_checksums(bank::slot_layout(the_template, form), slot_bytes, form.stride) > 0)
        return "The bank's checksum is wrong; F10 into its slot makes it right.";
    return nullptr;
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
    // With the extension SYX, "Send library" becomes "Send library [.SYX]:".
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
    // The slots are looked for only after a successful read, and a file without any gives 0 with
    // no pop-up.
    return kP_read_library(name, lib.bytes, tell_nothing) == 1 && find_slots(name, lib) == 1;
}

std::string shown_slot_name(const library_file& lib, int slot)
{
    const bank::slot_place& place = lib.contents.slots[static_cast<size_t>(slot)];
    std::string name =
        bank::slot_name(the_template, bank::slot_values(the_template, lib.bytes.data(), place));
    // A name of blanks alone ends up empty, which may_replace takes as no name to show.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

int take_slot(const library_file& lib, int slot)
{
    const bank::slot_place& place = lib.contents.slots[static_cast<size_t>(slot)];
    // Starts from the current patch and works on this local value, so a slot that cannot be
    // extracted leaves the_template as it was.
    patch_value patch = current_patch(the_template);
    patch.image = bank::extract_slot(the_template, lib.bytes.data(), place);
    if (patch.image.empty()) {
        vPopMsg(-1, -1, "That slot cannot be taken out as a patch of this template.");
        return 0;
    }
    decode_patch(the_template, patch);
    set_current_patch(the_template, patch);
    copy_name(the_template.patch_file_name, lib.name);
    // Stored counting from 1, because 0 means the patch came from no slot: index 11 is kept, and
    // shown in the headline, as slot 12.
    the_template.patch_slot = static_cast<int16_t>(slot + 1);
    the_template.patch_loaded = 1;
    // The order matters: the literals clear the whole screen and the click zones, the fields then
    // paint over them, and the checksum message comes last so that the current field's message
    // does not replace it.
    kE_display_literals(&the_template);
    kE_display_fields(&the_template);
    if (const char* text = wrong_checksum_text(lib, place))
        kE_display_message(&the_template, text);
    return 1;
}

std::vector<uint8_t> packed_patch()
{
    // Brings the values on the screen into the patch first; the image read next would otherwise
    // lack the latest edits.
    kP_copy_screen_to_patch(&the_template);
    return current_patch(the_template).image;
}

int write_slot(library_file& lib, int slot, const std::vector<uint8_t>& single)
{
    const bank::slot_place place = lib.contents.slots[static_cast<size_t>(slot)];
    // The merge changes only the bytes in memory; the file is written afterwards, and not at all
    // when the merge fails.
    if (!bank::merge_slot(the_template, lib.bytes, place, slot, single)) {
        vPopMsg(-1, -1, "The patch is not the length of this template's patches.");
        return 0;
    }
    return kP_write_library(lib.name, lib.bytes);
}
