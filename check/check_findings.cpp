/*
 * Collects findings in the order the checks make them and hands out a copy sorted by line, with
 * helpers that look up an item's line and format a message.
 */
#include "check/check_findings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace check {

void findings::error(int line, std::string text)
{
    list_.push_back(finding{line, severity::error, std::move(text)});
}

void findings::warning(int line, std::string text)
{
    list_.push_back(finding{line, severity::warning, std::move(text)});
}

std::vector<finding> findings::sorted() const
{
    std::vector<finding> out = list_;
    std::stable_sort(out.begin(), out.end(),
                     [](const finding& a, const finding& b) { return a.line < b.line; });
    return out;
}

int item_lines::of(const std::vector<int>& lines, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= lines.size())
        return 0;
    return lines[static_cast<size_t>(index)];
}

std::string say(const char* format, ...)
{
    // A message longer than 511 characters is cut, not overrun, as vsnprintf() stops at the
    // buffer's size.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace check
