// Writing the screen's changes. The terminal's own state is followed as far as it is known:
// the cells it shows, the attribute in force and where its cursor stands. A cursor that has
// just written the last column of a row may be waiting to wrap, so it is taken as unknown.
#include "ui/terminal_output.h"

#include <climits>
#include <cwchar>
#include <string>

#include "ui/cp437.h"

namespace ui {

namespace {

// PC colour numbers (blue = 1, red = 4) in ECMA-48's order (red = 1, blue = 4).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) { out += std::to_string(n); }

std::string position(int row, int col)
{
    return "\033[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

bool one_byte(uint8_t ch) { return ch >= 0x20 && ch < 0x7F; }

// A glyph beyond ASCII on a terminal that does not take UTF-8: its own character where the
// locale has one, an ASCII look-alike for lines and blocks, else a question mark.
void approximate(std::string& out, char32_t u)
{
    if (u == 0x2500 || u == 0x2550) {
        out += '-';
    } else if (u == 0x2502 || u == 0x2551) {
        out += '|';
    } else if (u >= 0x2500 && u <= 0x257F) {
        out += '+';
    } else if (u >= 0x2580 && u <= 0x259F) {
        out += '#';
    } else {
        char buf[MB_LEN_MAX];
        std::mbstate_t state{};
        size_t n = std::wcrtomb(buf, static_cast<wchar_t>(u), &state);
        if (n == static_cast<size_t>(-1) || n == 0)
            out += '?';
        else
            out.append(buf, n);
    }
}

}  // namespace

void TerminalOutput::invalidate()
{
    valid_ = false;
    sgr_known_ = false;
    cursor_row_ = cursor_col_ = -1;
    cursor_visible_ = -1;
}

TerminalOutput::Sgr TerminalOutput::sgr_of(uint8_t attr) const
{
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;  // the blink bit is ignored
    Sgr s;
    switch (settings_.depth) {
    case ColourDepth::sixteen:
        s.fg = ((fg & 8) ? 90 : 30) + ansi_colour[fg & 7];
        s.bg = 40 + ansi_colour[bg];
        break;
    case ColourDepth::eight:
        s.fg = 30 + ansi_colour[fg & 7];
        s.bg = 40 + ansi_colour[bg];
        s.bold = (fg & 8) != 0;
        break;
    case ColourDepth::mono:
        // Bright, reverse for a light background, underline for the PC's blue on black.
        s.bold = (fg & 8) != 0;
        s.reverse = bg != 0 && (fg & 7) < bg;
        s.underline = bg == 0 && (fg & 7) == 1;
        break;
    }
    return s;
}

// One sequence with only what changes; everything from scratch when the state is not known.
void TerminalOutput::set_sgr(std::string& out, const Sgr& want)
{
    if (sgr_known_ && want == sgr_)
        return;
    std::vector<int> params;
    Sgr from = sgr_;
    if (!sgr_known_) {
        params.push_back(0);
        from = Sgr{};
    }
    if (want.bold != from.bold)
        params.push_back(want.bold ? 1 : 22);
    if (want.underline != from.underline)
        params.push_back(want.underline ? 4 : 24);
    if (want.reverse != from.reverse)
        params.push_back(want.reverse ? 7 : 27);
    if (want.fg != from.fg)
        params.push_back(want.fg);
    if (want.bg != from.bg)
        params.push_back(want.bg);
    out += "\033[";
    for (size_t i = 0; i < params.size(); ++i) {
        if (i > 0)
            out += ';';
        append_number(out, params[i]);
    }
    out += 'm';
    sgr_ = want;
    sgr_known_ = true;
}

// The cheapest of: writing again the unchanged cells between (when they need no other
// attribute and one byte each), a move to the right, or the absolute position.
void TerminalOutput::move_to(std::string& out, const Screen& screen, int row, int col)
{
    if (cursor_row_ == row && cursor_col_ == col)
        return;
    std::string best = position(row, col);
    if (cursor_row_ == row && cursor_col_ >= 0 && cursor_col_ < col) {
        int gap = col - cursor_col_;
        std::string right = gap == 1 ? "\033[C" : "\033[" + std::to_string(gap) + "C";
        if (right.size() < best.size())
            best = right;
        if (gap < static_cast<int>(best.size())) {
            std::string again;
            for (int c = cursor_col_; c < col; ++c) {
                const Cell& cell = screen.cells[row][c];
                if (!one_byte(cell.ch) || !sgr_known_ || !(sgr_of(cell.attr) == sgr_)) {
                    again.clear();
                    break;
                }
                again += static_cast<char>(cell.ch);
            }
            if (!again.empty())
                best = again;
        }
    }
    out += best;
    cursor_row_ = row;
    cursor_col_ = col;
}

void TerminalOutput::put_glyph(std::string& out, uint8_t ch) const
{
    if (one_byte(ch)) {
        out += static_cast<char>(ch);
        return;
    }
    char32_t u = cp437_to_unicode(ch);
    if (settings_.utf8)
        append_utf8(out, u);
    else
        approximate(out, u);
}

// How many cells from `col` to the row's end are one blank in one attribute that erasing the
// line gives (a background colour, no reverse or underline); 0 where erasing cannot write
// them.
int TerminalOutput::blank_to_end(const Screen& screen, int row, int col) const
{
    const Cell& first = screen.cells[row][col];
    Sgr sgr = sgr_of(first.attr);
    if (!settings_.erase_line || first.ch != ' ' || sgr.reverse || sgr.underline)
        return 0;
    for (int c = col + 1; c < 80; ++c)
        if (screen.cells[row][c].ch != ' ' || screen.cells[row][c].attr != first.attr)
            return 0;
    return 80 - col;
}

std::string TerminalOutput::frame(const Screen& screen)
{
    std::string out;
    bool all = !valid_;
    if (all) {
        set_sgr(out, sgr_of(0x07));
        out += "\033[H\033[2J";
        cursor_row_ = cursor_col_ = 0;
    }
    for (int r = 0; r < 25; ++r) {
        int last = settings_.avoid_corner && r == 24 ? 78 : 79;
        for (int c = 0; c <= last; ++c) {
            const Cell& cell = screen.cells[r][c];
            const Cell& old = shown_.cells[r][c];
            if (!all && cell.ch == old.ch && cell.attr == old.attr)
                continue;
            move_to(out, screen, r, c);
            set_sgr(out, sgr_of(cell.attr));
            // A blanked rest of a row is erased where that is shorter than writing it; the
            // cursor stays where it is.
            if (int blanks = last == 79 ? blank_to_end(screen, r, c) : 0; blanks > 3) {
                out += "\033[K";
                for (int k = c; k < 80; ++k)
                    shown_.cells[r][k] = cell;
                break;
            }
            put_glyph(out, cell.ch);
            // The same cell again and again (a blanked row) is the character once and the
            // count of its repeats, where the terminal can repeat and that is shorter. Only an
            // ASCII character: some terminals (tmux among them) repeat nothing else, and a
            // frame's line would be left out.
            int written = 1;
            if (settings_.repeat && one_byte(cell.ch)) {
                int same = 0;
                while (c + same + 1 <= last && screen.cells[r][c + same + 1].ch == cell.ch &&
                       screen.cells[r][c + same + 1].attr == cell.attr)
                    ++same;
                std::string repeat = "\033[" + std::to_string(same) + "b";
                if (static_cast<size_t>(same) > repeat.size()) {  // the glyph was one byte
                    out += repeat;
                    written += same;
                }
            }
            for (int k = 0; k < written; ++k)
                shown_.cells[r][c + k] = cell;
            c += written - 1;
            if (c == 79)
                cursor_row_ = cursor_col_ = -1;
            else
                cursor_col_ = c + 1;
        }
    }
    valid_ = true;
    if (screen.cursor_visible)
        move_to(out, screen, screen.cursor_row, screen.cursor_col);
    int visible = screen.cursor_visible ? 1 : 0;
    if (visible != cursor_visible_)
        out += visible ? "\033[?25h" : "\033[?25l";
    cursor_visible_ = visible;
    return out;
}

std::string TerminalOutput::notice(const std::vector<std::string>& lines, int top,
                                   const std::vector<int>& cols)
{
    invalidate();
    std::string out = "\033[0m\033[H\033[2J\033[?25l";
    for (size_t i = 0; i < lines.size(); ++i) {
        int col = i < cols.size() ? cols[i] : 0;
        out += position(top + static_cast<int>(i), col) + lines[i];
    }
    return out;
}

std::string TerminalOutput::release()
{
    invalidate();
    return "\033[0m\033[?25h";
}

}  // namespace ui
