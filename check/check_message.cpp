/*
 * Tests a finished message for checksums that sum the wrong bytes and for a wrong first or last
 * byte. Both functions look up in `writer` which entry's byte stands at an offset, and turn that
 * entry into its source line. They index it directly, so it must be filled for all entries
 * beforehand and hold `length` elements, with a length of at least 1.
 */
#include "check/check_message.h"

namespace check {

void check_checksum_range(const checksum_place& c, const std::vector<int>& writer,
                          const std::vector<int>& entry_lines, findings& out)
{
    const int line = item_lines::of(entry_lines, c.entry);
    const int first = c.first, last = c.last, n = c.length;
    if (first > last) {
        out.warning(line, say("the checksum range %d..%d is empty: the byte is its constant "
                              "alone",
                              first, last));
        return;
    }
    // Leaving here is what keeps the loop below inside `writer`.
    if (first < 0 || last >= n) {
        out.error(line, say("the checksum range %d..%d lies outside the %d-byte %s: the "
                            "checksum is not written",
                            first, last, n, c.message));
        return;
    }
    // The frame's status bytes are no data: 0xF0 would count as -16.
    if (first == 0 || last == n - 1)
        out.warning(line, say("the checksum range %d..%d holds the %s's %s byte", first, last,
                              c.message, first == 0 ? "first" : "last"));
    if (c.own >= first && c.own <= last)
        out.error(line, say("the checksum range %d..%d holds the checksum's own byte %d", first,
                            last, c.own));
    for (int off = first; off <= last; off++) {
        const int w = writer[static_cast<size_t>(off)];
        // Entries write in the order of their numbers. If entry 4 sums bytes 5..8 and entry 6
        // writes byte 7, the sum was taken too early. The checksum's own byte is not greater, so
        // it is not told twice.
        if (w > c.entry) {
            out.error(line, say("the entry at line %d writes byte %d of the checksum range "
                                "after the checksum is summed: list the checksum after it",
                                item_lines::of(entry_lines, w), off));
            return;
        }
    }
}

void check_frame_bytes(const char* message, int length, int message_line,
                       const std::vector<int>& writer, const std::vector<int>& entry_lines,
                       const std::function<int(int)>& constant_of, findings& out)
{
    struct end {
        int offset;
        int byte;
        const char* what;
    };
    const end ends[] = {{0, 0xF0, "start with"}, {length - 1, 0xF7, "end with"}};
    for (const end& x : ends) {
        // An entry of 0 is no entry, so constant_of is not asked about it.
        const int w = writer[static_cast<size_t>(x.offset)];
        if (w > 0 && constant_of(w) == x.byte)
            continue;
        const int line = w > 0 ? item_lines::of(entry_lines, w) : message_line;
        out.error(line, say("the %s does not %s 0x%02X: byte %d needs a CO entry of %d", message,
                            x.what, x.byte, x.offset, x.byte));
    }
}

}  // namespace check
