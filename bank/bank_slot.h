// A bank's slots as patches: a slot taken out as a single message of the template, a single
// put back into a slot with every other byte of the file kept, and a new bank of one patch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "patch/patch_value.h"
#include "template/template_struct.h"

namespace bank {

// The field values of the slot.
std::vector<field_value> slot_values(const template_struct& tp, const uint8_t* file,
                                     const slot_place& slot);

// The slot as the single message of the template, single_length bytes, its slot number (its
// place in its bank message; a single keeps its own) and checksums written: the patch that
// sending it would store in that slot.
std::vector<uint8_t> extract_slot(const template_struct& tp, const uint8_t* file,
                                  const slot_place& slot);

// Puts the single message `single` (single_length bytes) into the slot of the file, whose bytes
// `file` holds: the slot's bytes and the checksums that cover them change, nothing else. The
// slot number is the slot's: its place in its bank message, or for a single the number the one
// replaced carries, else `number`. False when the single is not the template's length.
bool merge_slot(const template_struct& tp, std::vector<uint8_t>& file, const slot_place& slot,
                int number, const std::vector<uint8_t>& single);

// A bank whose every slot holds the single `single`, laid out as the template's first bank
// form: one bank message, or a run of singles (each with its store message).
std::vector<uint8_t> create_bank(const template_struct& tp, const std::vector<uint8_t>& single);

// The store message that follows the single `single` in a run of singles to put it into slot
// `slot` (the DW-8000's write request): the store entries with that slot number. Empty when
// the template has none.
std::vector<uint8_t> store_message(const template_struct& tp, const std::vector<uint8_t>& single,
                                   int slot);

// The slot count of the template's first bank form.
int bank_slots(const template_struct& tp);

// The field that names a patch: the first text field of the template; 0 for none.
int name_field(const template_struct& tp);
// The slot's name, its trailing blanks kept; empty when the template has no name field.
std::string slot_name(const template_struct& tp, const std::vector<field_value>& values);

}  // namespace bank
