// Library files as the librarian's commands and F9 and F10 meet them: a patch file holding a
// bank of the loaded template, read whole, its slots found, one slot taken out onto the screen
// or put back with every other byte of the file kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bank/bank_file.h"
#include "template/template_struct.h"

struct library_file {
    char name[name_size];  // as completed, the name the headline shows
    std::vector<uint8_t> bytes;
    bank::bank_contents contents;
};

// The librarian's commands exist only while the template describes a bank; the menu offers
// them only then. False, with a bell, otherwise.
bool bank_loaded();

// Asks for a library's name, "Label [.EXT]:", offering the last name typed, and completes it
// into `name` (name_size bytes). 1 when the prompt ended with Enter on a name that fits.
int ask_library_name(const char* label, char* name);

// Reads the library `name` and finds the template's slots in it. 1 when it holds at least
// one; otherwise 0, and the user was told why (no such file, no patch of the template).
int read_library(const char* name, library_file& lib);
// The same without a word when the file cannot be read: F9 then opens it as a patch file.
int read_library_quietly(const char* name, library_file& lib);

// The slot list of the library: one line a slot, its number from 1 and its name. Returns the
// chosen slot from 0, or -1 when the list was left with Esc.
int choose_slot(const library_file& lib);

// The slot's name for the user, its trailing blanks dropped; empty when the template has no
// name field.
std::string shown_slot_name(const library_file& lib, int slot);

// Slot `slot` (from 0) made the patch on the screen, ready to edit: the file is the patch
// file and F10 writes the patch back into that slot. The screen is repainted. 0, with nothing
// changed and the user told, when the slot cannot be made a patch of the template.
int take_slot(const library_file& lib, int slot);

// The patch on the screen, packed, as the single the template's slots take.
std::vector<uint8_t> packed_patch();

// Puts `single` into slot `slot` (from 0) of the library and writes the file, every other byte
// as it was. 1 when it was written; 0 when it was not, and the user was told why.
int write_slot(library_file& lib, int slot, const std::vector<uint8_t>& single);
