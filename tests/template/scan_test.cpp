// Reading template lines and their items.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "template/template_scan.h"

namespace {

std::vector<std::string> read_all(const std::string& bytes)
{
    FILE* f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    std::vector<std::string> lines;
    char line[temdata_size];
    template_reader reader;
    start_reading(reader, f);
    while (read_template_line(reader, line))
        lines.push_back(line);
    fclose(f);
    return lines;
}

TEST(TemplateLines, TextModeReads)
{
    std::string long_line(150, 'x');
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\n", {"a\n", "b\n"}},
        {"a\rb\n", {"a\rb\n"}},  // a lone CR is an ordinary character
        {"last", {"last"}},      // no line end on the last line
        {"\n\n", {"\n", "\n"}},
        {long_line + "\n", {std::string(99, 'x'), std::string(51, 'x') + "\n"}},
        {std::string(98, 'y') + "\r\nz", {std::string(98, 'y') + "\n", "z"}},
        {"a\n\x1A"
         "b\n",
         {"a\n"}},                         // Ctrl-Z ends the file
        {std::string("\0ab\n", 4), {""}},  // a NUL ends the text of the read
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_all(c.bytes), c.lines) << c.bytes;
}

// The text cut into reads of 99 characters, as a text with no line end before its last.
std::vector<std::string> reads_of(const std::string& text)
{
    std::vector<std::string> reads;
    for (size_t at = 0; at < text.size(); at += 99)
        reads.push_back(text.substr(at, 99));
    return reads;
}

TEST(TemplateLines, LinesAcrossTheReadersBufferEdges)
{
    // The file is read 4096 bytes at a time: a CR LF pair, or a Ctrl-Z, on either side of an
    // edge reads as anywhere else.
    for (size_t before : {4094u, 4095u, 4096u, 8191u}) {
        SCOPED_TRACE(before);
        const std::string head(before, 'a');
        std::vector<std::string> want = reads_of(head + "\n");
        want.push_back("b");
        EXPECT_EQ(read_all(head + "\r\nb\x1A"
                                  "c\n"),
                  want);
        EXPECT_EQ(read_all(head + "\x1A"
                                  "b\n"),
                  reads_of(head));
    }
}

TEST(TemplateScan, ParseNumber)
{
    struct Case {
        const char* text;
        int16_t value;
        const char* rest;
    } cases[] = {
        {"@LENGTH 20\n", 20, "\n"},
        {"x-5,", 5, ","},        // signs are skipped like anything else
        {"0x43\n", 0, "x43\n"},  // decimal only
        {"40000", -25536, ""},   // 32768..65535 stored negative
        {"65536", 0, ""},        // larger numbers wrap
        {"65537,", 1, ","},
        {"  \n", 0, ""},  // no digit: 0, at the end of the line
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        int16_t v = 99;
        const char* rest = parse_number(c.text, &v);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
}

TEST(TemplateScan, ParseString)
{
    struct Case {
        const char* text;
        int size;
        const char* value;
        bool found;
        const char* rest;
    } cases[] = {
        {",\"Voice number\",0,0\n", 80, "Voice number", true, ",0,0\n"},
        {"\"\"-", 21, "", true, "-"},
        {"\"open to the end\n", 80, "open to the end", true, "\n"},
        {"no quote at all\n", 80, "", false, ""},
        {"\"123456789012345678901234\",", 21, "12345678901234567890", true, ","},
    };
    for (const Case& c : cases) {
        char text[80] = "junk";
        bool found = !c.found;
        const char* rest = parse_string(c.text, text, c.size, &found);
        EXPECT_STREQ(text, c.value) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
    }
}

TEST(TemplateScan, FixedPatterns)
{
    struct Case {
        const char* line;
        const char* pattern;
        int count;
        std::vector<int> numbers;
        std::string letters;
        std::string text;
    } cases[] = {
        {"3,3,\"Voice name\"\n", "u,u,t", 3, {3, 3}, "", "Voice name"},
        {"3,3,\"open\n", "u,u,t", 3, {3, 3}, "", "open\n"},  // line end included
        {"3,3,\"\"\n", "u,u,t", 2, {3, 3}, "", ""},          // at least one character
        {"3,3, \"x\"\n", "u,u,t", 2, {3, 3}, "", ""},        // the quote follows the comma
        {" \t3,\t4,\"x\"", "u,u,t", 3, {3, 4}, "", "x"},     // blanks before numbers
        {"3 ,4,\"x\"", "u,u,t", 1, {3}, "", ""},             // no blank before a comma
        {"1,2,3,A,5,1\n", "u,u,u,c,u,u,u,u,u", 6, {1, 2, 3, 5, 1}, "A", ""},
        // The type is the character right after its comma, here a space; the comma that must
        // follow it then meets the "A", so only four items are read.
        {"1,2,3, A,5,1\n", "u,u,u,c,u,u,u,u,u", 4, {1, 2, 3}, " ", ""},
        {"1,2,3,A,5\n", "u,u,u,c,u,u,u,u,u", 5, {1, 2, 3, 5}, "A", ""},
        {"2,A1,10,1\n", "u,cc,u,u,u,u,u", 5, {2, 10, 1}, "A1", ""},
        {"20,SYNTH more\n", "u,s", 2, {20}, "", "SYNTH"},
        {"20,\n", "u,s", 1, {20}, "", ""},
        {"-5,1", "u,", 0, {}, "", ""},
    };
    for (const Case& c : cases) {
        scanned_items it;
        scan_items(c.line, c.pattern, it);
        EXPECT_EQ(it.count, c.count) << c.line;
        for (size_t i = 0; i < c.numbers.size(); i++)
            EXPECT_EQ(it.numbers[i], c.numbers[i]) << c.line << " number " << i;
        EXPECT_EQ(std::string(it.letters, c.letters.size()), c.letters) << c.line;
        EXPECT_EQ(std::string(it.text), c.text) << c.line;
    }
}

TEST(TemplateScan, SizingPatternNeedsItsComma)
{
    scanned_items it;
    scan_items("12,x", "u,", it);
    EXPECT_TRUE(it.complete);
    scan_items("12x", "u,", it);
    EXPECT_FALSE(it.complete);
    EXPECT_EQ(it.count, 1);
}

}  // namespace
