// The program: the emulated PC with its card and whatever is at the far end of the cable, the
// terminal as the kit's screen, and the editor. With arguments it is one of the command line's
// subcommands instead, which never start the terminal.
#include <memory>

#include "cli/command_line.h"
#include "platform/pc.h"
#include "shell/kelvo.h"
#include "shell/machine.h"
#include "ui/kit.h"
#include "ui/terminal.h"

int main(int argc, char** argv)
{
    if (argc > 1)
        return kelvo_command_line(argc, argv);

    machine_report machine = attach_machine(true);
    vSetIdle(pc::idle);
    pc::set_wait_hook(vShowChanges);
    std::unique_ptr<ui::Backend> backend = ui::make_terminal_backend();
    if (backend == nullptr)
        return 1;
    vSetBackend(backend.get());

    int code = kelvo_run(machine.told);
    close_card();
    vExit();
    return code;
}
