// JSON's string for the command line's --json output.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace cli {

// The length of the well-formed UTF-8 sequence at `s[i]`, 0 when there is none: no stray
// continuation byte, no overlong form, no surrogate, nothing past U+10FFFF.
inline size_t utf8_sequence(const std::string& s, size_t i)
{
    const auto at = [&s](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    const size_t n = c < 0x80                 ? 1
                     : c >= 0xC2 && c <= 0xDF ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
    if (n == 3 && ((c == 0xE0 && at(i + 1) < 0xA0) || (c == 0xED && at(i + 1) >= 0xA0)))
        return 0;
    if (n == 4 && ((c == 0xF0 && at(i + 1) < 0x90) || (c == 0xF4 && at(i + 1) >= 0x90)))
        return 0;
    return n;
}

// Quotes, backslashes and control characters escaped, UTF-8 as it is, and each byte that is no
// part of a well-formed sequence (a file name in another encoding) as U+FFFD, so that the
// output is always UTF-8.
inline std::string json_text(const std::string& s)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t n = utf8_sequence(s, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out.append(s, i, n);
        }
        i += n;
    }
    return out + "\"";
}

}  // namespace cli
