// The progress window of a template load: one line per step, then a key closes it.
#include "template/template.h"
#include "template/template_loader.h"
#include "template/template_record.h"
#include "ui/kit.h"

// The window spans screen rows 4 to 20 with a border on its first and last rows, so its text
// rows are 1 to 15; the cursor starts on row 1 and every text goes one row further down.
static constexpr int progress_last_row = 15;
static int progress_row = 0;

static void progress_in_window(const char* line)
{
    progress_row++;
    if (progress_row > progress_last_row)
        return;  // steps past the window's last row are not shown
    if (*line != '\0')
        vPut(progress_row, 2, 7, "%s", line);
    else
        vLocate(progress_row, 2);
}

int kT_load_template(template_struct* tp)
{
    template_module::template_ptr = tp;
    vCursorOff();
    int w = vWindowAdd(4, 5, 20, 75);
    if (w == 0) {
        // No room for the window: load all the same, there is just nothing to show.
        template_module::load_template_quietly(*tp, nullptr, v_display_class);
        vCursorOn();
        return tp->template_loaded;
    }
    vWindowSetRules(w, 0x8A);
    vWindowGoto(w);
    vLocate(1, 2);
    progress_row = 1;
    template_module::load_template_quietly(*tp, progress_in_window, v_display_class);
    progress_in_window("");
    progress_in_window("Press any key to return.");
    vKeyFlush();
    vKeyRead();
    vCursorOn();
    vWindowDelete(w);
    return tp->template_loaded;
}
