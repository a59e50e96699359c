#include "ui/terminal_notice.h"

namespace ui {

namespace {

// Adds `piece` to the last line, or starts a new one when the line would be too wide.
void add(std::vector<std::string>& lines, const std::string& piece, size_t width)
{
    std::string& line = lines.back();
    if (line.empty())
        line = piece;
    else if (line.size() + 1 + piece.size() <= width)
        line += " " + piece;
    else
        lines.push_back(piece);
}

}  // namespace

std::vector<std::string> too_small_notice(int cols, int rows)
{
    const std::vector<std::string> phrases = {"Kelvo needs a terminal", "of at least 80 x 25;",
                                              "this one is " + std::to_string(cols) + " x " +
                                                  std::to_string(rows) + "."};
    size_t width = cols > 0 ? static_cast<size_t>(cols) : 1;
    std::vector<std::string> lines(1);
    for (const std::string& phrase : phrases) {
        if (phrase.size() <= width) {
            add(lines, phrase, width);
            continue;
        }
        // Wider than the terminal: word by word, on lines of its own.
        if (!lines.back().empty())
            lines.emplace_back();
        size_t from = 0;
        while (from < phrase.size()) {
            size_t space = phrase.find(' ', from);
            size_t end = space == std::string::npos ? phrase.size() : space;
            add(lines, phrase.substr(from, end - from).substr(0, width), width);
            from = end + 1;
        }
        lines.emplace_back();
    }
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

}  // namespace ui
