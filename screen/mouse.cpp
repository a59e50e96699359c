#include "screen/mouse.h"

#include "screen/cursor.h"
#include "screen/popup.h"
#include "screen/screen.h"
#include "screen/state.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace screen {

int16_t clicked_field = 0;

int mouse_select(int fldnum)
{
    clicked_field = static_cast<int16_t>(fldnum);
    return key::field_zone;
}

void clear_field_zones() { vMouseClearZone(0, 0, 24, 79); }

}  // namespace screen

// Zones outlive the template that made them and the field click key can also be typed, so the
// recorded field is used only when it is a shown field of the present template.
void kE_mouse_select(template_struct* tp)
{
    screen::template_ptr = tp;
    int clicked = screen::clicked_field;
    if (!screen::field_shown(clicked))
        return;
    if (clicked == tp->current_field) {
        screen::popup(tp->current_field);
        return;
    }
    screen::clearcursor(tp->current_field);
    tp->current_field = static_cast<int16_t>(clicked);
    screen::placecursor(tp->current_field);
}
