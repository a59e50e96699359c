// A template file read line by line as DOS text mode reads it, a buffer at a time: a template
// is read twice per load and most of its bytes are plain text, so they are moved in runs rather
// than fetched one by one from the stream.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int temdata_size = 101;  // the line buffer
constexpr int max_line_read = 99;  // characters per read, line end included

struct template_reader {
    FILE* file = nullptr;
    unsigned char buffer[4096];
    size_t next = 0;     // the first byte of `buffer` not yet read
    size_t end = 0;      // the bytes in `buffer`
    bool ended = false;  // Ctrl-Z met: nothing after it is read
};

// Reads `file` from where it stands.
void start_reading(template_reader& reader, FILE* file);
// Reads the file again from its start.
void rewind_reading(template_reader& reader);

// Reads the next line into `line` as a DOS text-mode read of at most 99 characters: CR LF
// becomes one line end "\n", a lone CR stays, a longer line goes on in the next read, and
// Ctrl-Z ends the file. Other bytes, NUL included, are taken as they are. Returns false at the
// end of the file when nothing was read. `cut_by_ctrl_z` (when given) is set when a Ctrl-Z
// ended the file before its last byte.
bool read_template_line(template_reader& reader, char line[temdata_size],
                        bool* cut_by_ctrl_z = nullptr);

// True when a read would find a byte (a Ctrl-Z too) after what has been read.
bool bytes_follow(template_reader& reader);
