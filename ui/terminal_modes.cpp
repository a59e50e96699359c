/*
 * Edits a copy of the user's modes, so settings not named here carry over unchanged.
 */
#include "ui/terminal_modes.h"

namespace ui {

termios program_modes(const termios& shell)
{
    termios t = shell;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    t.c_iflag &=
        ~static_cast<tcflag_t>(IXON | IXOFF | BRKINT | PARMRK | ISTRIP | ICRNL | INLCR | IGNCR);
    // The size field is cleared first because CS8 is merged in with OR.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

}  // namespace ui
