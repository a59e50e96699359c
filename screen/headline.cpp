// The fixed parts of the screen: background, headline, literals and the key line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen/mouse.h"
#include "screen/paint.h"
#include "screen/screen.h"
#include "screen/state.h"
#include "ui/kit.h"

namespace screen {

const char headline_title[] = "Kelvo 2.00 - Generic File Editor";
const char key_line[] =
    "F1=Help  F3=Exit             F7=Load  F9/F10=Open/Save  Alt-F9/F10=Receive/Send";

// The "File:" label goes after the template name on purpose: a long template name is cut to
// the 15 characters in front of it rather than pushing the patch name aside. A patch taken
// from a slot of a library names the slot after the file, since F10 writes it back there: the
// label then moves left as far as the file and the slot need, into the template name's room.
void displayheadline()
{
    const video_struct& v = template_ptr->video;
    vPut(0, 0, attr(v.v_literal), "%s", headline_title);
    vPut(0, 34, attr(v.v_literal), "%s", "Template:");
    vPut(0, 44, attr(v.v_output), "%.*s", name_size - 1, template_ptr->template_file_name);
    const int slot = template_ptr->patch_slot;
    const char* file = template_ptr->patch_file_name;
    const int name_length = static_cast<int>(strnlen(file, name_size - 1));
    int col = 59;
    if (slot > 0) {
        char number[8];
        std::snprintf(number, sizeof number, "%d", slot);
        const int width = 6 + name_length + 6 + static_cast<int>(std::strlen(number));
        col = std::clamp(v_cols - width, 45, 59);
        vPut(0, col - 1, attr(v.v_literal), " ");
        vPut(0, col + 6 + name_length, attr(v.v_literal), " slot ");
        vPut(0, col + 12 + name_length, attr(v.v_output), "%s", number);
    }
    vPut(0, col, attr(v.v_literal), "%s", "File:");
    vPut(0, col + 6, attr(v.v_output), "%.*s", name_length, file);
}

// A literal placed off the screen by its template is skipped, not clipped into view.
static void displayliterals()
{
    const template_struct& t = *template_ptr;
    if (t.lsa == nullptr)
        return;
    for (int n = 1; n <= t.lcnt; ++n) {
        const literal_struct& l = t.lsa[n];
        if (l.lr < 0 || l.lr > 24 || l.lc < 0 || l.lc > 79)
            continue;
        vPut(l.lr, l.lc, attr(t.video.v_literal), "%.*s", text_size - 1, l.lt);
    }
}

}  // namespace screen

void kE_display_headline(template_struct* tp)
{
    screen::template_ptr = tp;
    vClearLine(0);
    screen::displayheadline();
}

void kE_display_literals(template_struct* tp)
{
    screen::template_ptr = tp;
    // The fields are not shown until kE_display_fields paints them, so neither are their zones.
    screen::clear_field_zones();
    vClear();
    vFillAttrCh(0, 0, 24, 79, screen::attr(tp->video.v_literal), ' ');
    screen::displayheadline();
    if (tp->template_loaded)
        screen::displayliterals();
    vPut(24, 0, screen::attr(tp->video.v_command_keys), "%s", screen::key_line);
}
