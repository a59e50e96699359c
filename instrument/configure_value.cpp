/*
 * Packs seven-bit values into six-bit characters and adds the count and the sum.
 */
#include "instrument/configure_value.h"

namespace instrument {

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// A single 0x7F gives "1 /g 127": six bits make '/', and the last bit, padded with zeros on the
// right, makes 'g'.
std::string seven_in_six(const uint8_t* bytes, size_t n)
{
    std::string chars;
    unsigned long sum = 0;
    uint32_t bits = 0;  // the bits not yet written, at the bottom
    int held = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t b = bytes[i] & 0x7Fu;
        sum += b;
        bits = (bits << 7) | b;
        held += 7;
        while (held >= 6) {
            held -= 6;
            chars += alphabet[(bits >> held) & 0x3Fu];
        }
        // Drops the bits already written; at most five remain.
        bits &= (1u << held) - 1u;
    }
    if (held > 0)
        chars += alphabet[(bits << (6 - held)) & 0x3Fu];
    return std::to_string(n) + " " + chars + " " + std::to_string(sum);
}

}  // namespace instrument
