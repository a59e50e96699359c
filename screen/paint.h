// Painting the editing screen: the headline, one field with its message and key-line hints,
// the formatted value, and the one-cell writes used for brackets and typed characters.
#pragma once

namespace screen {

// The texts of the screen's fixed lines.
extern const char headline_title[];
extern const char key_line[];

// Row 0: title, template name, patch name.
void displayheadline();

// Paints field `fldnum`: `select` 0 as a field that is not current, non-zero as the current
// field together with its message line, value name and "F4=Prompt" hint. A field that is not
// shown is left alone.
void displayfield(int fldnum, int select);

// The field's value as it is shown, in `work` (at least 80 characters); returns `work`.
char* fieldf(char* work, int fldnum);

// 1-based position of the first table entry holding the field's value, 0 for none (also when
// the field has no table).
int validindex(int fldnum);

// One character in `attr` at (row, col), or at the text cursor when `row` is -1; the cursor
// is then left one column to the right of that cell.
void PutChAttr(int row, int col, int attr, int c);

}  // namespace screen
