#include <cstdio>

#include "screen/screen.h"
#include "shell/shell.h"
#include "template/template.h"
#include "ui/keys.h"
#include "ui/kit.h"

// A new template starts with the image its loader left; nothing more is prepared here.
void init_patch() {}

// The old template is released only once a name has been given, so Esc at the prompt (or a
// name that cannot fit) leaves everything as it was. A failed load leaves the screen showing
// the old template until the next repaint, while no template is loaded any more. Whatever
// was loaded, no patch file is open afterwards: the file belonged to the old template's
// layout, and the name is "*NONE", which F10 must not take for a file to write.
void load_template()
{
    if (check_patch() == 0)
        return;
    std::snprintf(shell::input, sizeof shell::input, "%s", the_template.template_file_name);
    int answer = vPopGetStr(-1, -1, "Template name [.TEM]:", shell::input, shell::input_max);
    if (answer != key::enter)
        return;
    char completed[name_size];
    if (complete_name("TEM", completed) == 0)
        return;

    free_template();
    copy_name(the_template.template_file_name, shell::input);
    std::snprintf(the_template.patch_file_name, name_size, "%s", "*NONE");
    the_template.patch_loaded = 0;
    shell::patch_received = false;
    the_template.patch_slot = 0;
    if (kT_load_template(&the_template) == 1) {
        init_patch();
        kE_display_literals(&the_template);
    }
}
