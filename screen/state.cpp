/*
 * Holds the one template pointer the screen code works through and answers questions about its
 * fields. The other checks rest on field_at, which turns a bad number or missing fields into null.
 */
#include "screen/state.h"

namespace screen {

template_struct* template_ptr = nullptr;

screen_field_struct* field_at(int fldnum)
{
    if (template_ptr == nullptr || template_ptr->fsa == nullptr)
        return nullptr;
    if (fldnum < 1 || fldnum > template_ptr->fcnt)
        return nullptr;
    // Field numbers start at 1: with fcnt 3, elements 1 to 3 are used.
    return &template_ptr->fsa[fldnum];
}

bool field_shown(int fldnum)
{
    const screen_field_struct* f = field_at(fldnum);
    return f != nullptr && f->fr >= 1 && f->fr <= 24 && f->fc >= 0 && f->fc <= 79;
}

bool any_field_shown()
{
    if (template_ptr == nullptr)
        return false;
    for (int n = 1; n <= template_ptr->fcnt; ++n)
        if (field_shown(n))
            return true;
    return false;
}

bool text_field(const screen_field_struct& f) { return f.ft == 'A'; }

}  // namespace screen
