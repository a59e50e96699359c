// One field on the screen: its value as text, and the message line and key-line hint that
// explain it while it is current.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "screen/cursor.h"
#include "screen/mouse.h"
#include "screen/paint.h"
#include "screen/screen.h"
#include "screen/state.h"
#include "ui/kit.h"

namespace screen {

static constexpr int message_width = 79;  // column 79 of the message row is never written

// Appends message `number` to `line` from position `pos`; returns the new position. A number
// that names no message adds nothing, so such a field simply shows less text.
static int appendmessage(char* line, int pos, int number)
{
    const template_struct& t = *template_ptr;
    if (t.msa == nullptr || number < 1 || number > t.mcnt)
        return pos;
    const char* text = t.msa[number].mt;
    for (int i = 0; i < text_size - 1 && text[i] != '\0' && pos < message_width; ++i)
        line[pos++] = text[i];
    return pos;
}

// The message row's 79 characters: the field's message, then its second one directly after
// it, blanks to the end.
static void composemessage(const screen_field_struct& f, char (&line)[message_width + 1])
{
    std::memset(line, ' ', message_width);
    line[message_width] = '\0';
    int pos = appendmessage(line, 0, f.fp1);
    if (f.fp2 != 0)
        appendmessage(line, pos, f.fp2);
}

static void displaymessage(const screen_field_struct& f)
{
    char line[message_width + 1];
    composemessage(f, line);
    vPut(23, 0, attr(template_ptr->video.v_message), "%s", line);
}

// The cursor stays in the current field.
static void displaytext(const char* text)
{
    char line[message_width + 1];
    std::snprintf(line, sizeof line, "%-*.*s", message_width, message_width, text);
    const int row = v_real_row;
    const int col = v_real_col;
    vPut(23, 0, attr(template_ptr->video.v_message), "%s", line);
    xLocate(row, col);
}

// The name the message row gives the field's value.
static const char* valuename(int fldnum, const screen_field_struct& f)
{
    int index = validindex(fldnum);
    if (index > 0 && f.fv->vt != nullptr && f.fv->vt[index - 1] != nullptr)
        return f.fv->vt[index - 1];
    return "***UNDEFINED***";
}

// The value name and the prompt hint, or blanks over a hint another field left behind.
static void displayvaluename(int fldnum, const screen_field_struct& f)
{
    const video_struct& v = template_ptr->video;
    if (f.fv == nullptr) {
        vPut(24, 18, attr(v.v_command_keys), "%9s", "");
        return;
    }
    vPut(23, 52, attr(v.v_message), "%s",
         "\xDE"
         "Value"
         "\xDD");
    vPut(23, 59, attr(v.v_message), "%.*s", value_size - 1, valuename(fldnum, f));
    vPut(24, 18, attr(v.v_command_keys), "%s", "F4=Prompt");
}

void displayfield(int fldnum, int select)
{
    if (!field_shown(fldnum))
        return;
    const screen_field_struct& f = *field_at(fldnum);
    const video_struct& v = template_ptr->video;
    if (select) {
        displaymessage(f);
        displayvaluename(fldnum, f);
    }
    char work[80];
    vPut(f.fr, f.fc, attr(select ? v.v_input_selected : v.v_input), "%s", fieldf(work, fldnum));
}

// Numbers are right-aligned in the field's width and never cut; the width is taken as a
// number, so fields of 10 to 20 digits line up like the narrow ones and width 0 prints the
// number bare.
char* fieldf(char* work, int fldnum)
{
    work[0] = '\0';
    const screen_field_struct* f = field_at(fldnum);
    if (f == nullptr)
        return work;
    if (text_field(*f)) {
        std::snprintf(work, 80, "%.*s", value_size - 1, f->falp);
        return work;
    }
    int width = std::clamp<int>(f->fl, 0, max_field_length);
    std::snprintf(work, 80, "%*d", width, f->fnum);
    return work;
}

int validindex(int fldnum)
{
    const screen_field_struct* f = field_at(fldnum);
    if (f == nullptr || f->fv == nullptr || f->fv->vv == nullptr)
        return 0;
    for (int i = 0; i < f->fv->vn; ++i)
        if (f->fv->vv[i] == f->fnum)
            return i + 1;
    return 0;
}

void PutChAttr(int row, int col, int attr_byte, int c)
{
    vWriteAttrCh(row, col, attr_byte, c);
    xLocate(v_real_row, std::min(v_real_col + 1, v_cols - 1));
}

}  // namespace screen

int kE_view_field(template_struct* tp, int fldnum, kE_field_view* view)
{
    screen::template_ptr = tp;
    const screen_field_struct* f = screen::field_at(fldnum);
    if (f == nullptr || view == nullptr)
        return 0;
    char line[screen::message_width + 1];
    screen::composemessage(*f, line);
    int end = screen::message_width;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    std::snprintf(view->message, sizeof view->message, "%.*s", end, line);
    view->text = screen::text_field(*f);
    screen::fieldf(view->value, fldnum);
    view->value_name[0] = '\0';
    view->has_list = f->fv != nullptr;
    if (view->has_list)
        std::snprintf(view->value_name, sizeof view->value_name, "%.*s", value_size - 1,
                      screen::valuename(fldnum, *f));
    return 1;
}

// Each shown field gets its click zone as soon as it is painted; a field of no width has no
// cell to click. The zones of the painting before go first, so only the fields shown answer.
void kE_display_fields(template_struct* tp)
{
    screen::template_ptr = tp;
    screen::clear_field_zones();
    for (int x = 1; x <= tp->fcnt; ++x) {
        if (!screen::field_shown(x))
            continue;
        screen::displayfield(x, 0);
        const screen_field_struct& f = *screen::field_at(x);
        if (f.fl < 1)
            continue;
        int last = std::min(f.fc + f.fl - 1, v_cols - 1);
        vMouseAddZone(f.fr, f.fc, f.fr, last, x, screen::mouse_select);
    }
    tp->current_field = 1;
    screen::placecursor(1);
}

void kE_display_message(template_struct* tp, const char* text)
{
    screen::template_ptr = tp;
    if (tp != nullptr && text != nullptr)
        screen::displaytext(text);
}
