// Recognising the editor's dump request for a template: the instrument decodes the prompted
// values from the message, writes the request those values make by the template's dump request
// entries, and answers only when that is the message it got, byte for byte.
#pragma once

#include <cstdint>
#include <vector>

#include "instrument/instrument_templates.h"
#include "template/template_struct.h"

namespace instrument {

// The entries the editor asks the user for: every entry that is neither "CO" nor "CS".
int prompted_entries(const template_struct& t);

// The prompted entries in list order, one for each value of a key.
std::vector<const dump_req_struct*> prompted_list(const template_struct& t);

// Writes the dump request for `key` (one value per prompted entry) over the `n` bytes at
// `buf`, entry by entry in list order, checksums summing the bytes as they stand at their turn.
// Entries reaching outside the buffer write nothing; bytes no entry covers keep their content.
// `adjusted`: the prompted values go through the adjustment code and operand that follow the
// prompt; without it they are written as they are.
void compose_dump_request(const template_struct& t, const BankKey& key, bool adjusted, uint8_t* buf,
                          int n);

// True when the `n` bytes at `msg` are a dump request of the template; `key` then holds the
// prompted values it asks for.
bool match_dump_request(const template_struct& t, const uint8_t* msg, int n, BankKey& key);

}  // namespace instrument
