// The terminal backend. The program speaks to the terminal itself: its line modes are set
// with termios, the strings that switch its modes (the full screen, the keypad, mouse
// reports) come from its description in the terminal database, and everything it is sent
// goes out through one writer; TerminalOutput makes the screen's bytes, sending only what
// changed and leaving attributes standing between frames. Its keys and mouse reports are
// read as bytes and decoded in one place, with one timer for a lone Esc. The kit shows the
// screen where the program is about to wait, so a key's whole repaint reaches the terminal
// at once. A terminal smaller than 80 x 25 gets a notice instead of a garbled screen, and
// keys wait until it is big enough again, so that nothing is done blind.
#include "ui/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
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

#include "ui/terminal_description.h"
#include "ui/terminal_key_reader.h"
#include "ui/terminal_modes.h"
#include "ui/terminal_notice.h"
#include "ui/terminal_output.h"
#include "ui/terminal_tty.h"
#include "ui/terminal_writer.h"

namespace ui {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read at once; more wait for the next look.
constexpr size_t burst_limit = 512;
// Keys kept while the terminal is too small; more are dropped.
constexpr size_t waiting_limit = 256;

// A resize must wake a wait for keys, and the platform's waits go on after a signal that
// brought no input. So the kit waits on an epoll descriptor that is readable when the
// terminal has input and when a pipe has been written by the SIGWINCH handler.
int resize_pipe[2] = {-1, -1};

void on_resize(int)
{
    int saved = errno;
    char note = 'r';
    ssize_t ignored = ::write(resize_pipe[1], &note, 1);
    (void)ignored;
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
    sigaction(SIGWINCH, &sa, nullptr);
}

// Whether a resize was noted since the last look.
bool drain_resize_notes()
{
    char buf[64];
    bool any = false;
    if (resize_pipe[0] < 0)
        return false;
    while (::read(resize_pipe[0], buf, sizeof buf) > 0)
        any = true;
    return any;
}

ColourDepth colour_depth(int colours)
{
    if (colours < 8)
        return ColourDepth::mono;
    return colours >= 16 ? ColourDepth::sixteen : ColourDepth::eight;
}

bool locale_is_utf8()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

std::string position(int row, int col)
{
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// A terminal whose other side has gone without a hang-up signal reads as ready for ever
// and gives nothing; the program ends as it does on a hang-up instead of waiting on it.
[[noreturn]] void hung_up()
{
    std::raise(SIGHUP);
    std::_Exit(129);  // a hang-up signal that was ignored
}

// What the terminal has sent by now, at most `limit` bytes; empty when nothing waits.
std::string read_waiting(size_t limit)
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1)
        return {};
    if ((p.revents & POLLIN) == 0) {
        if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            hung_up();
        return {};
    }
    std::string bytes(limit, '\0');
    ssize_t n = ::read(STDIN_FILENO, bytes.data(), limit);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        hung_up();
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

class TerminalBackend : public Backend {
public:
    ~TerminalBackend() override { stop(); }

    void start() override
    {
        if (started_)
            return;
        std::setlocale(LC_ALL, "");
        if (tcgetattr(STDIN_FILENO, &shell_modes_) != 0)
            return;
        const char* term = std::getenv("TERM");
        linux_console_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
        description_ = describe_terminal(linux_console_);
        reader_ = KeyReader(description_.keys);
        OutputSettings settings;
        settings.depth = colour_depth(description_.colours);
        settings.utf8 = locale_is_utf8();
        settings.repeat = description_.repeat;
        settings.erase_line = description_.erase_line;
        output_ = TerminalOutput(settings);
        colour_ = settings.depth != ColourDepth::mono;
        started_ = true;
        take_modes();
        // The screen is taken at once: the first frame clears it and writes every cell.
        write_to_terminal(description_.enter_screen + description_.keypad_on);
        catch_resizes();
        drain_resize_notes();
        note_size();
        note_screen_taken(true);
        watch_terminal(this);
    }

    void stop() override
    {
        if (!started_)
            return;
        give_back();
        started_ = false;
        suspended_ = false;
        note_screen_taken(false);
        watch_terminal(nullptr);
    }

    // On exit, where the backend may not be stopped: the terminal as it was.
    void restore()
    {
        if (started_ && !given_back_)
            give_back();
    }

