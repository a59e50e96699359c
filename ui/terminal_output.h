// The bytes that make a terminal show the kit's screen. Only the cells that changed since the
// terminal last showed the screen are written, the cursor is taken the shortest way to each
// run of them, and an attribute is written as one sequence when it changes and left standing
// after the frame. The sequences are ECMA-48's, which every terminal the program is used on
// takes (xterm and its kin, tmux, screen, the Linux console).
#pragma once

#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui {

enum class ColourDepth {
    mono,     // bold, reverse and underline stand for the PC's colours
    eight,    // eight colours; bright foregrounds as bold
    sixteen,  // bright foregrounds as colours of their own
};

struct OutputSettings {
    ColourDepth depth = ColourDepth::sixteen;
    bool utf8 = true;  // the terminal takes UTF-8; otherwise glyphs beyond ASCII are approximated
    // A terminal that scrolls when its bottom-right cell is written (automatic margins without
    // the xterm delay) and is exactly 80 x 25: that cell is left alone.
    bool avoid_corner = false;
    // The terminal repeats the last character written (ECMA-48's REP, CSI n b).
    bool repeat = false;
    // The terminal erases to the end of the line (CSI K) in the background colour in force.
    bool erase_line = false;
};

class TerminalOutput {
public:
    explicit TerminalOutput(OutputSettings settings = {}) : settings_(settings) {}

    void set_avoid_corner(bool avoid) { settings_.avoid_corner = avoid; }
    // What the terminal shows is not known (at start, after a child program or a resize):
    // the next frame clears it and writes every cell.
    void invalidate();
    // From what the terminal shows to `screen`; empty when nothing changed.
    std::string frame(const Screen& screen);
    // A notice on a cleared terminal, one line a row from `top`, each at its column; the
    // cursor hidden. What the terminal shows is then no screen of the kit's.
    std::string notice(const std::vector<std::string>& lines, int top,
                       const std::vector<int>& cols);
    // Attributes normal and the cursor shown, for giving the terminal to someone else.
    std::string release();

private:
    struct Sgr {
        int fg = 39, bg = 49;  // ECMA-48 colour parameters; 39 and 49 are the defaults
        bool bold = false, reverse = false, underline = false;
        bool operator==(const Sgr&) const = default;
    };

    Sgr sgr_of(uint8_t attr) const;
    void set_sgr(std::string& out, const Sgr& want);
    void move_to(std::string& out, const Screen& screen, int row, int col);
    void put_glyph(std::string& out, uint8_t ch) const;
    int blank_to_end(const Screen& screen, int row, int col) const;

    OutputSettings settings_;
    bool valid_ = false;  // shown_ is what the terminal shows
    Screen shown_{};
    bool sgr_known_ = false;
    Sgr sgr_{};
    int cursor_row_ = -1;  // -1: not known
    int cursor_col_ = -1;
    int cursor_visible_ = -1;  // -1: not known
};

}  // namespace ui
