// The editing screen: painting, the field cursor, value entry, value lists, mouse selection.
#pragma once

#include "template/template_struct.h"

void kE_display_headline(template_struct* tp);
void kE_display_literals(template_struct* tp);
void kE_display_fields(template_struct* tp);
void kE_key_press(template_struct* tp, int c);
void kE_mouse_select(template_struct* tp);
// A word about the whole patch on the message row, in place of the current field's message
// until the cursor moves on: the first 79 characters of `text`, blanks after it.
void kE_display_message(template_struct* tp, const char* text);

// What the screen shows of field `fldnum`, for a program that prints it instead of painting
// it: the message row while the field is current (its trailing blanks dropped), whether it is
// a text field (its value falp) or a number (fnum), the value as the field shows it, and the
// name the message row gives that value when the field has a value list ("***UNDEFINED***"
// for a value the list lacks). Returns 0, filling nothing, for a number outside 1..fcnt.
struct kE_field_view {
    char message[80];
    bool text;
    char value[80];
    bool has_list;
    char value_name[value_size];
};
int kE_view_field(template_struct* tp, int fldnum, kE_field_view* view);
