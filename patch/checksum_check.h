// The checksum bytes of a patch as it came, from a file or from the instrument, checked the way
// the instrument checks a patch it receives: each checksum entry's byte against what the entry
// makes of the bytes it sums, as they stand. A wrong one is told and the patch taken all the
// same; the next pack writes the right byte.
#pragma once

#include <cstdint>

#include "patch/patch_value.h"

// The number of the layout's checksum entries whose byte in the `n` bytes at `image` is not
// the one their range gives: 0 when every one is right or there is none. An entry whose byte
// or range lies outside the bytes there are is not counted: a short patch cannot be judged.
int wrong_checksums(const patch_layout& layout, const uint8_t* image, int n);
