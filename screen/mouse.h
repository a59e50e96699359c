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

// Removes every field's click zone. The fields are the only zones on the screen, and a zone
// left from an earlier painting or template would answer a click on a blank cell with a field
// elsewhere, so each painting starts from none.
void clear_field_zones();

}  // namespace screen
