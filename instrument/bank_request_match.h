// The instrument's side of a template's bank: recognising the bank request (one for the whole
// bank, or one a slot, a program change before it included), reading the slot number a single
// or a store message carries, and the keys under which the slots' patches are made. A slot's
// patch is made as the patch of the single's dump request that asks for that slot: the
// request's questions are answered as the bank request's questions of the same text were.
#pragma once

#include <cstdint>

#include "instrument/instrument_templates.h"
#include "template/template_bank.h"
#include "template/template_struct.h"

namespace instrument {

// The answers the bank request's prompted entries hold, in entry order.
BankKey bank_answers(const template_struct& t);

// True when the `n` bytes at `msg` are the template's bank request; its prompted entries then
// hold the answers it carries and `slot` is the slot it asks for (0 for the whole bank). On
// false the entries are as they were.
bool match_bank_request(template_struct& t, const uint8_t* msg, int n, int& slot);

// The key of the single's dump request for the answers of the bank request (see above).
BankKey single_key(const template_struct& t, const BankKey& answers);
// The key of slot `slot`: the single's key with the dump request's question for the slot
// number (the one at the offset where the single carries it) answered with it; where the
// request asks no such question, the slot follows the answers, so every slot's patch differs.
BankKey slot_key(const template_struct& t, const BankKey& answers, int slot);

// True when the template's single carries the number of its slot (a K4 single, a D-110 tone):
// its dump request then asks for a slot of the bank.
bool single_carries_slot(const template_struct& t);

}  // namespace instrument
