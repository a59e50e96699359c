// The terminal backend. ncurses keeps the terminal's line modes, reads its keys and mouse
// reports and tells of resizes; the screen itself is written by TerminalOutput, which sends
// only what changed and leaves attributes standing between frames. The kit shows the screen
// where the program is about to wait, so a key's whole repaint reaches the terminal at once.
// A terminal smaller than 80 x 25 gets a notice instead of a garbled screen, and keys wait
// until it is big enough again, so that nothing is done blind.
#include "ui/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <ncurses.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ui/terminal_keys.h"
#include "ui/terminal_notice.h"
#include "ui/terminal_output.h"
#include "ui/terminal_tty.h"

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

// Long enough to tell an Esc key from the start of a sequence over a slow line, short
// enough that a lone Esc feels immediate.
constexpr int escape_delay_ms = 50;
// A sequence whose start has come waits this much longer for its rest, which a slow link may
// deliver late; only a key that is no key of the editor's (Alt-[) ever waits for nothing.
constexpr int split_window_ms = 300;
// More than this at the end of a burst is no key's unfinished sequence.
constexpr size_t held_limit = 32;
constexpr int burst_limit = 512;
// Keys kept while the terminal is too small; more are dropped.
constexpr size_t waiting_limit = 256;

void emit(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // a terminal gone: its input side ends the program
        done += static_cast<size_t>(n);
    }
}

// A resize must wake a wait for keys, and the platform's waits go on after a signal that
// brought no input. So the kit waits on an epoll descriptor that is readable when the
// terminal has input and when a pipe has been written by the SIGWINCH handler, which then
// hands the signal on to ncurses' own handler so that getch() reports the resize.
int resize_pipe[2] = {-1, -1};
struct sigaction curses_winch {};

void on_resize(int sig)
{
    int saved = errno;
    char note = 'r';
    ssize_t ignored = ::write(resize_pipe[1], &note, 1);
    (void)ignored;
    if ((curses_winch.sa_flags & SA_SIGINFO) == 0 && curses_winch.sa_handler != SIG_DFL &&
        curses_winch.sa_handler != SIG_IGN)
        curses_winch.sa_handler(sig);
    errno = saved;
}

