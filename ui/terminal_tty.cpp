// Whatever ends the program, the terminal must not stay in raw mode with the screen taken:
// on exit, on Ctrl-C-style signals (restore, then die of the same signal so the parent sees
// it) and on crashes (restore, then let the default action make the core dump).
#include "ui/terminal_tty.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <initializer_list>

namespace ui {

namespace {

bool installed = false;

void on_signal(int sig) {
    restore_watched_terminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_exit_restore() { restore_watched_terminal(); }

}  // namespace

void install_terminal_restore() {
    if (installed) return;
    installed = true;
    std::atexit(on_exit_restore);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

int read_key_no_echo() {
    termios old{};
    if (tcgetattr(STDIN_FILENO, &old) != 0) return 27;
    termios raw = old;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char first = 27;
    ssize_t got = read(STDIN_FILENO, &first, 1);
    // An escape sequence arrives in one piece: take what follows at once.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    unsigned char rest;
    while (::poll(&p, 1, 20) > 0 && read(STDIN_FILENO, &rest, 1) == 1) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    return got == 1 ? first : 27;
}

}  // namespace ui
