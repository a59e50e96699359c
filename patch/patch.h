// The patch module: the image to and from the fields, patch files.
#pragma once

#include "template/template_struct.h"

void kP_copy_patch_to_screen(template_struct* tp);
void kP_copy_screen_to_patch(template_struct* tp);
int kP_open_patch(template_struct* tp);
void kP_save_patch(template_struct* tp);
