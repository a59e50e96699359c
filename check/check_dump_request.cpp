// The dump request: every byte of the message written once by an entry, the System Exclusive
// frame, the checksums, and the prompts the user is asked. A request the instrument cannot
// understand, or a question that goes nowhere, is an error.
#include <string>
#include <vector>

#include "check/check_findings.h"
#include "check/check_message.h"
#include "check/check_request_kind.h"
#include "patch/entry_kind.h"

namespace check {

namespace {

// The line findings about the whole request stand at: its length, else its section.
int request_line(const item_lines& lines)
{
    if (lines.dump_request_length != 0)
        return lines.dump_request_length;
    return lines.section[6] != 0 ? lines.section[6] : 1;
}

bool blank_line(const item_lines& lines, int d)
{
    // An entry without a kept line is not treated as blank. Only an empty line or a bare newline
    // counts; one holding spaces goes on to the ordinary type checks.
    if (static_cast<size_t>(d) >= lines.dump_request_text.size())
        return false;
    const std::string& text = lines.dump_request_text[static_cast<size_t>(d)];
    return text.empty() || text == "\n";
}

// The bytes an entry writes; 0 for a prompted entry that writes none, after telling why.
int entry_bytes(const dump_req_struct& e, int line, findings& out)
{
    // Constants and checksums ask the user nothing, so they leave before the prompt is looked at.
    if (code_is(e.dt, "CO") || code_is(e.dt, "CS"))
        return 1;
    // A null dp is let through and only an empty text is told; the entry still counts its bytes
    // afterwards.
    if (e.dp != nullptr && e.dp[0] == '\0')
        out.error(line, "the prompt has no text: the user is asked an untitled question");
    if (code_is(e.dt, "HX") || code_is(e.dt, "HR")) {
        if (e.dl == 1 || e.dl == 2)
            return e.dl;
        out.error(line, say("an %.2s entry is 1 or 2 bytes long, not %d: the answer is asked "
                            "for and written nowhere",
                            e.dt, e.dl));
        return 0;
    }
    out.error(line, say("type '%.2s' is none of CO, CS, HX and HR: the answer is asked for and "
                        "written nowhere",
                        e.dt));
    return 0;
}

// Bytes no entry writes go out as whatever the buffer held, in runs.
void check_unwritten(const template_struct& t, const item_lines& lines,
                     const std::vector<int>& writer, findings& out)
{
    const int n = t.dump_req_lng;
    for (int off = 0; off < n; off++) {
        if (writer[static_cast<size_t>(off)] != 0)
            continue;
        int end = off;
        while (end + 1 < n && writer[static_cast<size_t>(end + 1)] == 0)
            end++;
        if (end == off)
            out.error(request_line(lines),
                      say("byte %d of the request is written by no entry", off));
        else
            out.error(request_line(lines), say("bytes %d..%d of the request are written by no "
                                               "entry",
                                               off, end));
        // Resumes after the run just told: with bytes 3, 4 and 5 unwritten, off becomes 5 and the
        // loop goes on at 6.
        off = end;
    }
}

}  // namespace

// Works in passes over `writer`, which must be filled from the whole entry list before the
// checksums, the gaps and the frame are judged from it. Without a length there are no bytes to
// map, so the checks stop early.
void check_dump_request(const template_struct& t, const item_lines& lines, findings& out)
{
    const int n = t.dump_req_lng;
    if (n <= 0) {
        if (t.dcnt > 0)
            out.error(request_line(lines),
                      "the request has no @LENGTH: it has no bytes, and "
                      "its entries are never sent");
        return;
    }
    // Holds the number of the entry that wrote each byte last. Entries count from 1, which leaves
    // 0 free for a byte no entry wrote.
    std::vector<int> writer(static_cast<size_t>(n), 0);
    for (int d = 1; d <= t.dcnt; d++) {
        const dump_req_struct& e = t.dsa[d];
        const int line = item_lines::of(lines.dump_request, d);
        if (blank_line(lines, d)) {
            out.error(line,
                      "blank line: the loader makes it an entry that asks the user an "
                      "untitled question");
            continue;
        }
        const int bytes = entry_bytes(e, line, out);
        if (bytes == 0)
            continue;
        if (e.dof < 0 || e.dof + bytes > n) {
            out.error(line, say("bytes %d..%d lie outside the %d-byte request: the entry is "
                                "skipped",
                                e.dof, e.dof + bytes - 1, n));
            continue;
        }
        // One overlap is enough for an entry, so a two-byte entry over another raises one error,
        // not two. The later entry then takes over both bytes, and a third one on them is told
        // against it.
        bool told = false;
        for (int off = e.dof; off < e.dof + bytes; off++) {
            int& w = writer[static_cast<size_t>(off)];
            if (w != 0 && !told) {
                out.error(line, say("byte %d is also written by the entry at line %d", off,
                                    item_lines::of(lines.dump_request, w)));
                told = true;
            }
            w = d;
        }
    }
    // A second pass, because a checksum may sum bytes whose entries come after it in the list.
    for (int d = 1; d <= t.dcnt; d++)
        if (code_is(t.dsa[d].dt, "CS") && !blank_line(lines, d)) {
            const dump_req_struct& e = t.dsa[d];
            check_checksum_range({d, e.dof, checksum_first(e), checksum_last(e), t.dump_req_lng,
                                  "request"},
                                 writer, lines.dump_request, out);
        }
    check_unwritten(t, lines, writer, out);
    check_answer_fields(t, lines, out);
    // The mask keeps a constant within 0 to 255, so -1 can stand for a byte whose value is not
    // fixed.
    auto constant_of = [&t](int w) {
        const dump_req_struct& e = t.dsa[w];
        return kind_of(e) == entry_kind::constant ? constant_byte(e) & 0xFF : -1;
    };
    // The frame bytes are checked only when told_channel_message() returns false.
    if (!told_channel_message(t, lines, writer, request_line(lines), out))
        check_frame_bytes("request", n, request_line(lines), writer, lines.dump_request,
                          constant_of, out);
}

}  // namespace check
