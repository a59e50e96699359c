/*
 * Checks the code page 437 conversions both ways: sample bytes against their UTF-8 text, then
 * bytes 1 to 255 for distinct code points and, from 0x20 up, the way back.
 */
#include <gtest/gtest.h>

#include "platform/cp437.h"

TEST(Cp437, GlyphsThatTheScreensUse)
{
    struct Case {
        uint8_t ch;
        const char* utf8;
    } cases[] = {
        {0x00, " "}, {'A', "A"},  {'~', "~"},  {0xC9, "╔"}, {0xBB, "╗"}, {0xC8, "╚"}, {0xBC, "╝"},
        {0xCD, "═"}, {0xBA, "║"}, {0xC4, "─"}, {0xB3, "│"}, {0xDA, "┌"}, {0xC7, "╟"}, {0xB6, "╢"},
        {0xDB, "█"}, {0xDC, "▄"}, {0xDF, "▀"}, {0xDD, "▌"}, {0xDE, "▐"}, {0xB0, "░"}, {0xB1, "▒"},
        {0xB2, "▓"}, {0x18, "↑"}, {0x19, "↓"}, {0x1A, "→"}, {0x1B, "←"}, {0x10, "►"}, {0x11, "◄"},
        {0x81, "ü"}, {0x82, "é"}, {0x8E, "Ä"}, {0x9A, "Ü"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF1, "±"},
        {0xF8, "°"}, {0xFA, "·"}, {0xFE, "■"}, {0x7F, "⌂"}, {0x9C, "£"}, {0xAB, "½"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::cp437_utf8(c.ch), c.utf8) << int(c.ch);
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndMapsBack)
{
    // Byte 0 is left out because it shows as a blank, as 0x20 does, and would fail the uniqueness
    // check.
    for (int i = 1; i < 256; ++i) {
        char32_t u = pc::cp437_to_unicode(static_cast<uint8_t>(i));
        if (i >= 0x20) {
            EXPECT_EQ(pc::unicode_to_cp437(u), i) << i;
        }
        for (int j = 1; j < i; ++j)
            ASSERT_NE(u, pc::cp437_to_unicode(static_cast<uint8_t>(j)));
    }
    // A character outside the code page gives -1, which no byte can equal.
    EXPECT_EQ(pc::unicode_to_cp437(U'€'), -1);
}
