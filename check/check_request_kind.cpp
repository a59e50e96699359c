/*
 * Examines a dump request that is a plain channel message, and the fields that carry prompted
 * answers back in the reply. For the first, the entry at byte 0 is evaluated to a status byte,
 * whose high nibble picks the message kind and its proper length; the result is true once a
 * finding has been made. The second check is independent of it and matches prompts against the
 * layout entries.
 */
#include "check/check_request_kind.h"

#include <string>

#include "patch/entry_kind.h"
#include "patch/sysex_arith.h"

namespace check {

namespace {

struct channel_message {
    const char* name;
    // The status byte is not counted, so the whole message is one byte longer.
    int data_bytes;
};

// By the status byte's high nibble, 0x8 to 0xE.
const channel_message messages[] = {
    {"a Note Off", 2},       {"a Note On", 2},        {"a Poly Pressure", 2},
    {"a Control Change", 2}, {"a Program Change", 1}, {"a Channel Pressure", 1},
    {"a Pitch Bend", 2},
};

// The byte entry `w` writes, for a prompted entry with the answer 1 (the first channel or
// patch); -1 for a checksum, which follows from the others.
int byte_of(const dump_req_struct& e)
{
    // Results are masked to 0..255, so -1 cannot be mistaken for a byte. A prompted byte goes
    // through its adjustment with the value 1, which makes the status byte depend on the entry's
    // code and operand.
    const entry_kind k = kind_of(e);
    if (k == entry_kind::constant)
        return constant_byte(e) & 0xFF;
    if (k == entry_kind::byte)
        return sysex::adjust_value(1, adjustment_code(e), adjustment_operand(e)) & 0xFF;
    return -1;
}

// What the byte at one offset is, as the warning names it.
std::string byte_said(const dump_req_struct& e)
{
    if (kind_of(e) == entry_kind::constant)
        return say("0x%02X", constant_byte(e) & 0xFF);
    if (kind_of(e) == entry_kind::checksum)
        return "a checksum";
    return say("the answer to \"%s\"", e.dp != nullptr ? e.dp : "");
}

}  // namespace

bool told_channel_message(const template_struct& t, const item_lines& lines,
                          const std::vector<int>& writer, int request_line, findings& out)
{
    const int n = t.dump_req_lng;
    // The length and the map are tested before writer[0] is read; a first byte that no entry
    // writes has no kind to tell.
    if (n <= 0 || writer.empty() || writer[0] == 0)
        return false;
    const dump_req_struct& first = t.dsa[writer[0]];
    const int status = byte_of(first);
    // This drops the -1 of a checksum, plain data bytes, and 0xF0 and above, which are not channel
    // messages.
    if (status < 0x80 || status > 0xEF)
        return false;
    // A status of 0xC3 gives 12 - 8 = 4, a Program Change with one data byte; its low nibble 3 is
    // told as channel 4.
    const channel_message& m = messages[(status >> 4) - 8];
    const int line = item_lines::of(lines.dump_request, writer[0]);
    const bool asked = kind_of(first) != entry_kind::constant;
    std::string sent = byte_said(first);
    // Bytes that no entry writes are left out of this list, though they count in the length.
    for (int off = 1; off < n; off++)
        if (writer[static_cast<size_t>(off)] != 0)
            sent += ", " + byte_said(t.dsa[writer[static_cast<size_t>(off)]]);
    // A Program Change in a 3-byte request has 2 bytes after its status where 1 belongs, which is
    // an error.
    if (n - 1 != m.data_bytes) {
        out.error(request_line, say("the request is %s (its first byte %s), which has %d data "
                                    "%s, and it is %d bytes long",
                                    m.name, asked ? "is asked for" : "says so", m.data_bytes,
                                    m.data_bytes == 1 ? "byte" : "bytes", n));
        return true;
    }
    if (asked)
        out.warning(line, say("the request is no System Exclusive message: for the answer 1 "
                              "it sends %s on channel %d (%s), and then waits for the patch",
                              m.name, (status & 0x0F) + 1, sent.c_str()));
    else
        out.warning(line, say("the request is no System Exclusive message: it sends %s on "
                              "channel %d (%s), and then waits for the patch",
                              m.name, (status & 0x0F) + 1, sent.c_str()));
    return true;
}

void check_answer_fields(const template_struct& t, const item_lines& lines, findings& out)
{
    for (int d = 1; d <= t.dcnt; d++) {
        const dump_req_struct& e = t.dsa[d];
        const int f = answer_field(e);
        const int line = item_lines::of(lines.dump_request, d);
        // An answer field of 0 means that the prompt names none.
        if (!is_prompted(e) || f == 0 || line == 0)
            continue;
        if (f < 1 || f > t.fcnt || item_lines::of(lines.field, f) == 0) {
            out.error(line, say("the prompt names field %d to carry its answer in the reply, "
                                "and there is no such field",
                                f));
            continue;
        }
        bool carried = false;
        // Only entries that move a number count; a text entry for the same field does not carry
        // the answer.
        for (int r = 1; r <= t.rcnt; r++)
            carried = carried || (is_number(kind_of(t.rsa[r])) && field_number(t.rsa[r]) == f);
        if (!carried)
            out.error(line, say("the prompt names field %d to carry its answer in the reply, "
                                "and no layout entry carries field %d's number",
                                f, f));
    }
}

}  // namespace check
