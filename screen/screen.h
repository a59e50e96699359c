// The editing screen: painting, the field cursor, value entry, value lists, mouse selection.
#pragma once

#include "template/template_struct.h"

void kE_display_headline(template_struct* tp);
void kE_display_literals(template_struct* tp);
void kE_display_fields(template_struct* tp);
void kE_key_press(template_struct* tp, int c);
void kE_mouse_select(template_struct* tp);
