/*
 * Gives a template record its starting colours, chosen by one display mode that all records share
 * and that a template's @VIDEO line can change while loading.
 */
#include "template/template.h"
#include "template/template_loader.h"
#include "ui/kit.h"

const video_struct default_mono_attributes = {0, 0x07, 0x0F, 0x70, 0x07, 0x07, 0x70, 0x0F};
const video_struct default_color_attributes = {1, 0x0A, 0x0F, 0x70, 0x09, 0x09, 0x0E, 0x0C};

namespace template_module {

int16_t video_mode = 0;

void inittemplate(template_struct& tp, int display)
{
    // Must come before default_attributes, which reads it; a display of 7, like any nonzero one,
    // becomes 1 and picks the colour set.
    video_mode = display != 0 ? 1 : 0;
    default_attributes(tp);
    tp.memory_needed = 0;
    tp.MIDI_interrupt_address = default_card_port;
}

void default_attributes(template_struct& tp)
{
    tp.video = video_mode == 0 ? default_mono_attributes : default_color_attributes;
}

}  // namespace template_module

using namespace template_module;

void set_default_attributes()
{
    if (template_ptr == nullptr)
        return;
    default_attributes(*template_ptr);
}

void kT_init_template(template_struct* tp)
{
    // From here on set_default_attributes acts on this record.
    template_ptr = tp;
    inittemplate(*tp, v_display_class);
}
