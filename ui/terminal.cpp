// The ncurses backend. It keeps the screen it showed last and redraws only the cells that
// changed; a terminal smaller than 80 x 25 gets a message instead of a garbled screen, and
// the full screen comes back when it is made big enough.
#define NCURSES_WIDECHAR 1
#include "ui/terminal.h"

#include <ncurses.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "ui/cp437.h"
#include "ui/terminal_keys.h"
#include "ui/terminal_tty.h"

namespace ui {

namespace {

// Long enough to tell an Esc key from the start of a sequence over a slow line, short
// enough that a lone Esc feels immediate.
constexpr int escape_delay_ms = 50;
constexpr int burst_limit = 512;
constexpr int progress_interval_ms = 100;

// PC colour numbers (blue = 1, red = 4) in curses' order (red = 1, blue = 4).
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class TerminalBackend : public Backend {
public:
    ~TerminalBackend() override { stop(); }

    void start() override {
        if (started_) return;
        std::setlocale(LC_ALL, "");
        set_escdelay(escape_delay_ms);
        term_ = newterm(nullptr, stdout, stdin);
        if (term_ == nullptr) return;
        set_term(term_);
        started_ = true;
        raw();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        nodelay(stdscr, TRUE);
        meta(stdscr, TRUE);
        set_escdelay(escape_delay_ms);
        setup_colours();
        const char* term = std::getenv("TERM");
        linux_console_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
        full_redraw_ = true;
        watch_terminal(this);
    }

    void stop() override {
        if (!started_) return;
        mouse(false);
        endwin();
        started_ = false;
        watch_terminal(nullptr);
    }

    void restore() {
        if (started_ && !isendwin()) endwin();
    }

    void show(const Screen& screen) override {
        shown_ = screen;
        have_shown_ = true;
        last_show_ = std::chrono::steady_clock::now();
        if (!started_ || suspended_) return;
        if (LINES < 25 || COLS < 80) {
            show_too_small();
            return;
        }
        if (too_small_) {
            too_small_ = false;
            full_redraw_ = true;
            clear();
        }
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                const Cell& cell = screen.cells[r][c];
                const Cell& old = last_.cells[r][c];
                if (!full_redraw_ && cell.ch == old.ch && cell.attr == old.attr) continue;
                draw_cell(r, c, cell);
            }
        last_ = screen;
        full_redraw_ = false;
        curs_set(screen.cursor_visible ? 1 : 0);
        move(screen.cursor_row, screen.cursor_col);
        refresh();
    }

    // The kit shows the screen before every wait; a long stretch of work without one (a
    // progress window) is still shown now and then.
    void changed(const Screen& screen) override {
        auto now = std::chrono::steady_clock::now();
        if (now - last_show_ < std::chrono::milliseconds(progress_interval_ms)) return;
        show(screen);
    }

    bool poll(InputEvent& event) override {
        if (pending_.empty() && started_ && !suspended_) read_burst();
        if (pending_.empty()) return false;
        event = pending_.front();
        pending_.pop_front();
        return true;
    }

    int input_fd() const override { return STDIN_FILENO; }

    void bell() override {
        if (started_ && !suspended_)
            beep();
        else
            std::fputc('\a', stdout);
    }

    int display_class() const override { return colour_ ? 1 : 0; }

    void suspend() override {
        if (!started_ || suspended_) return;
        def_prog_mode();
        endwin();
        suspended_ = true;
    }

    void resume() override {
        if (!started_ || !suspended_) return;
        reset_prog_mode();
        suspended_ = false;
        full_redraw_ = true;
        clearok(curscr, TRUE);
        refresh();
    }

    int key_no_echo() override {
        if (started_ && !suspended_) return key_in_curses();
        return read_key_no_echo();
    }

    void mouse(bool on) override {
        if (!started_) return;
        mmask_t mask = on ? (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON3_PRESSED |
                             BUTTON3_CLICKED)
                          : 0;
        mouseinterval(0);
        mousemask(mask, nullptr);
    }

private:
    void setup_colours() {
        colour_ = has_colors() && start_color() == OK;
        if (!colour_) return;
        sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 129;
        for (int bg = 0; bg < 8; ++bg) {
            for (int fg = 0; fg < (sixteen_ ? 16 : 8); ++fg) {
                int pair = pair_of(fg, bg);
                if (pair == 0) continue;
                short f = static_cast<short>(curses_colour[fg & 7] + ((fg & 8) ? 8 : 0));
                init_pair(static_cast<short>(pair), f, curses_colour[bg]);
            }
        }
    }

    // Pair numbers from 1; a combination the terminal has no pair for falls back to pair 0.
    int pair_of(int fg, int bg) const {
        int pair = sixteen_ ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7);
        return pair < COLOR_PAIRS ? pair : 0;
    }

