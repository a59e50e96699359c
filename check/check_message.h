// What the patch image and the dump request share: both are System Exclusive messages whose
// checksums sum a range the same way, so an author meets the same findings in either.
#pragma once

#include <functional>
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

// The frame: a CO entry of 0xF0 at the first byte and one of 0xF7 at the last. `constant_of`
// gives the byte entry `w` writes when it is a CO entry, else -1; a finding about a byte no entry
// writes stands at `message_line`.
void check_frame_bytes(const char* message, int length, int message_line,
                       const std::vector<int>& writer, const std::vector<int>& entry_lines,
                       const std::function<int(int)>& constant_of, findings& out);

}  // namespace check
