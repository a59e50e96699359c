// A library file (or any file of MIDI messages) read as the slots of a template's bank: every
// bank message of the template unpacked into its slots, every single of the template a slot,
// in file order; every other message passed over and counted. A message is the template's
// when its length and every constant byte match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "template/template_struct.h"

namespace bank {

// Where one slot's patch stands in the file.
struct slot_place {
    size_t message;  // offset of the message that holds it
    size_t length;   // of that message
    int form;        // the bank form of that message; -1 when it is a single
    int index;       // the slot within the bank message (0 for a single)
};

struct bank_contents {
    std::vector<slot_place> slots;
    int skipped = 0;  // messages that are neither a bank message nor a single of the template
};

// True when the template describes a bank.
bool has_bank(const template_struct& tp);

// The length of the template's single message, as its file gives it: a short reply leaves
// the editor's patch_lng below it for the patch on the screen, and a bank's singles keep it.
int single_length(const template_struct& tp);

// The file's slots.
bank_contents read_bank(const template_struct& tp, const uint8_t* bytes, size_t n);

// True when a file of `size` bytes read as `c` is one single of the template and nothing else:
// a patch file as it always was, opened and saved whole.
inline bool holds_one_single_alone(const bank_contents& c, size_t size)
{
    return c.slots.size() == 1 && c.slots[0].form < 0 && c.slots[0].message == 0 &&
           c.slots[0].length == size;
}

// True when the `n` bytes are one single message of the template.
bool is_single(const template_struct& tp, const uint8_t* msg, size_t n);

// True when the `n` bytes are the template's store message (any slot number).
bool is_store(const template_struct& tp, const uint8_t* msg, size_t n);

}  // namespace bank
