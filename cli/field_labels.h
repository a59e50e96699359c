// What the editing screen calls each field: the words a user reads beside it, so that a script
// can name a field as the screen does instead of by its number.
#pragma once

#include <string>
#include <vector>

#include "template/template_struct.h"

namespace cli {

struct field_label {
    std::string text;  // UTF-8; empty where the screen gives the field no label
    std::string row;   // the literal to its left alone, without a heading
    bool from_screen = false;
    bool names_it = false;  // no other field has this label, so it names the field
};

// The label of every field, indexed by field number (0 and undefined positions empty). A
// field's label is the nearest literal to its left on its row (the part after its last run of
// two or more blanks); where another field has the same one, as the rows of a grid do, it is
// followed by the column's heading: the word of the nearest literal above the field's columns,
// past the grid's fields, when that word stands over the field and no wider than it and its
// brackets; and where that still leaves the same label in several blocks of the screen, the
// block's heading before it ("Filter (TVF): Keyfollow"): the nearest literal above the label,
// at its column or up to 3 columns left, that labels no field itself.
std::vector<field_label> field_labels(const template_struct& t);

// A label as names are compared: blanks around it dropped, runs of blanks as one, and ASCII
// letters in lower case.
std::string label_key(const std::string& label);

}  // namespace cli
