// Which request a patch answers, read from the patch's own bytes. An instrument's dump names
// its patch the way the request asked for it: the device, channel, memory and number stand at
// the offsets where the request's prompted entries write them, so the instrument files a patch
// it is sent where the request for that patch will look, whether or not anything was asked.
#pragma once

#include <cstdint>
#include <set>

#include "instrument/instrument_templates.h"
#include "template/template_struct.h"

namespace instrument {

// The image offsets the layout writes: numbers, names, constants and checksums.
std::set<int> covered_offsets(const template_struct& t);

// The key (one value per prompted request entry) of the request that the `n`-byte patch at
// `msg` answers. For each prompted entry, by what stands at its offset in the patch:
//  - an entry that names the field carrying its answer: that field's value, as the codec reads
//    it (the Matrix-1000's patch number, asked at byte 5 of the request, stands at byte 4);
//  - a number of the layout: the answer is that field's value, read as the codec reads it
//    (the DX7's channel, stored as channel - 1, comes out as the channel the request asks for);
//  - bytes that no layout entry writes: they are the request's own, and the answer is read
//    back through the request entry's adjustment (the D-110's tone address, 2 x the tone);
//  - anything else (a name, a constant, nothing inside the patch): the patch does not say, and
//    the answer is the one `fallback` holds for that entry, or 0.
BankKey patch_key(const template_struct& t, const uint8_t* msg, int n, const BankKey& fallback);

}  // namespace instrument
