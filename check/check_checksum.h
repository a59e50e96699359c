// A checksum byte over a range of its message: the patch image and the dump request sum theirs
// the same way, so an author meets the same findings in either.
#pragma once

#include <vector>

#include "check/check_findings.h"

namespace check {

struct checksum_place {
    int entry;            // the checksum's entry, its index in its array
    int own;              // the byte it writes
    int first, last;      // the range it sums, inclusive
    int length;           // the message's length
    const char* message;  // "image" or "request", as findings name it
};

// `writer` holds, for each byte of the message, the entry whose byte stands there (0 for none);
// `entry_lines` the line each entry was read from.
void check_checksum_range(const checksum_place& c, const std::vector<int>& writer,
                          const std::vector<int>& entry_lines, findings& out);

}  // namespace check
