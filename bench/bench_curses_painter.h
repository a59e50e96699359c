// The reference for what the terminal backend writes: plain ncurses on a pseudo-terminal of
// its own, painting the same screens in the same order and sending what its own update finds
// changed. Each screen is given as the kit's cells; its attributes are mapped as the backend
// maps them (sixteen colours, eight with bold for bright foregrounds, or bold, reverse and
// underline), its glyphs as the same Unicode characters, and the cursor placed or hidden the
// same way, so both write the same change and only the way of writing it differs.
#pragma once

#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncurses.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string>

#include "tests/support/terminal_child.h"
#include "ui/backend.h"
#include "ui/cp437.h"

namespace bench {

// Marks the end of one screen's bytes on the reference's terminal: a device control string,
// which ncurses never sends.
inline const std::string curses_done = "\033P+kelvo-reference\033\\";

inline bool read_whole(int fd, void* into, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, static_cast<char*>(into) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace curses_painter {

// PC colour numbers (blue = 1, red = 4) in curses' order (red = 1, blue = 4).
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

inline int depth_of_terminal()
{
    if (!has_colors() || start_color() != OK || COLORS < 8)
        return 0;
    return COLORS >= 16 ? 16 : 8;
}

inline void make_pairs(int depth)
{
    if (depth == 0)
        return;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            short f = curses_colour[fg & 7];
            if (depth == 16 && (fg & 8) != 0)
                f = static_cast<short>(f + 8);
            init_pair(static_cast<short>(1 + bg * 16 + fg), f, curses_colour[bg]);
        }
}

inline void paint(const ui::Screen& screen, int depth)
{
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            const ui::Cell& cell = screen.cells[r][c];
            int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;  // no blink, as the backend
            attr_t attrs = A_NORMAL;
            short pair = 0;
            if (depth == 0) {
                if (fg & 8)
                    attrs |= A_BOLD;
                if (bg != 0 && (fg & 7) < bg)
                    attrs |= A_REVERSE;
                if (bg == 0 && (fg & 7) == 1)
                    attrs |= A_UNDERLINE;
            } else {
                pair = static_cast<short>(1 + bg * 16 + (depth == 16 ? fg : fg & 7));
                if (depth == 8 && (fg & 8))
                    attrs |= A_BOLD;
            }
            char32_t u =
                cell.ch >= 0x20 && cell.ch < 0x7F ? cell.ch : ui::cp437_to_unicode(cell.ch);
            wchar_t text[2] = {u == 0 ? L' ' : static_cast<wchar_t>(u), L'\0'};
            cchar_t cc;
            setcchar(&cc, text, attrs, pair, nullptr);
            mvadd_wch(r, c, &cc);
        }
}

}  // namespace curses_painter

// The child: ncurses on the terminal `slave`, one screen a record read from `screens_fd`,
// each followed by its refresh and then curses_done.
[[noreturn]] inline void run_curses_painter(const std::string& slave, int screens_fd,
                                            const char* term)
{
    kelvo_test::become_terminal_child(slave, term);
    std::setlocale(LC_ALL, "");
    if (newterm(nullptr, stdout, stdin) == nullptr)
        _exit(123);
    raw();
    noecho();
    nonl();
    int depth = curses_painter::depth_of_terminal();
    curses_painter::make_pairs(depth);
    int cursor = -1;
    ui::Screen screen{};
    while (read_whole(screens_fd, &screen, sizeof screen)) {
        curses_painter::paint(screen, depth);
        int visible = screen.cursor_visible ? 1 : 0;
        if (visible != cursor)
            curs_set(visible);
        cursor = visible;
        leaveok(stdscr, visible ? FALSE : TRUE);
        if (visible)
            move(screen.cursor_row, screen.cursor_col);
        refresh();
        std::fflush(stdout);
        ssize_t ignored = write(STDOUT_FILENO, curses_done.data(), curses_done.size());
        (void)ignored;
    }
    endwin();
    _exit(0);
}

}  // namespace bench
