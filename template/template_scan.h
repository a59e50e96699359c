// Reading a template's lines (template/template_lines.h): the fixed item patterns of the
// literal, field, message, file and record lines, and the free-form scans of dump request
// lines and directive arguments.
#pragma once

#include <cstdint>
#include <cstdio>

#include "template/template_lines.h"
#include "template/template_struct.h"

// Free-form number: skips everything up to the next decimal digit and reads the run of digits,
// kept in 16 bits (32768..65535 become negative, larger numbers wrap). Without a digit before
// the end of the line the value is 0 and the end of the line is returned. Otherwise returns
// the position just after the last digit.
const char* parse_number(const char* ptr, int16_t* val);

// Free-form text: skips up to and including the next double quote and copies what follows up
// to the next double quote, the line end or `size` - 1 characters, whichever comes first;
// returns the position after the closing quote (or the line end). Without an opening quote the
// text is empty, `*found` (when given) false, and the end of the line is returned. `*length`
// (when given) receives the length of the text as written, before any cut to `size` - 1.
const char* parse_string(const char* ptr, char* text, int size, bool* found = nullptr,
                         int* length = nullptr);

// The fixed item patterns. A pattern is a string of item letters and literal characters:
//   'u'  an unsigned decimal number, after any spaces or tabs, kept in 16 bits
//   'c'  the single character that stands there, whatever it is
//   't'  a double quote, then one or more characters up to the next double quote or the end
//        of the line (line end included); the closing quote is not consumed
//   's'  a word after any white space, up to the next white space
//   other characters must stand there exactly.
// Reading stops at the first mismatch; `count` says how many items were read before it.
struct scanned_items {
    int count;
    bool complete;         // the whole pattern matched
    int16_t numbers[9];    // the 'u' items in order
    bool large[9];         // each 'u' item as written is above 32767 (numbers holds its fold)
    char letters[2];       // the 'c' items in order
    char text[text_size];  // the 't' or 's' item, cut to fit
    bool text_cut;         // the 't' or 's' item was longer than `text` holds
};
void scan_items(const char* line, const char* pattern, scanned_items& out);

// A layout line `offset,TT,length,p1[,p2[,p3[,p4]]]` into `e`, as .RECORD and the bank
// section read it: scan_ok, or why the line is refused (fewer than five items, or an offset
// above 32767, which folded into 16 bits would land on some other byte).
enum class layout_scan { ok, no_match, offset_too_large };
layout_scan scan_layout_entry(const char* line, record_field_struct& e);
