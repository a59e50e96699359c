#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_names.h"
#include "screen/screen.h"
#include "shell/dispatch.h"
#include "shell/kelvo.h"
#include "shell/menu_bar.h"
#include "shell/shell.h"
#include "template/template.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

// The command interpreter: COMSPEC names it as on DOS; where it is not set, the POSIX name of
// the same setting does. A longer value is cut, as the buffer is all the shell keeps.
void copy_comspec()
{
    const char* value = std::getenv("COMSPEC");
    if (value == nullptr)
        value = std::getenv("SHELL");
    if (value == nullptr)
        value = "";
    std::snprintf(shell::comspec, sizeof shell::comspec, "%s", value);
}

// Esc opens the menu bar, which is drawn over the headline; the choice (0 when the bar was
// left with Esc) then goes on like a typed key.
int read_command()
{
    int c = vKeyRead();
    if (c == key::esc) {
        c = vMenuDD(menu_bar_for(the_template), 1);
        kE_display_headline(&the_template);
    }
    return c;
}

// Start-up findings in a pop-up: each line cut at blanks to fit the screen, in the screen's
// code page where it has the characters.
constexpr size_t told_width = 64;

void tell_at_start(const std::string& told)
{
    std::string text;
    size_t column = 0;
    for (size_t from = 0; from < told.size();) {
        size_t end = told.find_first_of(" \n", from);
        if (end == std::string::npos)
            end = told.size();
        std::string word = told.substr(from, end - from);
        if (column > 0 && column + 1 + word.size() > told_width) {
            text += '\n';
            column = 0;
        } else if (column > 0) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        if (end < told.size() && told[end] == '\n') {
            text += '\n';
            column = 0;
        }
        from = end + 1;
    }
    std::string shown;
    if (!dos_name_from_host(text, shown))
        shown = text;
    vPopMsg(-1, -1, shown.c_str());
}

void end_program()
{
    vMouseClearZone(0, 0, 24, 79);
    vMouseAutoOff();
    free_template();
    vClear();
}

}  // namespace

void initialize()
{
    vInit();
    vWindowSetDefaults(0);
    vClear();
    vMouseAutoOn();

    the_template.template_changed = 0;
    the_template.template_loaded = 0;
    the_template.patch_changed = 0;
    the_template.patch_loaded = 0;
    std::snprintf(the_template.template_file_name, name_size, "%s", "*NONE");
    std::snprintf(the_template.patch_file_name, name_size, "%s", "*NONE");

    kT_init_template(&the_template);
    kE_display_literals(&the_template);
    copy_comspec();
}

void free_template()
{
    if (the_template.template_loaded == 1)
        kT_free_template(&the_template);
}

int kelvo_run(const std::string& told)
{
    shell::reset_state();
    initialize();
    // Told where the user sees it: text written before the screen starts is hidden by it, and
    // seen only after the program ends.
    if (!told.empty())
        tell_at_start(told);
    int done = 0;
    while (done == 0)
        done = dispatch(read_command());
    end_program();
    return 0;
}
