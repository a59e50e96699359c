// The form a field's value list opens in, which the editing screen draws and the template
// checker judges: one rule for both, so that what the checker warns of is what the screen shows.
#pragma once

#include "template/template_struct.h"

// A list whose names fit between its row and row 18 opens as one column; a longer one is
// spread over as many columns as fit on the screen.
inline bool list_opens_in_columns(const screen_field_struct& f, int names)
{
    return names >= 19 - f.fvr;
}
