// Value entry and the editing screen's key dispatcher.
#include "screen/entry.h"

#include <algorithm>
#include <cstring>

#include "screen/cursor.h"
#include "screen/paint.h"
#include "screen/popup.h"
#include "screen/screen.h"
#include "screen/state.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace screen {

char af_alpha[value_size];
int16_t af_i;
int16_t af_number;
int16_t af_neg;

// The cells an entry may fill. The typed text and falp hold 20 characters, so a wider field
// takes 20; a field of no width still takes one character, so that an entry always ends.
static int entrywidth(const screen_field_struct& f)
{
    return std::clamp<int>(f.fl, 1, max_field_length);
}

void editfield(int fldnum, int key)
{
    if (!field_shown(fldnum)) {
        vBell();
        return;
    }
    if (!valid(fldnum, key, 1))
        return;
    clearfield(fldnum);
    int done = appendfield(fldnum, key);
    while (!done) {
        int next = vKeyRead();
        if (next == key::enter) {
            updatefield(fldnum);
            done = 1;
        } else if (next == key::esc) {
            done = 1;
        } else if (valid(fldnum, next, 0)) {
            done = appendfield(fldnum, next);
        }
    }
    placecursor(fldnum);
}

int valid(int fldnum, int key, int first)
{
    const screen_field_struct* f = field_at(fldnum);
    if (f != nullptr) {
        if (!text_field(*f)) {
            if ((key == '-' && first) || (key >= '0' && key <= '9'))
                return 1;
        } else if (key >= 32 && key <= 127) {
            return 1;
        }
    }
    vBell();
    return 0;
}

void clearfield(int fldnum)
{
    const screen_field_struct& f = *field_at(fldnum);
    int blanks = std::clamp<int>(f.fl, 0, max_field_length);
    vPut(f.fr, f.fc, attr(template_ptr->video.v_input_selected), "%*s", blanks, "");
    xLocate(f.fr, f.fc);
    std::memset(af_alpha, 0, sizeof af_alpha);
    af_i = 0;
    af_number = 0;
    af_neg = 0;
}

// Numbers wrap at 16 bits as they are typed, the way every parameter value does.
int appendfield(int fldnum, int key)
{
    const screen_field_struct& f = *field_at(fldnum);
    PutChAttr(-1, 0, attr(template_ptr->video.v_input_selected), key);
    if (!text_field(f)) {
        if (key == '-')
            af_neg = 1;
        else
            af_number = static_cast<int16_t>(af_number * 10 + (key - '0'));
    } else if (af_i < max_field_length) {
        af_alpha[af_i] = static_cast<char>(key);
    }
    ++af_i;
    if (af_i >= entrywidth(f)) {
        updatefield(fldnum);
        return 1;
    }
    return 0;
}

// Both checks of a number run, so a value outside the range and missing from the table is
// refused with two bells. Only a stored value marks the patch as changed.
void updatefield(int fldnum)
{
    screen_field_struct& f = *field_at(fldnum);
    int edit_error = 0;
    if (!text_field(f)) {
        if (af_neg == 1)
            af_number = static_cast<int16_t>(-af_number);
        if ((f.fmx != 0 || f.fmn != 0) && (af_number < f.fmn || af_number > f.fmx)) {
            vBell();
            edit_error = 1;
        }
        if (f.fv != nullptr) {
            int16_t save_fnum = f.fnum;
            f.fnum = af_number;
            int index = validindex(fldnum);
            f.fnum = save_fnum;
            if (index == 0) {
                vBell();
                edit_error = 1;
            }
        }
        if (edit_error == 0)
            f.fnum = af_number;
    } else {
        int width = entrywidth(f);
        for (int i = af_i; i < width; ++i)
            af_alpha[i] = ' ';
        af_alpha[width] = '\0';
        std::memcpy(f.falp, af_alpha, sizeof f.falp);
    }
    if (edit_error == 0)
        template_ptr->patch_changed = 1;
}

}  // namespace screen

// The shell hands over a key code; like a key read into a character, only its low eight bits
// count, so any code whose low byte is a move's code acts as that move.
void kE_key_press(template_struct* tp, int c)
{
    screen::template_ptr = tp;
    int key = static_cast<int8_t>(static_cast<uint8_t>(c & 0xFF));
    int field = tp->current_field;
    switch (key) {
    case key::down: field = screen::downfld(field); break;
    case key::right:
    case key::tab: field = screen::nextfld(field); break;
    case key::left:
    case key::shift_tab: field = screen::prevfld(field); break;
    case key::up: field = screen::upfld(field); break;
    case key::f4: screen::popup(field); return;
    default: screen::editfield(field, key); return;
    }
    tp->current_field = static_cast<int16_t>(field);
}
