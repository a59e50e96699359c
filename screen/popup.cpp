#include "screen/popup.h"

#include <cstdint>

#include "screen/cursor.h"
#include "screen/paint.h"
#include "screen/state.h"
#include "template/value_list_form.h"
#include "ui/kit.h"

namespace screen {

// A table whose names fit between the list's row and row 18 is shown as one column, a
// longer one in as many columns as fit. A choice is a change the user made, so it marks the
// patch as changed just as a typed value does; Esc leaves value and flag alone.
void popup(int fldnum)
{
    screen_field_struct* f = field_shown(fldnum) ? field_at(fldnum) : nullptr;
    if (f == nullptr || f->fv == nullptr || f->fv->vt == nullptr || f->fv->vv == nullptr ||
        f->fv->vn < 1) {
        vBell();
        return;
    }
    const valid_struct& table = *f->fv;
    int initial = validindex(fldnum);
    int select;
    if (!list_opens_in_columns(*f, table.vn))
        select = vPopMenuSL(f->fvr, f->fvc, table.vt, initial, v_std_esc, "");
    else
        select = vPopMenuRL(f->fvr, f->fvc, table.vt, initial, v_std_esc, "");
    if (select >= 1 && select <= table.vn) {
        f->fnum = table.vv[select - 1];
        template_ptr->patch_changed = 1;
    }
    placecursor(fldnum);
}

}  // namespace screen