    void draw_cell(int r, int c, const Cell& cell) {
        int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;  // the blink bit is ignored
        attr_t attrs = A_NORMAL;
        short pair = 0;
        if (colour_) {
            pair = static_cast<short>(pair_of(fg, bg));
            if (!sixteen_ && (fg & 8)) attrs |= A_BOLD;
        } else {
            // A monochrome screen: bright, reverse (a light background) and underline (the
            // PC's blue on black).
            if (fg & 8) attrs |= A_BOLD;
            if (bg != 0 && (fg & 7) < bg) attrs |= A_REVERSE;
            if (bg == 0 && (fg & 7) == 1) attrs |= A_UNDERLINE;
        }
        wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        mvadd_wch(r, c, &cc);
    }

    void show_too_small() {
        too_small_ = true;
        std::string text = "Kelvo needs a terminal of at least 80 x 25; this one is " +
                           std::to_string(COLS) + " x " + std::to_string(LINES) + ".";
        erase();
        // Broken between words into lines the terminal can hold, centred.
        int width = COLS > 0 ? COLS : 1;
        std::vector<std::string> lines(1);
        size_t from = 0;
        while (from < text.size()) {
            size_t space = text.find(' ', from);
            std::string word = text.substr(from, space == std::string::npos ? std::string::npos
                                                                             : space - from);
            from = space == std::string::npos ? text.size() : space + 1;
            std::string& line = lines.back();
            if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width)
                lines.emplace_back(word);
            else
                line += (line.empty() ? "" : " ") + word;
        }
        int row = LINES > static_cast<int>(lines.size())
                      ? (LINES - static_cast<int>(lines.size())) / 2
                      : 0;
        for (const std::string& line : lines) {
            int col = (width - static_cast<int>(line.size())) / 2;
            mvaddnstr(row++, col < 0 ? 0 : col, line.c_str(), width);
        }
        curs_set(0);
        refresh();
    }

    void read_burst() {
        std::vector<int> codes;
        auto flush_keys = [&] {
            for (int k : decode_keys(codes, linux_console_)) {
                InputEvent e;
                e.kind = InputEvent::key_press;
                e.key = k;
                pending_.push_back(e);
            }
            codes.clear();
        };
        for (int n = 0; n < burst_limit; ++n) {
            int c = getch();
            if (c == ERR) {
                if (n == 0) end_if_hung_up();
                break;
            }
            if (c == KEY_MOUSE) {
                flush_keys();
                take_mouse();
            } else if (c == KEY_RESIZE) {
                full_redraw_ = true;
                if (have_shown_) show(shown_);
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
        flush_keys();
    }

    void push_key(int k) {
        InputEvent e;
        e.kind = InputEvent::key_press;
        e.key = k;
        pending_.push_back(e);
    }

    void take_mouse() {
        MEVENT m;
        while (getmouse(&m) == OK) {
            InputEvent e;
            if (m.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED))
                e.kind = InputEvent::left_click;
            else if (m.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED))
                e.kind = InputEvent::right_click;
            else
                continue;
            if (m.y < 0 || m.y >= 25 || m.x < 0 || m.x >= 80 || too_small_) continue;
            e.row = m.y;
            e.col = m.x;
            pending_.push_back(e);
        }
    }

    // A terminal whose other side has gone without a hang-up signal reads as ready for ever
    // and gives nothing; the program ends as it does on a hang-up instead of waiting on it.
    static void end_if_hung_up() {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            std::raise(SIGHUP);
    }

    int key_in_curses() {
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
            if (!keys.empty()) k = keys.front();
        }
        nodelay(stdscr, TRUE);
        return k;
    }

    SCREEN* term_ = nullptr;
    bool started_ = false;
    bool suspended_ = false;
    bool colour_ = false;
    bool sixteen_ = false;
    bool linux_console_ = false;
    bool too_small_ = false;
    bool full_redraw_ = true;
    bool have_shown_ = false;
    Screen last_{};   // what the terminal shows
    Screen shown_{};  // what the kit asked for last
    std::deque<InputEvent> pending_;
    std::chrono::steady_clock::time_point last_show_{};
};

TerminalBackend* watched = nullptr;

}  // namespace

void watch_terminal(Backend* backend) { watched = static_cast<TerminalBackend*>(backend); }

void restore_watched_terminal() {
    if (watched != nullptr) watched->restore();
}

std::unique_ptr<Backend> make_terminal_backend() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "Kelvo needs a terminal to run in.\n");
        return nullptr;
    }
    if (!terminal_described()) {
        const char* term = std::getenv("TERM");
        std::fprintf(stderr, "Kelvo cannot use this terminal (TERM=%s).\n",
                     term != nullptr ? term : "");
        return nullptr;
    }
    install_terminal_restore();
    return std::make_unique<TerminalBackend>();
}

}  // namespace ui
