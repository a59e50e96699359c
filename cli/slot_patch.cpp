/*
 * Opens one patch out of a file that may hold several and later writes it back among its
 * neighbours. Opening either leaves the path to the session or extracts a slot, makes its image
 * the record's current patch and keeps the file's bytes and the slot's place in a SlotPatch.
 * Saving relies on that SlotPatch and on the same template still being in the session's record.
 */
#include "cli/slot_patch.h"

#include "bank/bank_slot.h"
#include "cli/bank_files.h"
#include "cli/exit_status.h"
#include "patch/patch.h"
#include "patch/patch_value.h"

namespace cli {

int open_slot_patch(Session& s, const std::string& path, const std::string& slot_word,
                    SlotPatch& opened)
{
    // Cleared first, so that after any return before the slot is taken, in_library is false and a
    // save goes through the session.
    opened = SlotPatch{};
    template_struct& t = s.record();
    // Standard input is read once, by the patch module, as a single patch.
    if (path == "-") {
        if (!slot_word.empty()) {
            complain("-: --slot needs a file, not standard input");
            return exit_status::usage;
        }
        return s.open_patch(path) ? -1 : exit_status::failed;
    }
    // A file that cannot be read whole is the patch module's to open and to tell about.
    std::vector<uint8_t> bytes;
    if (!read_library(path, bytes, true))
        return s.open_patch(path) ? -1 : exit_status::failed;
    const bank::bank_contents c = bank::read_bank(t, bytes.data(), bytes.size());
    const int slots = static_cast<int>(c.slots.size());
    if (slot_word.empty() && slots > 1) {
        complain(path + ": the file holds " + std::to_string(slots) +
                 " patches of the template; choose one with --slot N (1 to " +
                 std::to_string(slots) + "; kelvo bank list names them)");
        return exit_status::usage;
    }
    const bool beside_others = slots == 1 && !bank::holds_one_single_alone(c, bytes.size());
    if (slot_word.empty() && !beside_others)
        return s.open_patch(path) ? -1 : exit_status::failed;
    // An empty word gets this far only with exactly one slot, so index 0 exists.
    const int k = slot_word.empty() ? 0 : slot_index(slot_word, slots, path);
    if (k < 0)
        return exit_status::usage;
    patch_value patch{bank::extract_slot(t, bytes.data(), c.slots[static_cast<size_t>(k)]), {}};
    if (patch.image.empty()) {
        complain(path + ": slot " + std::to_string(k + 1) + " cannot be taken out");
        return exit_status::failed;
    }
    patch.values = current_patch(t).values;
    set_current_patch(t, patch);
    kP_copy_patch_to_screen(&t);
    t.patch_loaded = 1;
    headline_name(t.patch_file_name, path, t.default_extension);
    opened.in_library = true;
    // Moved only now, since extract_slot reads these bytes above.
    opened.library = std::move(bytes);
    opened.place = c.slots[static_cast<size_t>(k)];
    opened.index = k;
    return -1;
}

int open_slot_patch(Session& s, const Arguments& a, SlotPatch& opened)
{
    const auto slot = a.values.find("--slot");
    // at() throws if there is no second operand.
    return open_slot_patch(s, a.operands.at(1), slot != a.values.end() ? slot->second : "", opened);
}

bool save_slot_patch(Session& s, const std::string& target, const SlotPatch& opened)
{
    if (!opened.in_library)
        return s.save_patch(target);
    template_struct& t = s.record();
    // Has to come before the merge, which takes its image from the current patch.
    kP_copy_screen_to_patch(&t);
    // Merging into a copy leaves opened.library as it was read, even when the merge fails.
    std::vector<uint8_t> library = opened.library;
    if (!bank::merge_slot(t, library, opened.place, opened.index, current_patch(t).image)) {
        complain(target + ": the patch no longer fits its slot");
        return false;
    }
    return write_library(target, library);
}

}  // namespace cli
