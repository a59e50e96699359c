#include <cstdio>
#include <cstring>

#include "platform/dos_shell.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "ui/kit.h"

// The interpreter gets the terminal in its normal mode; nothing of the editor is kept aside,
// the screen is rebuilt from the template and the patch afterwards.
void dos_shell()
{
    vClear();
    vSuspend();
    std::fputs("\n\nType EXIT to return to Kelvo.", stdout);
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