// Made once for the life of the program: the handler may run at any time after.
int input_waiter()
{
    static int waiter = [] {
        if (pipe2(resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
            return -1;
        int fd = epoll_create1(EPOLL_CLOEXEC);
        if (fd < 0)
            return -1;
        epoll_event in{};
        in.events = EPOLLIN;
        in.data.fd = STDIN_FILENO;
        epoll_event resize{};
        resize.events = EPOLLIN;
        resize.data.fd = resize_pipe[0];
        if (epoll_ctl(fd, EPOLL_CTL_ADD, STDIN_FILENO, &in) != 0 ||
            epoll_ctl(fd, EPOLL_CTL_ADD, resize_pipe[0], &resize) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }();
    return waiter;
}

// After ncurses has put its handler in place at the start.
void catch_resizes()
{
    static bool caught = false;
    if (caught || input_waiter() < 0)
        return;
    caught = true;
    struct sigaction sa {};
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, &curses_winch);
}

void drain_resize_notes()
{
    char buf[64];
    if (resize_pipe[0] < 0)
        return;
    while (::read(resize_pipe[0], buf, sizeof buf) > 0) {
    }
}

ColourDepth colour_depth()
{
    int colours = tigetnum(const_cast<char*>("colors"));
    const char* setaf = tigetstr(const_cast<char*>("setaf"));
    bool can = setaf != nullptr && setaf != reinterpret_cast<const char*>(-1);
    if (!can || colours < 8)
        return ColourDepth::mono;
    return colours >= 16 ? ColourDepth::sixteen : ColourDepth::eight;
}

bool locale_is_utf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

class TerminalBackend : public Backend {
public:
    ~TerminalBackend() override { stop(); }

    void start() override
    {
        if (started_)
            return;
        std::setlocale(LC_ALL, "");
        set_escdelay(escape_delay_ms);
        term_ = newterm(nullptr, stdout, stdin);
        if (term_ == nullptr)
            return;
        set_term(term_);
        started_ = true;
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        meta(stdscr, TRUE);
        leaveok(stdscr, TRUE);  // the cursor is ours to place
        set_escdelay(escape_delay_ms);
        OutputSettings settings;
        settings.depth = colour_depth();
        settings.utf8 = locale_is_utf8();
        const char* rep = tigetstr(const_cast<char*>("rep"));
        settings.repeat = rep != nullptr && rep != reinterpret_cast<const char*>(-1);
        output_ = TerminalOutput(settings);
        colour_ = settings.depth != ColourDepth::mono;
        const char* term = std::getenv("TERM");
        linux_console_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
        // ncurses takes the screen (the alternate one, cleared) now, before anything of ours.
        refresh();
        catch_resizes();
        note_size();
        note_screen_taken(true);
        watch_terminal(this);
    }

    void stop() override
    {
        if (!started_)
            return;
        mouse(false);
        emit(output_.release());
        endwin();
        started_ = false;
        note_screen_taken(false);
        watch_terminal(nullptr);
    }

    void restore()
    {
        if (!started_ || isendwin())
            return;
        emit(output_.release());
        endwin();
    }

    void show(const Screen& screen) override
    {
        shown_ = screen;
        have_shown_ = true;
        if (!started_ || suspended_)
            return;
        if (LINES < 25 || COLS < 80) {
            show_too_small();
            return;
        }
        if (too_small_) {
            too_small_ = false;
            output_.invalidate();
        }
        emit(output_.frame(screen));
    }

    bool poll(InputEvent& event) override
    {
        // While the terminal is too small the keys stay here, and reading goes on so that
        // the resize that ends it is seen.
        if ((pending_.empty() || too_small_) && started_ && !suspended_)
            read_burst();
        if (pending_.empty() || too_small_)
            return false;
        event = pending_.front();
        pending_.pop_front();
        return true;
    }

    int input_fd() const override
    {
        int waiter = input_waiter();
        return waiter >= 0 ? waiter : STDIN_FILENO;
    }

    // The start of a split sequence is held back; the kit looks again when its wait is over.
    int wait_cap_ms() const override
    {
        if (held_.empty())
            return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            held_since_ + std::chrono::milliseconds(split_window_ms) - Clock::now());
        return std::max<int>(1, static_cast<int>(left.count()) + 1);
    }

    void bell() override
    {
        if (started_ && !suspended_) {
            emit("\a");
        } else {
            std::fputc('\a', stdout);
            std::fflush(stdout);
        }
    }

    int display_class() const override { return colour_ ? 1 : 0; }

    // The command interpreter runs on the alternate screen, cleared, in the terminal's own
    // line modes; the screen the user had before the program stays untouched beneath.
    void suspend() override
    {
        if (!started_ || suspended_)
            return;
        mouse_before_suspend_ = mouse_on_;
        mouse(false);
        keypad(stdscr, FALSE);
        refresh();  // what ncurses sent for these goes out before the clear
        emit(output_.release() + "\033[H\033[2J");
        def_prog_mode();
        reset_shell_mode();
        suspended_ = true;
    }

    void resume() override
    {
        if (!started_ || !suspended_)
            return;
        reset_prog_mode();
        keypad(stdscr, TRUE);
        if (mouse_before_suspend_)
            mouse(true);
        refresh();
        suspended_ = false;
        output_.invalidate();
        note_size();
    }

    int key_no_echo() override
    {
        if (started_ && !suspended_)
            return key_in_curses();
        return read_key_no_echo();
    }

    void mouse(bool on) override
    {
        if (!started_)
            return;
        mmask_t mask =
            on ? (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON3_PRESSED | BUTTON3_CLICKED) : 0;
        mouseinterval(0);
        mousemask(mask, nullptr);
        mouse_on_ = on;
        refresh();  // sends what ncurses wrote for it
    }

private:
    // A terminal that scrolls when its last cell is written must not get that cell written
    // when the screen reaches it.
    void note_size()
    {
        bool margins = tigetflag(const_cast<char*>("am")) > 0;
        bool delayed_wrap = tigetflag(const_cast<char*>("xenl")) > 0;
        output_.set_avoid_corner(margins && !delayed_wrap && LINES == 25 && COLS == 80);
    }

    void show_too_small()
    {
        bool fresh = !too_small_ || notice_cols_ != COLS || notice_lines_ != LINES;
        too_small_ = true;
        if (!fresh)
            return;
        notice_cols_ = COLS;
        notice_lines_ = LINES;
        std::vector<std::string> lines = too_small_notice(COLS, LINES);
        int count = static_cast<int>(lines.size());
        int top = LINES > count ? (LINES - count) / 2 : 0;
        std::vector<int> cols;
        for (const std::string& line : lines)
            cols.push_back(std::max(0, (COLS - static_cast<int>(line.size())) / 2));
        if (count > LINES && LINES > 0)
            lines.resize(static_cast<size_t>(LINES));
        emit(output_.notice(lines, top, cols));
    }

    void resized()
    {
        // ncurses redraws its own (empty) screen after a resize at the next chance; let it do
        // so now, before the screen is written again in full.
        refresh();
        output_.invalidate();
        notice_cols_ = notice_lines_ = -1;
        note_size();
        if (have_shown_)
            show(shown_);
    }

    void push_key(int k)
    {
        if (pending_.size() >= waiting_limit)
            return;
        InputEvent e;
        e.kind = InputEvent::key_press;
        e.key = k;
        pending_.push_back(e);
    }

    void read_burst()
    {
        drain_resize_notes();  // getch() tells of the resize itself
        std::vector<int> codes = std::move(held_);
        held_.clear();
        auto flush_keys = [&] {
            for (int k : decode_keys(codes, linux_console_))
                push_key(k);
            codes.clear();
        };
        for (int n = 0; n < burst_limit; ++n) {
            int c = getch();
            if (c == ERR) {
                if (n == 0)
                    end_if_hung_up();
                break;
            }
            if (c == KEY_MOUSE) {
                flush_keys();
                take_mouse();
            } else if (c == KEY_RESIZE) {
                flush_keys();
                resized();
            } else if (c > KEY_MAX) {
                flush_keys();
                // A key the terminal description defines beyond the standard set: by its
                // name where we know it, else by the sequence it stands for.
                int k = key_from_extended_name(keyname(c));
                if (k != 0) {
                    push_key(k);
                } else if (char* seq = keybound(c, 0); seq != nullptr) {
                    for (const char* b = seq; *b != '\0'; ++b)
                        codes.push_back(static_cast<unsigned char>(*b));
                    std::free(seq);
                    flush_keys();
                }
            } else {
                codes.push_back(c);
            }
        }
        hold_unfinished(codes);
        flush_keys();
    }

    // Keeps back the start of a key whose rest has not come yet, for as long as the split
    // window from when it was first kept; after that it is decoded as it stands.
    void hold_unfinished(std::vector<int>& codes)
    {
        size_t tail = unfinished_tail(codes);
        auto now = Clock::now();
        if (tail == 0 || tail > held_limit) {
            holding_ = false;
            return;
        }
        if (!holding_) {
            holding_ = true;
            held_since_ = now;
        }
        if (now - held_since_ >= std::chrono::milliseconds(split_window_ms)) {
            holding_ = false;
            return;
        }
        held_.assign(codes.end() - static_cast<long>(tail), codes.end());
        codes.resize(codes.size() - tail);
    }

    void take_mouse()
    {
        MEVENT m;
        while (getmouse(&m) == OK) {
            InputEvent e;
            if (m.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))
                e.kind = InputEvent::left_click;
            else if (m.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED))
                e.kind = InputEvent::right_click;
            else
                continue;
            if (m.y < 0 || m.y >= 25 || m.x < 0 || m.x >= 80 || too_small_)
                continue;
            e.row = m.y;
            e.col = m.x;
            if (pending_.size() < waiting_limit)
                pending_.push_back(e);
        }
    }

    // A terminal whose other side has gone without a hang-up signal reads as ready for ever
    // and gives nothing; the program ends as it does on a hang-up instead of waiting on it.
    static void end_if_hung_up()
    {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            std::raise(SIGHUP);
    }

    int key_in_curses()
    {
        nodelay(stdscr, FALSE);
        std::vector<int> codes;
        int k = 0;
        while (k == 0) {
            codes.assign(1, getch());
            if (codes.front() == ERR) {
                end_if_hung_up();
                continue;
            }
            nodelay(stdscr, TRUE);
            for (int c = getch(); c != ERR && codes.size() < burst_limit; c = getch())
                codes.push_back(c);
            nodelay(stdscr, FALSE);
            std::vector<int> keys = decode_keys(codes, linux_console_);
            if (!keys.empty())
                k = keys.front();
        }
        nodelay(stdscr, TRUE);
        return k;
    }

    SCREEN* term_ = nullptr;
    TerminalOutput output_;
    bool started_ = false;
    bool suspended_ = false;
    bool colour_ = false;
    bool linux_console_ = false;
    bool too_small_ = false;
    int notice_cols_ = -1;
    int notice_lines_ = -1;
    bool have_shown_ = false;
    bool mouse_on_ = false;
    bool mouse_before_suspend_ = false;
    Screen shown_{};  // what the kit asked for last
    std::deque<InputEvent> pending_;
    std::vector<int> held_;  // the start of a split key sequence
    bool holding_ = false;
    Clock::time_point held_since_{};
};

TerminalBackend* watched = nullptr;

}  // namespace

void watch_terminal(Backend* backend) { watched = static_cast<TerminalBackend*>(backend); }

void restore_watched_terminal()
{
    if (watched != nullptr)
        watched->restore();
}

std::unique_ptr<Backend> make_terminal_backend()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "Kelvo needs a terminal to run in.\n");
        return nullptr;
    }
    if (!terminal_usable()) {
        const char* term = std::getenv("TERM");
        std::fprintf(stderr, "Kelvo cannot use this terminal (TERM=%s).\n",
                     term != nullptr ? term : "");
        return nullptr;
    }
    install_terminal_restore();
    return std::make_unique<TerminalBackend>();
}

}  // namespace ui
