// Asking the instrument for its bank: one bank request answered by the bank message, or, where
// the request holds a slot number, one request a slot, each answered by a single.
#pragma once

#include <cstdint>
#include <vector>

#include "template/template_struct.h"

namespace bank {

// True when the template has a bank request.
bool has_bank_request(const template_struct& tp);
// True when the bank request asks for one slot (it holds a slot number entry).
bool request_per_slot(const template_struct& tp);
// How many requests a whole bank takes, and how long each reply is.
int request_count(const template_struct& tp);
int reply_length(const template_struct& tp);

// The bank request for slot `slot` (0 for a request of the whole bank), with the answers its
// prompted entries hold, checksums last as they stand in the list.
std::vector<uint8_t> compose_bank_request(const template_struct& tp, int slot);

}  // namespace bank
