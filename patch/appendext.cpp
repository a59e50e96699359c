#include "patch/appendext.h"

#include <cstring>

// Template and patch names come from the user and live in fixed 20-byte buffers, so a name
// that would not fit once completed is refused whole rather than cut: a cut name would open
// some other file.
int appendext(char* name, int size, const char* extension)
{
    if (name == nullptr || size <= 0)
        return 0;
    size_t len = strnlen(name, static_cast<size_t>(size));
    if (len >= static_cast<size_t>(size))
        return 0;  // not terminated inside its buffer
    bool has_dot = std::memchr(name, '.', len) != nullptr;
    size_t ext_len = extension ? std::strlen(extension) : 0;
    size_t needed = has_dot ? len : len + 1 + ext_len;
    if (needed + 1 > static_cast<size_t>(size))
        return 0;
    // Only the ASCII letters: the name is code page 437, which the host locale's tables
    // (Latin-1, say) would garble.
    for (size_t i = 0; i < len; i++)
        if (name[i] >= 'a' && name[i] <= 'z')
            name[i] = static_cast<char>(name[i] - 'a' + 'A');
    if (!has_dot) {
        name[len] = '.';
        if (ext_len > 0)
            std::memcpy(name + len + 1, extension, ext_len);
        name[len + 1 + ext_len] = '\0';
    }
    return 1;
}
