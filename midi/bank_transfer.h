// A whole bank between the program and the instrument: received with the template's bank
// request, or sent from a library file. Either runs on one opening of the card, whatever the
// number of messages, and leaves the card reset and the driver closed.
#pragma once

#include <cstdint>
#include <vector>

#include "midi/midi.h"
#include "template/template_struct.h"

// Progress of a bank transfer: `done` of `total` (slots when slot by slot, else bytes).
using kM_bank_progress_fn = void (*)(int done, int total);
void kM_set_bank_progress(kM_bank_progress_fn progress);

// The whole bank from the instrument: the bank request's prompts must be answered already
// (tp->bank->request entries hold the answers). One request and its bank message, or one
// request a slot with the card kept open between slots (the open, the settle wait and the
// reset paid once). The library's bytes (the bank message, or the run of singles each with
// its store message where the template has one) in `library`; 1 on success, 0 on failure
// with kM_last_failure() telling why (kM_cancelled for Esc / Ctrl-C through the cancel
// check), `library` then empty. A reply that is not the template's (its bank message, or for
// a slot its single) is kM_incomplete; a template without a bank request is kM_no_answer,
// the card untouched.
int kM_receive_bank(template_struct* tp, std::vector<uint8_t>& library);

// A library sent to the instrument: its bank messages, or slot by slot each single with its
// store message, paced at wire speed; 1 on success, 0 on failure (kM_last_failure()). The
// library's other messages (program changes, another instrument's data) are not sent; a
// single whose store message does not follow it gets the one for its place in the run. A
// library holding nothing of the template, or a message that MIDI cannot carry, is
// kM_uncarriable, nothing sent.
int kM_send_bank(template_struct* tp, const std::vector<uint8_t>& library);
