// DOS names in code page 437 against UTF-8 names on the disk.
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DosNames, CodePageNamesGoToTheDiskInUtf8)
{
    struct Case {
        const char* name;
        const char* host;
    } cases[] = {
        {"TEST.SYX", "TEST.SYX"},
        {"\x90.SYX", "É.SYX"},
        {"\x82T\x82", "éTé"},
        {"SUB\\\x81\x62\x65r", "SUB\\über"},
        {"\xE4\xE8\xE1", "ΣΦß"},
        {"\x9C\xAB", "£½"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_name_to_host(c.name), c.host) << c.host;
}

TEST(DosNames, DiskNamesComeBackInTheCodePage)
{
    struct Case {
        const char* host;
        bool taken;
        const char* name;
    } cases[] = {
        {"TEST.SYX", true, "TEST.SYX"},
        {"É.SYX", true, "\x90.SYX"},
        {"é.syx", true, "\x82.syx"},
        {"£½ß", true, "\x9C\xAB\xE1"},
        // Not UTF-8: the code page bytes of a DOS program or an older save, as they stand.
        {"\x90.SYX", true, "\x90.SYX"},
        {"\xC0\xAF", true, "\xC0\xAF"},          // an overlong '/'
        {"\xED\xA0\x80", true, "\xED\xA0\x80"},  // a surrogate
        {"A\xC3", true, "A\xC3"},                // cut short
        // UTF-8 with a character the code page has not, or only as a control byte's glyph.
        {"€.SYX", false, ""},
        {"☺.SYX", false, ""},
        {"Ā", false, ""},
    };
    for (const Case& c : cases) {
        std::string name = "untouched";
        EXPECT_EQ(dos_name_from_host(c.host, name), c.taken) << c.host;
        if (c.taken) {
            EXPECT_EQ(name, c.name) << c.host;
        }
    }
}

TEST(DosNames, EveryNameByteGoesThereAndBack)
{
    for (int ch = 0x20; ch < 0x100; ch++) {
        std::string name = "A" + std::string(1, static_cast<char>(ch)) + ".SYX";
        std::string back;
        ASSERT_TRUE(dos_name_from_host(dos_name_to_host(name), back)) << ch;
        EXPECT_EQ(back, name) << ch;
    }
}

TEST(DosNames, CaseIsIgnoredForTheLettersTheCodePageHasInBothCases)
{
    struct Case {
        const char* a;
        const char* b;
        bool match;
    } cases[] = {
        {"TEST.SYX", "test.syx", true},
        {"\x90.SYX", "\x82.syx", true},  // É é
        {"\x80\x8E\x8F\x92\x99\x9A\xA5", "\x87\x84\x86\x91\x94\x81\xA4", true},
        {"\xE4\xE8", "\xE5\xED", true},  // Σ σ, Φ φ
        {"E.SYX", "\x90.SYX", false},    // an accent is not a case
        {"\xE0", "\xE1", false},         // α is not ß
        {"\x98", "Y", false},            // ÿ has no capital in the code page
        {"A.SYX", "A.SYXX", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dos_names_match(c.a, c.b), c.match) << c.a << " " << c.b;
        EXPECT_EQ(dos_names_match(c.b, c.a), c.match) << c.b << " " << c.a;
    }
}

}  // namespace
