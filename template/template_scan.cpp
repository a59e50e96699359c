/*
 * Turns one template line into typed values, either by skipping freely to the next number or
 * quoted text, or by walking a pattern letter by letter. Both the free-form numbers and the
 * pattern's 'u' items go through one digit reader, so they fold into 16 bits alike. The layout
 * scan runs the pattern scan and judges the line by how many items were read. No state is kept
 * between calls; the free-form scans return the position at which the next one can go on.
 */
#include "template/template_scan.h"

#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Numbers are 16-bit values whatever the file says, so the digits are folded in modulo 2^16.
// `*large` (when given) tells whether the number as written is above 32767, which a fold can
// hide: 70000 folds to 4464.
const char* read_digits(const char* p, int16_t* val, bool* large = nullptr)
{
    uint16_t v = 0;
    bool above = false;
    while (is_digit(*p)) {
        // v is at most 65535, so next is at most 655359 and cannot overflow. The test comes before
        // the fold and its result sticks: for 70000, v is 7000, next is 70000 and sets above, then
        // v becomes 4464.
        const unsigned next = v * 10u + static_cast<unsigned>(*p - '0');
        above = above || next > 32767u;
        v = static_cast<uint16_t>(next);
        p++;
    }
    *val = static_cast<int16_t>(v);
    if (large != nullptr)
        *large = above;
    return p;
}

}  // namespace

const char* parse_number(const char* ptr, int16_t* val)
{
    while (*ptr != '\0' && !is_digit(*ptr))
        ptr++;
    if (*ptr == '\0') {
        *val = 0;
        return ptr;
    }
    return read_digits(ptr, val);
}

const char* parse_string(const char* ptr, char* text, int size, bool* found, int* length)
{
    int n = 0;
    int written = 0;
    while (*ptr != '\0' && *ptr != '"')
        ptr++;
    if (found)
        *found = *ptr == '"';
    if (*ptr == '"') {
        ptr++;
        while (*ptr != '\0' && *ptr != '"' && *ptr != '\n') {
            if (n < size - 1)
                text[n++] = *ptr;
            // Counts on past the cut, so a caller can compare the length with size - 1 to see that
            // text was lost.
            written++;
            ptr++;
        }
        if (*ptr == '"')
            ptr++;
    }
    if (size > 0)
        text[n] = '\0';
    if (length)
        *length = written;
    return ptr;
}

void scan_items(const char* line, const char* pattern, scanned_items& out)
{
    // Cleared member by member: the record is filled once for each data line of both passes,
    // and one block clear of it costs more than the scan.
    out.count = 0;
    out.complete = false;
    std::memset(out.numbers, 0, sizeof out.numbers);
    std::memset(out.large, 0, sizeof out.large);
    std::memset(out.letters, 0, sizeof out.letters);
    std::memset(out.text, 0, sizeof out.text);
    out.text_cut = false;
    const char* p = line;
    int numbers = 0;
    int letters = 0;
    for (const char* f = pattern; *f != '\0'; f++) {
        switch (*f) {
        case 'u':
            while (is_blank(*p))
                p++;
            // The count test keeps a tenth number from being stored past the arrays.
            if (!is_digit(*p) || numbers == 9)
                return;
            p = read_digits(p, &out.numbers[numbers], &out.large[numbers]);
            numbers++;
            break;
        case 'c':
            // No blanks are skipped here: in "12, AB,1,5" the letters become ' ' and 'A', and the
            // next ',' then fails against 'B'.
            if (*p == '\0' || letters == 2)
                return;
            out.letters[letters++] = *p++;
            break;
        case 't': {
            // An empty pair of quotes is a mismatch, not an empty text.
            if (*p != '"' || p[1] == '"' || p[1] == '\0')
                return;
            p++;
            int n = 0;
            while (*p != '\0' && *p != '"') {
                if (n < text_size - 1)
                    out.text[n++] = *p;
                else
                    out.text_cut = true;
                p++;
            }
            out.text[n] = '\0';
            break;
        }
        case 's': {
            while (is_white(*p))
                p++;
            if (*p == '\0')
                return;
            int n = 0;
            while (*p != '\0' && !is_white(*p)) {
                if (n < text_size - 1)
                    out.text[n++] = *p;
                else
                    out.text_cut = true;
                p++;
            }
            out.text[n] = '\0';
            break;
        }
        default:
            if (*p != *f)
                return;
            p++;
            continue;  // a literal is not an item
        }
        out.count++;
    }
    out.complete = true;
}

layout_scan scan_layout_entry(const char* line, record_field_struct& e)
{
    scanned_items it;
    scan_items(line, "u,cc,u,u,u,u,u", it);
    // Commas are not items, so "12,AB,1,5" counts five: 12, A, B, 1 and 5. `complete` is not asked
    // for, as the last three numbers are optional.
    if (it.count < 5)
        return layout_scan::no_match;
    // Both refusals return before e is written, so it keeps its former contents.
    if (it.large[0])
        return layout_scan::offset_too_large;
    e.ro = it.numbers[0];
    e.rt[0] = it.letters[0];
    e.rt[1] = it.letters[1];
    e.rt[2] = '\0';
    e.rl = it.numbers[1];
    e.rd1 = it.numbers[2];
    e.rd2 = it.count >= 6 ? it.numbers[3] : 0;
    e.rd3 = it.count >= 7 ? it.numbers[4] : 0;
    e.rd4 = it.count >= 8 ? it.numbers[5] : 0;
    return layout_scan::ok;
}