    void show(const Screen& screen) override
    {
        shown_ = screen;
        have_shown_ = true;
        if (!started_ || suspended_)
            return;
        if (lines_ < 25 || cols_ < 80) {
            show_too_small();
            return;
        }
        if (too_small_) {
            too_small_ = false;
            output_.invalidate();
        }
        write_to_terminal(output_.frame(screen));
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

    // What is held back for the rest of a key is decided when its time is up; the kit looks
    // again then.
    int wait_cap_ms() const override
    {
        if (!reader_.holding())
            return -1;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(reader_.deadline() -
                                                                          Clock::now());
        return std::max<int>(1, static_cast<int>(left.count()) + 1);
    }

    void bell() override
    {
        if (started_ && !suspended_) {
            write_to_terminal("\a");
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
        write_to_terminal(mouse_switch(false) + description_.keypad_off + output_.release() +
                          "\033[H\033[2J");
        tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_modes_);
        reader_.clear();
        suspended_ = true;
    }

    void resume() override
    {
        if (!started_ || !suspended_)
            return;
        take_modes();
        write_to_terminal(description_.keypad_on + (mouse_on_ ? description_.mouse_on : ""));
        suspended_ = false;
        output_.invalidate();
        note_size();
    }

    int key_no_echo() override
    {
        if (started_ && !suspended_)
            return key_in_program_modes();
        return read_key_no_echo();
    }

    void mouse(bool on) override
    {
        if (!started_)
            return;
        if (!suspended_ && on != mouse_on_)
            write_to_terminal(on ? description_.mouse_on : description_.mouse_off);
        mouse_on_ = on;
    }

private:
    void take_modes()
    {
        termios modes = program_modes(shell_modes_);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
        given_back_ = false;
    }

    std::string mouse_switch(bool on) const
    {
        if (!mouse_on_)
            return "";
        return on ? description_.mouse_on : description_.mouse_off;
    }

    // Attributes normal, the cursor shown at the bottom left (where a terminal with no
    // alternate screen goes on from), mouse reports and the keypad off, the user's screen
    // back, and the line modes as they were.
    void give_back()
    {
        std::string bytes;
        if (!suspended_)
            bytes += mouse_switch(false) + description_.keypad_off;
        bytes +=
            output_.release() + position(std::max(lines_, 1) - 1, 0) + description_.leave_screen;
        write_to_terminal(bytes);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_modes_);
        given_back_ = true;
    }

    // The terminal's size as it tells it, else as its description gives it. A terminal that
    // scrolls when its last cell is written must not get that cell written when the screen
    // reaches it.
    void note_size()
    {
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
            lines_ = size.ws_row;
            cols_ = size.ws_col;
        } else {
            lines_ = description_.height > 0 ? description_.height : 24;
            cols_ = description_.width > 0 ? description_.width : 80;
        }
        output_.set_avoid_corner(description_.wraps_at_margin && !description_.delayed_wrap &&
                                 lines_ == 25 && cols_ == 80);
    }

    void show_too_small()
    {
        bool fresh = !too_small_ || notice_cols_ != cols_ || notice_lines_ != lines_;
        too_small_ = true;
        if (!fresh)
            return;
        notice_cols_ = cols_;
        notice_lines_ = lines_;
        std::vector<std::string> lines = too_small_notice(cols_, lines_);
        int count = static_cast<int>(lines.size());
        int top = lines_ > count ? (lines_ - count) / 2 : 0;
        std::vector<int> cols;
        for (const std::string& line : lines)
            cols.push_back(std::max(0, (cols_ - static_cast<int>(line.size())) / 2));
        if (count > lines_ && lines_ > 0)
            lines.resize(static_cast<size_t>(lines_));
        write_to_terminal(output_.notice(lines, top, cols));
    }

    void resized()
    {
        output_.invalidate();
        notice_cols_ = notice_lines_ = -1;
        note_size();
        if (have_shown_)
            show(shown_);
    }

    void push(const InputEvent& e)
    {
        if (pending_.size() >= waiting_limit)
            return;
        if (e.kind != InputEvent::key_press &&
            (e.row >= 25 || e.col >= 80 || too_small_))  // a click off the kit's screen
            return;
        pending_.push_back(e);
    }

    void read_burst()
    {
        if (drain_resize_notes())
            resized();
        std::string bytes = read_waiting(burst_limit);
        if (bytes.empty() && !reader_.holding())
            return;
        std::vector<InputEvent> events;
        reader_.take(bytes, Clock::now(), events);
        for (const InputEvent& e : events)
            push(e);
    }

    // One key, waiting for it; the rest of what came with it is dropped.
    int key_in_program_modes()
    {
        for (;;) {
            int timeout = -1;
            if (reader_.holding()) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    reader_.deadline() - Clock::now());
                timeout = std::max<int>(0, static_cast<int>(left.count()) + 1);
            }
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, timeout) < 0 && errno != EINTR)
                hung_up();
            std::vector<InputEvent> events;
            reader_.take(read_waiting(burst_limit), Clock::now(), events);
            for (const InputEvent& e : events) {
                if (e.kind == InputEvent::key_press) {
                    reader_.clear();
                    return e.key;
                }
            }
        }
    }

    TerminalDescription description_;
    termios shell_modes_{};
    KeyReader reader_;
    TerminalOutput output_;
    bool started_ = false;
    bool suspended_ = false;
    bool given_back_ = true;
    bool colour_ = false;
    bool linux_console_ = false;
    int lines_ = 0, cols_ = 0;
    bool too_small_ = false;
    int notice_cols_ = -1;
    int notice_lines_ = -1;
    bool have_shown_ = false;
    bool mouse_on_ = false;
    Screen shown_{};  // what the kit asked for last
    std::deque<InputEvent> pending_;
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
