// Code page 437, the PC's character set, as Unicode. The kit shows it on the terminal and reads
// the screen back as text with it; the file system holds names in UTF-8, so the DOS names the
// program uses pass through it too.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

char32_t cp437_to_unicode(uint8_t ch);
// The code page 437 byte for a Unicode character, -1 when the code page has none. Used for
// typed characters, so control characters map to themselves.
int unicode_to_cp437(char32_t u);
void append_utf8(std::string& out, char32_t u);
std::string cp437_utf8(uint8_t ch);

}  // namespace pc
