#include "platform/dos_names.h"

#include <cstddef>
#include <cstdint>

#include "platform/cp437.h"

namespace {

// The letters of code page 437 that it has in both cases, capital first. Every other letter
// (ß, ÿ, most of the Greek) has only one case in the code page.
const uint8_t case_pairs[][2] = {
    {0x80, 0x87},  // Ç ç
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x90, 0x82},  // É é
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0x9A, 0x81},  // Ü ü
    {0xA5, 0xA4},  // Ñ ñ
    {0xE4, 0xE5},  // Σ σ
    {0xE8, 0xED},  // Φ φ
};

// Folds on the code page's own bytes, whatever the host's locale: a locale's tables are for
// its own character set, not for code page 437.
uint8_t lower(uint8_t c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(c - 'A' + 'a');
    for (const auto& pair : case_pairs)
        if (pair[0] == c)
            return pair[1];
    return c;
}

// One character of well-formed UTF-8 at `i` (no overlong forms, no surrogates, nothing past
// U+10FFFF); false when the bytes there are not one.
bool decode_utf8(const std::string& s, size_t& i, char32_t& u)
{
    const uint8_t c = static_cast<uint8_t>(s[i]);
    if (c < 0x80) {
        u = c;
        i++;
        return true;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    if (extra == 0 || c > 0xF4 || i + static_cast<size_t>(extra) >= s.size())
        return false;
    char32_t v = c & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
        const uint8_t b = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80)
            return false;
        v = (v << 6) | (b & 0x3F);
    }
    const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (v < least[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return false;
    u = v;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

}  // namespace

std::string dos_name_to_host(const std::string& name)
{
    std::string host;
    for (char c : name) {
        const uint8_t ch = static_cast<uint8_t>(c);
        // Below 0x80 a name byte is ASCII; the code page's glyphs for control bytes are for
        // the screen, not for names.
        pc::append_utf8(host, ch < 0x80 ? ch : pc::cp437_to_unicode(ch));
    }
    return host;
}

bool dos_name_from_host(const std::string& host, std::string& name)
{
    std::string out;
    size_t i = 0;
    while (i < host.size()) {
        char32_t u = 0;
        if (!decode_utf8(host, i, u)) {
            name = host;
            return true;
        }
        int ch = u < 0x80 ? static_cast<int>(u) : pc::unicode_to_cp437(u);
        if (u >= 0x80 && ch < 0x80)
            return false;  // none, or the glyph of a control byte, which no name holds
        out += static_cast<char>(ch);
    }
    name = out;
    return true;
}

bool dos_names_match(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (lower(static_cast<uint8_t>(a[i])) != lower(static_cast<uint8_t>(b[i])))
            return false;
    return true;
}
