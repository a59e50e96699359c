// The patch image: what every layout entry writes, whether it stays inside the image and
// clear of the others, the checksums, the lengths and the System Exclusive frame. What makes
// the codec skip an entry or write a wrong byte is an error.
#include <array>
#include <cstring>
#include <vector>

#include "check/check_findings.h"
#include "check/check_message.h"
#include "patch/entry_kind.h"
#include "patch/sysex_arith.h"

namespace check {

namespace {

bool number_code(const record_field_struct& e)
{
    return code_is(e.rt, "HX") || code_is(e.rt, "HR") || code_is(e.rt, "NR");
}

const screen_field_struct* field_of(const template_struct& t, int number)
{
    if (t.fsa == nullptr || number < 1 || number > t.fcnt)
        return nullptr;
    return &t.fsa[number];
}

// The bytes an entry writes, or -1 when it writes none because of what it is.
int entry_bytes(const template_struct& t, const record_field_struct& e)
{
    const entry_kind k = kind_of(e);
    if (k == entry_kind::none)
        return -1;
    if (!is_text(k))
        return covered_width(k, 0);
    const screen_field_struct* f = field_of(t, e.rd1);
    if (f == nullptr)
        return -1;
    return covered_width(k, f->fl);
}

// The line findings about the whole image stand at: its length, else its section.
int image_line(const item_lines& lines)
{
    if (lines.record_length != 0)
        return lines.record_length;
    if (lines.section[5] != 0)
        return lines.section[5];
    return lines.file != 0 ? lines.file : 1;
}

// What an entry is for the codec, or why it is nothing; an empty text for a sound entry.
std::string entry_fault(const template_struct& t, const record_field_struct& e)
{
    if (!is_field_code(e.rt) && !code_is(e.rt, "CO") && !code_is(e.rt, "CS") &&
        !code_is(e.rt, "CN"))
        return say(
            "type '%.2s' is none of A1, A2, AN, HX, HR, NR, CO, CS and CN: the entry "
            "does nothing",
            e.rt);
    if (code_is(e.rt, "NR") && kind_of(e) == entry_kind::none)
        return say("an NR entry is one data byte (length 1), not %d: the entry does nothing", e.rl);
    if (number_code(e) && kind_of(e) == entry_kind::none)
        return say("an %.2s entry is 1 or 2 bytes long, not %d: the entry does nothing", e.rt,
                   e.rl);
    if (!is_field_code(e.rt))
        return "";
    const screen_field_struct* f = field_of(t, e.rd1);
    if (f == nullptr)
        return say("field %d does not exist: the entry does nothing", e.rd1);
    return "";
}

void check_value_entry(const template_struct& t, const record_field_struct& e, int line,
                       findings& out)
{
    const screen_field_struct& f = *field_of(t, e.rd1);
    if (f.fr == 0 && f.ft == 0) {
        out.error(line, say("field %d is not defined by any field line: its value cannot be "
                            "seen or changed",
                            e.rd1));
        return;
    }
    const bool text_entry = e.rt[0] == 'A';
    if (text_entry && f.ft != 'A')
        out.warning(line, say("an %.2s entry moves the text of a text field, and field %d is "
                              "of type %c",
                              e.rt, e.rd1, f.ft));
    if (!text_entry && f.ft == 'A')
        out.warning(line,
                    say("an %.2s entry moves a number, and field %d is a text field", e.rt, e.rd1));
    if (text_entry && f.fl == 0)
        out.warning(line, say("field %d has no length: the entry writes no byte", e.rd1));
}

// The bits of its `index`-th byte that an entry writes: a number of one data byte may keep its
// parameter in a bit field of a byte (or a nibble pair) it shares with others, every other
// entry writes whole bytes.
unsigned bits_written(const record_field_struct& e, int index)
{
    const entry_kind k = kind_of(e);
    if (!is_data_byte(k) || !sysex::is_bit_field(e.rd4))
        return 0xFF;
    const unsigned mask = static_cast<unsigned>(e.rd4) & 0xFF;
    if (k == entry_kind::byte)
        return mask;
    return index == 0 ? mask & 0x0F : mask >> 4;
}

struct image_map {
    std::vector<int> writer;                 // the entry whose byte stands, 0 for none
    std::vector<std::array<int, 8>> bit_of;  // the entry that writes each bit, 0 for none
};

void check_lengths(const template_struct& t, const item_lines& lines, findings& out)
{
    if (lines.file == 0 && t.patch_lng > 0)
        out.warning(image_line(lines),
                    "no .FILE line: patch files keep the extension of the "
                    "template loaded before");
    if (lines.file == 0 || lines.record_length == 0 ||
        lines.file_length == lines.record_length_value)
        return;
    const int later = lines.file > lines.record_length ? lines.file : lines.record_length;
    out.error(later, say(".FILE (line %d) gives %d bytes and @LENGTH (line %d) %d: the patch "
                         "is read and written as %d bytes",
                         lines.file, lines.file_length, lines.record_length,
                         lines.record_length_value, t.patch_lng));
}

void check_fields_have_entries(const template_struct& t, const item_lines& lines, findings& out)
{
    std::vector<bool> fed(static_cast<size_t>(t.fcnt) + 1, false);
    for (int r = 1; r <= t.rcnt; r++)
        if (is_field_code(t.rsa[r].rt) && t.rsa[r].rd1 >= 1 && t.rsa[r].rd1 <= t.fcnt)
            fed[static_cast<size_t>(t.rsa[r].rd1)] = true;
    for (int x = 1; x <= t.fcnt; x++)
        if (t.fsa[x].fr != 0 && !fed[static_cast<size_t>(x)])
            out.warning(item_lines::of(lines.field, x),
                        say("field %d has no layout entry: its value is neither read from "
                            "nor written to the patch",
                            x));
}

// A nibble checksum sums pairs from its first offset on: a range of an odd number of bytes
// leaves its last byte out.
void check_nibble_range(const record_field_struct& e, int line, findings& out)
{
    const int first = checksum_first(e), last = checksum_last(e);
    if (kind_of(e) == entry_kind::checksum_nibbles && first <= last && (last - first) % 2 == 0)
        out.warning(line, say("the nibble checksum range %d..%d holds an odd number of bytes: "
                              "byte %d is no pair's and is not summed",
                              first, last, last));
}

}  // namespace

void check_image(const template_struct& t, const item_lines& lines, findings& out)
{
    check_lengths(t, lines, out);
    check_fields_have_entries(t, lines, out);
    const int n = t.patch_lng;
    if (n <= 0) {
        out.error(image_line(lines),
                  "the patch has no length: give it in .FILE and with "
                  "@LENGTH in .RECORD");
        return;
    }
    image_map map;
    map.writer.assign(static_cast<size_t>(n), 0);
    map.bit_of.assign(static_cast<size_t>(n), std::array<int, 8>{});
    for (int r = 1; r <= t.rcnt; r++) {
        const record_field_struct& e = t.rsa[r];
        const int line = item_lines::of(lines.record, r);
        if (line == 0)
            continue;  // an ignored line, told where it was read
        const std::string fault = entry_fault(t, e);
        if (!fault.empty()) {
            out.error(line, fault);
            continue;
        }
        if (is_field_code(e.rt))
            check_value_entry(t, e, line, out);
        const int bytes = entry_bytes(t, e);
        if (e.ro + bytes > n) {
            out.error(line, say("bytes %d..%d lie outside the %d-byte image: the entry is "
                                "skipped",
                                e.ro, e.ro + bytes - 1, n));
            continue;
        }
        bool told = false;
        for (int off = e.ro; off < e.ro + bytes; off++) {
            const unsigned bits = bits_written(e, off - e.ro);
            std::array<int, 8>& bit_of = map.bit_of[static_cast<size_t>(off)];
            for (int b = 0; b < 8; b++) {
                if ((bits & (1u << b)) == 0)
                    continue;
                if (bit_of[static_cast<size_t>(b)] != 0 && !told) {
                    out.error(line,
                              say("byte %d is also written by the entry at line %d", off,
                                  item_lines::of(lines.record, bit_of[static_cast<size_t>(b)])));
                    told = true;
                }
                bit_of[static_cast<size_t>(b)] = r;
            }
            map.writer[static_cast<size_t>(off)] = r;
        }
    }
    for (int r = 1; r <= t.rcnt; r++)
        if (is_checksum(kind_of(t.rsa[r])) && item_lines::of(lines.record, r) != 0) {
            const record_field_struct& e = t.rsa[r];
            check_nibble_range(e, item_lines::of(lines.record, r), out);
            check_checksum_range({r, e.ro, checksum_first(e), checksum_last(e), t.patch_lng,
                                  "image"},
                                 map.writer, lines.record, out);
        }
    auto constant_of = [&t](int w) {
        const record_field_struct& e = t.rsa[w];
        return kind_of(e) == entry_kind::constant ? constant_byte(e) & 0xFF : -1;
    };
    check_frame_bytes("image", n, image_line(lines), map.writer, lines.record, constant_of, out);
}

}  // namespace check
