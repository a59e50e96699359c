// Whatever ends the program, the terminal must not stay in raw mode with the screen taken.
// On exit the backend gives it back itself. A signal may arrive in the middle of anything,
// the backend's own writing included, so its handler does only what is safe there: it puts
// back the line modes saved at start with tcsetattr, writes fixed reset sequences with
// write(), and then lets the signal's default action end the program (so that the parent
// sees the signal, and a crash still leaves its core dump).
#include "ui/terminal_tty.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "ui/keys.h"

namespace ui {

namespace {

bool installed = false;
termios saved_modes{};
bool have_saved_modes = false;
volatile sig_atomic_t screen_taken = 0;

// Colours and attributes off, the cursor shown, every mouse report off, the cursor keys back
// in normal mode, autowrap on, and the alternate screen left for the one the user had.
constexpr char reset_sequences[] =
    "\033[0m\033[?25h\033[?1000l\033[?1002l\033[?1003l\033[?1006l\033[?1l\033>\033[?7h"
    "\033[?1049l";

// Every signal whose default action ends the process and that can be caught. SIGXFSZ is not
// among them: it is ignored, so that a write past the file size limit fails with its error
// and the save reports it.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
    SIGFPE,    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS,
};

void restore_from_signal()
{
    if (have_saved_modes)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    if (screen_taken == 0)
        return;
    ssize_t ignored = write(STDOUT_FILENO, reset_sequences, sizeof reset_sequences - 1);
    (void)ignored;
}

// Installed with SA_RESETHAND and SA_NODEFER: raising the signal again ends the program by
// its default action at once.
void on_signal(int sig)
{
    restore_from_signal();
    raise(sig);
}

void on_exit_restore() { restore_watched_terminal(); }

void catch_signal(int sig)
{
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

}  // namespace

void note_screen_taken(bool taken) { screen_taken = taken ? 1 : 0; }

void install_terminal_restore()
{
    if (installed)
        return;
    installed = true;
    have_saved_modes = tcgetattr(STDIN_FILENO, &saved_modes) == 0;
    std::atexit(on_exit_restore);
    for (int sig : ending_signals)
        catch_signal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        catch_signal(sig);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

int read_key_no_echo()
{
    termios old{};
    if (tcgetattr(STDIN_FILENO, &old) != 0)
        return key::esc;
    termios raw = old;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char first = key::esc;
    ssize_t got = read(STDIN_FILENO, &first, 1);
    // An escape sequence arrives in one piece: take what follows at once.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    unsigned char rest;
    while (::poll(&p, 1, 20) > 0 && read(STDIN_FILENO, &rest, 1) == 1) {
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    return got == 1 ? first : key::esc;
}

}  // namespace ui
