#include "template/template_lines.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char ctrl_z = 0x1A;

// Makes at least one unread byte available; false at the end of the file.
bool fill(template_reader& r)
{
    if (r.next < r.end)
        return true;
    if (r.ended || r.file == nullptr)
        return false;
    r.next = 0;
    r.end = std::fread(r.buffer, 1, sizeof r.buffer, r.file);
    return r.end > 0;
}

// True when one of the eight bytes of `word` is Ctrl-Z or below: the classic test for a byte
// under a bound (exact for whether there is one, for bounds up to 128).
bool has_control(uint64_t word)
{
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t highs = 0x8080808080808080ull;
    return ((word - ones * (ctrl_z + 1)) & ~word & highs) != 0;
}

// Copies the run of plain characters at the reader's position into `out`, at most `room`, and
// returns its length: no byte above Ctrl-Z ends a line or the file, and most of a template is
// such text, so the run is looked through and moved eight bytes at a time.
size_t copy_plain_run(template_reader& r, char* out, size_t room)
{
    const unsigned char* p = r.buffer + r.next;
    size_t available = r.end - r.next;
    size_t most = available < room ? available : room;
    size_t i = 0;
    for (uint64_t word; i + 8 <= most; i += 8) {
        std::memcpy(&word, p + i, 8);
        if (has_control(word))
            break;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < most && p[i] > ctrl_z; i++)
        out[i] = static_cast<char>(p[i]);
    r.next += i;
    return i;
}

}  // namespace

void start_reading(template_reader& reader, FILE* file)
{
    reader.file = file;
    reader.next = reader.end = 0;
    reader.ended = false;
}

void rewind_reading(template_reader& reader)
{
    if (reader.file != nullptr)
        std::rewind(reader.file);
    reader.next = reader.end = 0;
    reader.ended = false;
}

bool bytes_follow(template_reader& reader) { return fill(reader); }

bool read_template_line(template_reader& r, char line[temdata_size], bool* cut_by_ctrl_z)
{
    size_t n = 0;
    const size_t most = static_cast<size_t>(max_line_read);
    while (n < most && fill(r)) {
        n += copy_plain_run(r, line + n, most - n);
        if (n == most || r.next == r.end)
            continue;
        unsigned char c = r.buffer[r.next++];
        if (c == ctrl_z) {
            // DOS editors close a text file with Ctrl-Z; text mode reads it as the end.
            if (cut_by_ctrl_z != nullptr)
                *cut_by_ctrl_z = fill(r);
            r.ended = true;
            r.next = r.end = 0;
            break;
        }
        if (c == '\r' && fill(r) && r.buffer[r.next] == '\n') {
            r.next++;
            c = '\n';
        }
        line[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return n > 0;
}
