// Choosing a field's value by name from its value table.
#pragma once

namespace screen {

// Opens the table of field `fldnum` as a list and stores the chosen value; a field without a
// table (or not on the screen) only gets the bell.
void popup(int fldnum);

}  // namespace screen
