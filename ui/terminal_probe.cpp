// Asking the terminal database about TERM before ncurses takes the screen, since ncurses'
// own start would end the program with its message instead of letting us say why.
// Our header first: term.h defines macros (bell, cursor_visible) that would clash with it.
#include "ui/terminal_tty.h"

#include <ncurses.h>
#include <term.h>
#include <unistd.h>

namespace ui {

bool terminal_described() {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return false;
    del_curterm(cur_term);
    return true;
}

}  // namespace ui
