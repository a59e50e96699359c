// Asking the terminal database about TERM before ncurses takes the screen, since ncurses'
// own start would end the program with its message instead of letting us say why.
// Our header first: term.h defines macros (bell, cursor_visible) that would clash with it.
#include "ui/terminal_tty.h"

#include <ncurses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

namespace ui {

// The screen is written with ECMA-48's sequences; a terminal whose cursor positioning is not
// that is not one of the terminals the program can draw on.
bool terminal_usable()
{
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK)
        return false;
    const char* cup = tigetstr(const_cast<char*>("cup"));
    bool ecma48 = false;
    if (cup != nullptr && cup != reinterpret_cast<const char*>(-1)) {
        const char* moved = tiparm(cup, 4, 9);
        ecma48 = moved != nullptr && std::strcmp(moved, "\033[5;10H") == 0;
    }
    del_curterm(cur_term);
    return ecma48;
}

}  // namespace ui
