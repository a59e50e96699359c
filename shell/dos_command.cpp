#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_shell.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "ui/kit.h"

namespace {

// The word that ends the interpreter: DOS's EXIT for the one COMSPEC names; a POSIX shell,
// taken from SHELL, knows only its lower-case exit.
const char* return_message()
{
    if (std::getenv("COMSPEC") != nullptr)
        return "\n\nType EXIT to return to Kelvo.";
    return "\n\nType exit to return to Kelvo.";
}

}  // namespace

// The interpreter gets the terminal in its normal mode on a clean screen, the cursor at the
// top; nothing of the editor is kept aside, the screen is rebuilt from the template and the
// patch afterwards. The message ends its line, so that the interpreter's prompt starts one.
void dos_shell()
{
    vClear();
    vSuspend();
    std::fputs(return_message(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);

    int error = dos_run_interpreter(shell::comspec);
    if (error != 0)
        std::fprintf(stderr, "Error shelling to DOS: %s\n", std::strerror(error));

    std::fputs("\nPress any key to continue.", stdout);
    std::fflush(stdout);
    vKeyNoEcho();
    vResume();

    kE_display_literals(&the_template);
    if (the_template.patch_loaded == 1)
        kE_display_fields(&the_template);
}
