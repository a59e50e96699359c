// The current field's mark and the four moves between fields. Each move unmarks the field it
// starts from, marks the one it reaches and returns that field's number for current_field.
#pragma once

namespace screen {

void placecursor(int fldnum);
void clearcursor(int fldnum);

int nextfld(int fldnum);
int prevfld(int fldnum);
int upfld(int fldnum);
int downfld(int fldnum);

}  // namespace screen
