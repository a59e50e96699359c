// What the loader can tell a template checker while it reads a file: every line it ignores or
// cuts short, and the line each item of the record came from. Nothing is told unless a sink is
// set, and only in the loading pass, so each line is told once; the load itself is the same
// with or without a sink.
#pragma once

enum class template_note {
    // Lines the loader ignores or cuts, and why.
    outside_section,     // a data line while no section is open
    not_a_keyword,       // a line beginning with "." that is none of the six keywords
    no_match,            // a data line that does not match its section's pattern
    offset_too_large,    // a layout offset above 32767
    number_outside,      // a field or message number outside 1..the highest number
    unknown_directive,   // a directive keyword that is none of ours
    keyword_too_long,    // a directive keyword longer than 9 characters
    pair_without_name,   // a value of a @VALID list with no quoted name after it
    list_cut,            // the first pair of a @VALID list past 150 pairs, which is dropped
    name_without_value,  // a @VALID name that the scan for a value passed over: it is lost
    list_ended,          // a @VALID list ended by what follows a name's closing quote, which is
                         // neither ',' nor '-'; `index` is where that stands in the line
    name_cut,            // a value name longer than 20 characters
    text_cut,            // a literal, message or prompt text longer than 79 characters
    extension_cut,       // a patch file extension longer than 3 characters
    extension_refused,   // a patch file extension holding a path separator, not taken
    length_cut,          // a field length above 20
    line_too_long,       // a line that does not fit one read: its rest is read as a line
    ctrl_z,              // a Ctrl-Z with more of the file after it, which is not read
    // Where the record's items came from; `index` is the item's position.
    section,  // a section keyword line: the section's number
    literal,
    field,
    message,
    file,  // a .FILE line
    record,
    dump_request,
    valid,   // a @VALID line: the field it gives the list to (0 before any field)
    range,   // a @RANGE line: the field it applies to
    length,  // a @LENGTH line: the section it stands in
};

struct template_notice {
    int line;  // the line of the file, from 1
    template_note what;
    int index;
    int value;         // the length a .FILE or @LENGTH line gives, else 0
    const char* text;  // the line as the loader read it
    bool continued;    // the text is the rest of a line too long for one read
};

using template_sink = void (*)(void* context, const template_notice& notice);

// Sets the sink that the loads from now on tell; null (the default) tells nothing.
void set_template_sink(template_sink sink, void* context);
