// The pieces of a bank's layout that the librarian's operations share: where a slot's bytes
// are, the layouts of the bank message and of a slot over the template's fields, and the slot
// number and checksum entries.
#pragma once

#include <cstdint>

#include "patch/patch_value.h"
#include "template/template_bank.h"
#include "template/template_struct.h"

namespace bank {

// True when slot k of the form lies wholly inside its bank message.
bool slot_fits(const bank_form& form, int k);
// The offset of slot k in its bank message.
int slot_offset(const bank_form& form, int k);

// The bank message's entries, and a slot's, over the template's fields.
patch_layout message_layout(const template_struct& tp, const bank_form& form);
patch_layout slot_layout(const template_struct& tp, const bank_form& form);
patch_layout entries_layout(const template_struct& tp, const bank_entries& entries);

// Writes slot number `slot` at every "SN" entry of the list that lies inside the `n` bytes.
void put_slot_number(const bank_entries& entries, uint8_t* msg, int n, int slot);
// The slot number that the list's first "SN" entry inside the `n` bytes holds: -1 when none
// stands there, or the number is below the first slot's.
int read_slot_number(const bank_entries& entries, const uint8_t* msg, int n);
// Puts every checksum of the layout right over the `n` bytes, in list order.
void put_checksums(const record_field_struct* entries, int count, uint8_t* msg, int n);

}  // namespace bank
