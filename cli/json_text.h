// JSON's string for the command line's --json output.
#pragma once

#include <cstdio>
#include <string>

namespace cli {

// Quotes, backslashes and control characters escaped, the rest UTF-8 as it is.
inline std::string json_text(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace cli
