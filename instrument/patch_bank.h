// The instrument's patches in a template's layout: the bank it answers requests from, and the
// check it makes of a patch the editor sends it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instrument/instrument_templates.h"

namespace instrument {

// The patch of the bank that `key` names, built with the editor's own codec from field values
// that follow from the template name and the key alone: every numeric field a value of its
// list or its range, every text field a name that carries the key ("VOICE 003 "). Bytes the
// layout does not cover are 0, and the constant and checksum bytes are the template's.
std::vector<uint8_t> generate_patch(const InstrumentTemplate& t, const BankKey& key);

enum class PatchFit { none, bad_checksum, good };

// Whether the `n` bytes at `msg` are a patch of the template: its length and every constant
// byte; then every checksum byte of the layout, summed over the message as it came.
PatchFit fit_patch(const template_struct& t, const uint8_t* msg, int n);

// Puts every checksum byte of the layout right over the `n` bytes at `buf`, in list order.
void write_checksums(const template_struct& t, uint8_t* buf, int n);

}  // namespace instrument
