// Typing a new value into the current field: one entry from its first character to Enter,
// Esc or a full field, checked against the field's range and value table before it is stored.
#pragma once

#include <cstdint>

#include "template/template_struct.h"

namespace screen {

// The entry in progress; reset when an entry starts.
extern char af_alpha[value_size];  // characters typed into a text field
extern int16_t af_i;               // characters typed so far, a minus sign included
extern int16_t af_number;          // the number typed, without its sign
extern int16_t af_neg;             // 1 when the number began with "-"

void editfield(int fldnum, int key);
int valid(int fldnum, int key, int first);
void clearfield(int fldnum);
int appendfield(int fldnum, int key);
void updatefield(int fldnum);

}  // namespace screen
