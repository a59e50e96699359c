// What a number field's values become in the patch: each value of its range and its list is
// written through the field's layout entries and read back as the codec does, so a range wider
// than the bits its entries hold is told before `set` stores a cut value. And names of a list
// that read as another of its values: a typed number is always taken as a number.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check/check_findings.h"
#include "patch/entry_bytes.h"
#include "patch/entry_kind.h"
#include "patch/sysex_arith.h"

namespace check {

namespace {

bool has_range(const screen_field_struct& f) { return f.fmn != 0 || f.fmx != 0; }

// The layout entries that carry field `x`'s number, in list order, inside an `n`-byte image.
std::vector<int> number_entries(const template_struct& t, const item_lines& lines, int x, int n)
{
    std::vector<int> entries;
    for (int r = 1; r <= t.rcnt; r++) {
        const record_field_struct& e = t.rsa[r];
        const entry_kind k = kind_of(e);
        if (is_number(k) && field_number(e) == x && item_lines::of(lines.record, r) != 0 &&
            inside(e.ro, number_width(k), n))
            entries.push_back(r);
    }
    return entries;
}

// The kept value of `value` as the field's last entry adjusts it, and what reading the entries
// back gives before the adjustment is undone: the store and the load of the codec, on a patch
// of nothing but this field.
struct kept {
    int16_t written;
    int16_t read;
};

kept write_and_read(const template_struct& t, const std::vector<int>& entries, int n, int16_t value)
{
    std::vector<uint8_t> image(static_cast<size_t>(n), 0);
    kept k{0, 0};
    for (int r : entries) {
        const record_field_struct& e = t.rsa[r];
        k.written = sysex::adjust_value(value, adjustment_code(e), adjustment_operand(e));
        put_layout_number(image.data(), n, e, kind_of(e), k.written);
    }
    int16_t gathered = 0;
    for (int r : entries) {
        const record_field_struct& e = t.rsa[r];
        int16_t part = get_layout_number(image.data(), e, kind_of(e));
        if (holds_bit_field(e, kind_of(e))) {
            part = static_cast<int16_t>(part | gathered);
            gathered = part;
        }
        k.read = part;
    }
    return k;
}

int bits_held(const template_struct& t, const std::vector<int>& entries)
{
    int bits = 0;
    for (int r : entries) {
        const record_field_struct& e = t.rsa[r];
        const entry_kind k = kind_of(e);
        if (holds_bit_field(e, k))
            bits += __builtin_popcount(static_cast<unsigned>(bit_field(e)) & 0xFF);
        else
            bits = std::max(bits, number_width(k) == 1 ? 8 : 14);
    }
    return bits;
}

std::string entry_lines_text(const std::vector<int>& entries, const item_lines& lines)
{
    std::string text = entries.size() == 1 ? "the entry at line " : "the entries at lines ";
    for (size_t i = 0; i < entries.size(); i++) {
        if (i > 0)
            text += i + 1 == entries.size() ? " and " : ", ";
        text += std::to_string(item_lines::of(lines.record, entries[i]));
    }
    return text;
}

// The values a field can be given, each with the line that gives it.
struct given {
    int16_t value;
    int line;
    const char* what;
};

std::vector<given> values_given(const template_struct& t, const item_lines& lines, int x)
{
    const screen_field_struct& f = t.fsa[x];
    std::vector<given> values;
    if (has_range(f)) {
        const int line = item_lines::of(lines.range, x) != 0 ? item_lines::of(lines.range, x)
                                                             : item_lines::of(lines.field, x);
        values.push_back({f.fmn, line, "range"});
        values.push_back({f.fmx, line, "range"});
    }
    const int list_line = item_lines::of(lines.valid, x);
    for (int i = 0; f.fv != nullptr && list_line != 0 && i < f.fv->vn; i++)
        values.push_back({f.fv->vv[i], list_line, "list"});
    return values;
}

bool number_shaped(const char* name)
{
    const char* p = name[0] == '-' ? name + 1 : name;
    if (*p == '\0')
        return false;
    for (; *p != '\0'; p++)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

}  // namespace

void check_field_bits(const template_struct& t, const item_lines& lines, findings& out)
{
    const int n = t.patch_lng;
    for (int x = 1; n > 0 && x <= t.fcnt; x++) {
        const screen_field_struct& f = t.fsa[x];
        if (item_lines::of(lines.field, x) == 0 || f.ft == 'A')
            continue;
        const std::vector<int> entries = number_entries(t, lines, x, n);
        if (entries.empty())
            continue;
        for (const given& g : values_given(t, lines, x)) {
            const kept k = write_and_read(t, entries, n, g.value);
            if (k.read == k.written)
                continue;
            const int bits = bits_held(t, entries);
            out.error(g.line,
                      say("field %d's %s value %d is kept as %d, which %s (%d %s) "
                          "cannot hold: it reads back as %d",
                          x, g.what, g.value, k.written, entry_lines_text(entries, lines).c_str(),
                          bits, bits == 1 ? "bit" : "bits", k.read));
            break;  // one value tells it; the others of the field are cut the same way
        }
    }
}

void check_numeric_names(const template_struct& t, const item_lines& lines, findings& out)
{
    for (int x = 1; x <= t.fcnt; x++) {
        const screen_field_struct& f = t.fsa[x];
        const int line = item_lines::of(lines.valid, x);
        if (line == 0 || f.fvf != 0 || f.fv == nullptr)
            continue;
        const valid_struct& list = *f.fv;
        for (int i = 0; i < list.vn; i++) {
            if (!number_shaped(list.vt[i]))
                continue;
            const long number = std::strtol(list.vt[i], nullptr, 10);
            if (number == list.vv[i])
                continue;
            for (int j = 0; j < list.vn; j++)
                if (list.vv[j] == number) {
                    out.warning(line,
                                say("the name \"%s\" of the value %d reads as a number: "
                                    "typed, or given to set, %s is the value %d (\"%s\")",
                                    list.vt[i], list.vv[i], list.vt[i], list.vv[j], list.vt[j]));
                    break;
                }
        }
    }
}

}  // namespace check
