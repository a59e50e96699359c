// The patch that show and set work on, where PATCH holds more than one patch of the template:
// the slot --slot names taken out of it, and put back into that slot when set saves. A file
// of one patch is opened and saved as the patch module does it, unless other messages stand
// beside that patch, which a save then keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "cli/arguments.h"
#include "cli/session.h"

namespace cli {

struct SlotPatch {
    bool in_library = false;  // the patch is a slot of `library`
    std::vector<uint8_t> library;
    bank::slot_place place{};
    int index = 0;
};

// Opens PATCH into the session's record: slot `slot_word` (from 1; empty for none) of it.
// Returns the exit status of a failure, or -1 when the patch is open.
int open_slot_patch(Session& s, const std::string& path, const std::string& slot_word,
                    SlotPatch& opened);
// The same for a subcommand's PATCH (its second operand) and its --slot.
int open_slot_patch(Session& s, const Arguments& a, SlotPatch& opened);
// Saves the record's patch to `target`: back into its slot of the library where it came from
// one, else as the patch module saves it.
bool save_slot_patch(Session& s, const std::string& target, const SlotPatch& opened);

}  // namespace cli
