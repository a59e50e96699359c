// State shared by the editing screen's files, and the few questions about a field that every
// one of them asks before it touches the screen.
#pragma once

#include "template/template_struct.h"

namespace screen {

// The record handed to the last kE_ entry point; everything below works through it.
extern template_struct* template_ptr;

// The field record of `fldnum`, or null when the number is outside 1..fcnt or there are no
// fields at all. Field numbers come from templates, zones and the record itself, so every
// lookup goes through here.
screen_field_struct* field_at(int fldnum);

// A field is shown when it has a place on the screen: row 1..24 (row 0 is the headline and
// marks a position no field line filled) and a column 0..79.
bool field_shown(int fldnum);

// True when at least one field of the template is shown; the moves have nowhere to go
// otherwise.
bool any_field_shown();

// Only "A" makes a text field, both on the screen and in entry: a field is typed into the
// same value it shows, whatever other letter the template used.
bool text_field(const screen_field_struct& f);

// Attributes are stored as signed bytes; the kit takes them as 0..255.
inline int attr(int8_t a) { return static_cast<uint8_t>(a); }

}  // namespace screen
