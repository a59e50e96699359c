#include "shell/shell.h"
#include "ui/kit.h"

namespace {

const char* const exit_prompt = "Do you want to end the program?";
const char* const exit_cancel[] = {"Exit", "Cancel", nullptr};

}  // namespace

// A Discard at the save-changes question stands even when the user then stays.
int prompt_exit()
{
    if (check_patch() == 0)
        return 0;
    return vPopMsgButtons(-1, -1, exit_prompt, exit_cancel, 1) == 1 ? 1 : 0;
}
