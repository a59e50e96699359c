// Selecting a field with the mouse: each shown field's click zone reports its number here,
// and the key the kit queues for the click brings the shell to kE_mouse_select.
#pragma once

#include <cstdint>

namespace screen {

// The field whose zone was clicked last; 0 before the first click.
extern int16_t clicked_field;

// The zone callback: may run at any moment, so it only records the field. -2 reaches the
// main loop as the key 254.
int mouse_select(int fldnum);

}  // namespace screen
