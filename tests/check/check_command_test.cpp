// `kelvo check` through the real program: a table of broken templates, each made from one
// small sound template by one change, with the FILE:LINE and the severity each finding must
// name; and every shipped template, which must draw no finding at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/small_instruments.h"
#include "tests/support/temp_dir.h"

namespace {

using program_result = cli_test::Result;

// The small instrument (tests/support/small_instruments.h tells its lines, for reading the
// table below).
const char* const base_template = kelvo_test::small_instrument;

// A list continued over 20 more lines of 8 pairs each: 174 pairs, of which the 151st is on
// line 28.
// A list of 103 names 17 characters wide: four columns of them fit on the screen, which
// makes 26 rows, more than a list shows at once.
std::string wide_list()
{
    std::string text = "3,\"Noise\"-\n";
    // The values 4 to 102 follow the 3 of "Noise", so no value and no name is given twice.
    for (int value = 4; value < 103; value++) {
        char pair[40];
        // %4d pads the number, so each name is as wide as the others: 13 characters of text and 4
        // of number make 17.
        std::snprintf(pair, sizeof pair, "%d,\"a wide name, %4d\"", value, value);
        text += pair;
        // Three pairs stand on a line, the break coming after 6, 9, 12 and so on. The last value,
        // 102, divides by 3 too, so it is tested first: a '-' after it would carry the list on
        // into the next section.
        text += value == 102 ? "\n" : value % 3 == 0 ? "-\n" : ",";
    }
    return text;
}

std::string long_list()
{
    std::string text = "3,\"Noise\"-\n";
    int value = 4;
    for (int line = 0; line < 20; line++) {
        // The value runs on from line to line, from 4 to 163, which keeps the values and the names
        // made from them distinct.
        for (int i = 0; i < 8; i++, value++)
            text +=
                std::to_string(value) + ",\"n" + std::to_string(value) + "\"" + (i < 7 ? "," : "");
        // Each line but the last ends in '-', which tells the loader that the list goes on; the
        // last ends it.
        text += line < 19 ? "-\n" : "\n";
    }
    return text;
}

// One row of the table: the change that breaks the sound template and the findings it must draw.
// The last two members have defaults, so a row with a single change leaves them out.
struct broken {
    // Also the last part of the test's name, so it is unique and made of letters and digits only.
    const char* name;
    std::string find;               // text of the sound template, found exactly once
    std::string replace;            // what it becomes
    std::vector<std::string> must;  // findings that must be printed: "LINE: severity: ...text"
    // Looked for after the first change is made. RangeWiderThanItsBitField needs both: the first
    // lets the field take 127, the second gives its layout entry 4 bits, and 127 cut to 4 bits is
    // the 15 the finding names.
    std::string find2 = "";         // a second change, where one mistake takes two
    std::string replace2 = "";
};

// Several rows rest on arithmetic. 65473 read as a signed 16-bit number is 65473 - 65536 = -63,
// whose low 7 bits are 65; 200 in a signed byte is 200 - 256 = -56. LiteralTextCut has 85 letters,
// past the 79 of a text, yet its line of 91 characters stays within 98; LineTooLong has 100
// letters and a line of 106. A row added here needs a find text that occurs once in the small
// instrument, or its test stops before the program is run.
const std::vector<broken> broken_templates = {
    // Lines the loader ignores, and why.
    {"TextBeforeFirstKeyword",
     "; A small",
     "A small",
     {"1: warning: text before the first section keyword"}},
    {"KeywordWithTrailingBlank",
     ".FIELDS\n",
     ".FIELDS \n",
     {"5: error: '.FIELDS ' is no section keyword: .FIELDS has blanks after it",
      "6: error: ignored: no section is open since line 5",
      "7: error: ignored: no section is open since line 5"}},
    {"KeywordInLowerCase",
     ".MESSAGES\n",
     ".messages\n",
     {"10: error: '.messages' is no section keyword: .MESSAGES must be written in upper case",
      "11: error: ignored: no section is open since line 10"}},
    {"UnknownKeyword",
     ".MESSAGES\n",
     ".HELP\n",
     {"10: warning: '.HELP' is no section keyword",
      "12: error: ignored: no section is open since line 10"}},
    // A blank line is no field line: the list after it is the field's above, as written.
    {"BlankLineBeforeAList",
     "2,5,20,D,1,2,0,0,3\n",
     "2,5,20,D,1,2,0,0,3\n\n",
     {"8: warning: blank line: ignored (a comment line begins with ';')"}},
    {"FieldLineOutOfPattern",
     "2,5,20,D,1",
     "2,5,20, D,1",
     {"7: error: ignored: a field is number,row,column",
      "8: error: @VALID applies to field 1 of line 6, because the field line 7 is ignored",
      "20: error: field 2 is not defined by any field line"}},
    {"OffsetAbove32767",
     "12,HX,1,2",
     "40000,HX,1,2",
     {"20: error: ignored: an offset is 0 to 32767", "7: warning: field 2 has no layout entry"}},
    {"FieldNumberZero",
     "1,3,20,A,10,1",
     "0,3,20,A,10,1",
     {"6: error: ignored: a field number is 1 to 32767"}},
    {"MessageNumberZero",
     "2,\"Oscillator",
     "0,\"Oscillator",
     {"12: error: ignored: a message number is 1 to 32767"}},
    {"UnknownDirective",
     "; A small instrument",
     "@COLOUR 27",
     {"1: error: ignored: '@COLOUR 27' is no directive"}},
    {"DirectiveKeywordTooLong",
     "; A small instrument",
     "@COLORLITX 27",
     {"1: error: ignored: '@COLORLITX...' is no directive"}},
    {"ValueWithoutName",
     "3,\"Noise\"",
     "3,\"Noise\",4",
     {"9: error: @VALID: a value with no quoted name after it is dropped"}},
    {"ValueBeforeTheFirstNameLeftOut",
     "@VALID 6,40,0,0,\"Saw\"",
     "@VALID 6,40,0,\"Saw\"",
     {"8: error: @VALID: a name with no value before it is passed over and lost"}},
    {"NameLeftWithoutValueInTheList",
     "2,\"Triangle\"",
     "\"Triangle\"",
     {"8: error: @VALID: a name with no value before it is passed over and lost"}},
    {"QuoteInsideAName",
     "1,\"Square\"",
     "1,\"\\\"\"",
     {"8: error: @VALID: a name cannot hold a double quote"}},
    {"BlankBeforeTheListGoesOn",
     "2,\"Triangle\"-",
     "2,\"Triangle\" -",
     {"8: error: @VALID: the list ends at ' -' after a name"}},
    {"NameReadsAsAnotherValue",
     "1,\"Square\"",
     "1,\"2\"",
     {"8: warning: the name \"2\" of the value 1 reads as a number: typed, or given to set, 2 "
      "is the value 2 (\"Triangle\")"}},
    {"ListPast150Pairs",
     "3,\"Noise\"\n",
     long_list(),
     {"28: error: @VALID: a list holds 150 pairs; the pairs from here on are dropped"}},
    {"LiteralTextCut",
     "\"Waveform\"",
     "\"" + std::string(85, 'w') + "\"",
     {"4: warning: a text is at most 79 characters: cut to 79"}},
    {"ValueNameCut",
     "\"Noise\"",
     "\"Noise of the wind in the trees\"",
     {"9: warning: a value name is at most 20 characters: cut to 20"}},
    {"ExtensionCut",
     "15,SYN",
     "15,SYNTH",
     {"14: warning: a patch file extension is at most 3 characters"}},
    // A separator would send patch files to another folder than the one their name was typed
    // for.
    {"ExtensionWithSlash",
     "15,SYN",
     "15,S/N",
     {"14: error: a patch file extension holds no '/' or '\\': it is not taken"}},
    {"ExtensionWithBackslash",
     "15,SYN",
     "15,\\SY",
     {"14: error: a patch file extension holds no '/' or '\\': it is not taken"}},
    {"FieldWidthCut",
     "1,3,20,A,10,1",
     "1,3,20,A,24,1",
     {"6: warning: a field is at most 20 characters wide",
      "19: error: bytes 2..21 lie outside the 15-byte image"}},
    {"LineTooLong",
     "\"Waveform\"",
     "\"" + std::string(100, 'w') + "\"",
     {"4: error: longer than 98 characters: the rest is read as a line of its own"}},
    {"CtrlZBeforeTheEnd",
     "\n4,CO,1,247\n",
     "\n4,CO,1,247\n\x1a; more\n",
     {"30: error: a Ctrl-Z ends the file here: what follows it is not read"}},
    // The patch image.
    {"EntryOutsideImage",
     "12,HX,1,2",
     "15,HX,1,2",
     {"20: error: bytes 15..15 lie outside the 15-byte image"}},
    {"TwoEntriesOneByte",
     "12,HX,1,2",
     "11,HX,1,2",
     {"20: error: byte 11 is also written by the entry at line 19"}},
    {"BitFieldsOverlap",
     "12,HX,1,2\n",
     "12,HX,1,2,0,0,3\n12,HX,1,2,0,0,6\n",
     {"21: error: byte 12 is also written by the entry at line 20"}},
    {"RangeWiderThanItsBitField",
     "2,5,20,D,1,2,0,0,3",
     "2,5,20,D,3,2,0,0,127",
     {"7: error: field 2's range value 127 is kept as 127, which the entry at line 20 (4 bits) "
      "cannot hold: it reads back as 15"},
     "12,HX,1,2\n",
     "12,HX,1,2,0,0,15\n"},
    {"SignedRangeOnSevenBits",
     "2,5,20,D,1,2,0,0,3",
     "2,5,20,D,3,2,0,65473,63",
     {"7: error: field 2's range value -63 is kept as -63, which the entry at line 20 (7 bits) "
      "cannot hold: it reads back as 65"},
     "12,HX,1,2\n",
     "12,HX,1,2,0,0,127\n"},
    {"ListValueWiderThanItsBits",
     "12,HX,1,2\n",
     "12,HX,1,2,0,0,1\n",
     {"8: error: field 2's list value 2 is kept as 2, which the entry at line 20 (1 bit) "
      "cannot hold: it reads back as 0"},
     "2,5,20,D,1,2,0,0,3",
     "2,5,20,D,1,2"},
    {"RangeOnAByteTakenAsSigned",
     "2,5,20,D,1,2,0,0,3",
     "2,5,20,D,3,2,0,0,200",
     {"7: error: field 2's range value 200 is kept as 200, which the entry at line 20 (8 bits) "
      "cannot hold: it reads back as -56"}},
    {"NibbleNumberOfTwoDataBytes",
     "12,HX,1,2",
     "12,NR,2,2",
     {"20: error: an NR entry is one data byte (length 1), not 2: the entry does nothing"}},
    {"NibblePairOverAnotherEntry",
     "12,HX,1,2",
     "11,NR,1,2",
     {"20: error: byte 11 is also written by the entry at line 19"}},
    {"NibblePairPastTheImage",
     "12,HX,1,2\n13,CS,1,0,2,12,0\n",
     "13,CS,1,0,2,12,0\n14,NR,1,2\n",
     {"21: error: bytes 14..15 lie outside the 15-byte image"}},
    {"NibbleChecksumOverAnOddRange",
     "13,CS,1,0,2,12,0",
     "13,CN,1,0,2,12,0",
     {"21: warning: the nibble checksum range 2..12 holds an odd number of bytes: byte 12 is no "
      "pair's and is not summed"}},
    {"FieldWithNoEntry", "12,HX,1,2", "12,CO,1,0", {"7: warning: field 2 has no layout entry"}},
    {"EntryForMissingField",
     "12,HX,1,2",
     "12,HX,1,3",
     {"20: error: field 3 does not exist: the entry does nothing"}},
    {"EntryOfUnknownType",
     "12,HX,1,2",
     "12,HK,1,2",
     {"20: error: type 'HK' is none of A1, A2, AN, HX, HR, NR, CO, CS and CN"}},
    {"ChecksumOverItsOwnByte",
     "13,CS,1,0,2,12,0",
     "13,CS,1,0,2,13,0",
     {"21: error: the checksum range 2..13 holds the checksum's own byte 13"}},
    // The frame's status bytes are no data: a range over them sums 0xF0 or 0xF7 too.
    {"ChecksumOverTheFirstByte",
     "13,CS,1,0,2,12,0",
     "13,CS,1,0,0,12,0",
     {"21: warning: the checksum range 0..12 holds the image's first byte"}},
    {"ChecksumOverTheLastByte",
     "13,CS,1,0,2,12,0\n14,CO,1,247\n",
     "14,CO,1,247\n13,CS,1,0,14,14,0\n",
     {"22: warning: the checksum range 14..14 holds the image's last byte"}},
    {"ChecksumOutsideImage",
     "13,CS,1,0,2,12,0",
     "13,CS,1,0,2,20,0",
     {"21: error: the checksum range 2..20 lies outside the 15-byte image"}},
    {"ChecksumBeforeItsEntry",
     "12,HX,1,2\n13,CS,1,0,2,12,0\n",
     "13,CS,1,0,2,12,0\n12,HX,1,2\n",
     {"20: error: the entry at line 21 writes byte 12 of the checksum range after the "
      "checksum is summed"}},
    {"FileAndLengthDisagree",
     "15,SYN",
     "16,SYN",
     {"16: error: .FILE (line 14) gives 16 bytes and @LENGTH (line 16) 15"}},
    {"ImageWithoutF0",
     "@LENGTH 15\n0,CO,1,240",
     "@LENGTH 15\n0,CO,1,241",
     {"17: error: the image does not start with 0xF0"}},
    {"ImageWithoutF7", "14,CO,1,247", "14,CO,1,0", {"22: error: the image does not end with 0xF7"}},
    // The screen.
    {"FieldOffTheScreen",
     "2,5,20,D",
     "2,30,20,D",
     {"7: error: row 30, column 20 is off the 80 x 25 screen: the field is never shown"}},
    {"FieldOnTheHeadline",
     "2,5,20,D",
     "2,1,20,D",
     {"7: error: row 1 is the headline: a field there is never shown"}},
    {"FieldOnTheMessageLine", "2,5,20,D", "2,24,20,D", {"7: error: row 24 is the message line"}},
    {"FieldOverField", "2,5,20,D", "2,3,25,D", {"7: error: the field is over field 1 of line 6"}},
    {"FieldOverLiteral",
     "3,3,\"Voice name\"",
     "3,15,\"Voice name\"",
     {"6: warning: the field covers the literal of line 3"}},
    {"LiteralOverLiteral",
     "5,3,\"Waveform\"",
     "3,8,\"Waveform\"",
     {"4: warning: the literal is written over the literal of line 3"}},
    {"LiteralOffTheScreen",
     "5,3,\"Waveform\"",
     "26,3,\"Waveform\"",
     {"4: error: row 26, column 3 is off the 80 x 25 screen"}},
    {"LiteralPastTheEdge",
     "5,3,\"Waveform\"",
     "5,75,\"Waveform\"",
     {"4: warning: the literal runs past column 80"}},
    {"MessageMissing", "2,5,20,D,1,2", "2,5,20,D,1,3", {"7: warning: message 3 does not exist"}},
    {"MessageUnderValueName",
     "2,\"Oscillator waveform\"",
     "2,\"Oscillator waveform: the shape of the wave that the oscillator makes\"",
     {"7: warning: the message is 68 characters: from column 53 it is covered by the value"}},
    {"ListCoversItsField",
     "@VALID 6,40",
     "@VALID 4,18",
     {"8: warning: the list (rows 4 to 9, columns 18 to 29 as the screen counts from 0) covers "
      "its own field"}},
    {"ListScrolls",
     "3,\"Noise\"\n",
     wide_list(),
     {"8: warning: the list shows 21 of its 26 rows at once"}},
    {"ListOffTheScreen",
     "@VALID 6,40",
     "@VALID 30,40",
     {"8: warning: the list's place, row 30, column 40, is off the screen"}},
    {"ListValueOutsideRange",
     "3,\"Noise\"",
     "4,\"Noise\"",
     {"8: warning: the value 4 of \"Noise\" is outside the field's range 0..3"}},
    // Field 3 shares field 2's list: its own range 0..2 does not take the list's 3.
    {"SharedListValueOutsideRange",
     "3,\"Noise\"\n",
     "3,\"Noise\"\n3,7,20,D,1,2,0,0,2\n@VALID 6,60,2\n",
     {"11: warning: the value 3 of \"Noise\" is outside the field's range 0..2"}},
    {"NameGivenTwice",
     "3,\"Noise\"",
     "3,\"Saw\"",
     {"8: warning: the name \"Saw\" is given twice in the list"}},
    {"SharedListFromFieldWithout",
     "@VALID 6,40,0,0,\"Saw\",1,\"Square\",2,\"Triangle\"-\n3,\"Noise\"",
     "@VALID 6,40,1",
     {"8: error: field 1 has no list of its own to share"}},
    // 40000 is read as a 16-bit number, below zero: no field's list is shared.
    {"SharedListFromFieldBeyond16Bits",
     "@VALID 6,40,0,0,\"Saw\",1,\"Square\",2,\"Triangle\"-\n3,\"Noise\"",
     "@VALID 6,40,40000",
     {"8: error: field -25536 has no list of its own to share"}},
    // The dump request.
    {"RequestBlankLine",
     "\"Voice number\",0,0\n",
     "\"Voice number\",0,0\n\n",
     {"28: error: blank line: the loader makes it an entry that asks the user an untitled "
      "question"}},
    {"RequestWithoutF0",
     "@LENGTH 5\n0,CO,1,240",
     "@LENGTH 5\n0,CO,1,241",
     {"25: error: the request does not start with 0xF0"}},
    {"RequestWithoutF7",
     "\n4,CO,1,247",
     "\n4,CO,1,0",
     {"29: error: the request does not end with 0xF7"}},
    {"RequestEntriesOverlap",
     "2,HX,1,\"Voice",
     "1,HX,1,\"Voice",
     {"27: error: byte 1 is also written by the entry at line 26",
      "24: error: byte 2 of the request is written by no entry"}},
    {"RequestByteUnwritten",
     "@LENGTH 5",
     "@LENGTH 6",
     {"24: error: byte 5 of the request is written by no entry",
      "24: error: the request does not end with 0xF7"}},
    {"RequestChecksumOutside",
     "3,CS,1,0,1,2,0",
     "3,CS,1,0,1,9,0",
     {"28: error: the checksum range 1..9 lies outside the 5-byte request"}},
    {"RequestChecksumOverTheFirstByte",
     "3,CS,1,0,1,2,0",
     "3,CS,1,0,0,2,0",
     {"28: warning: the checksum range 0..2 holds the request's first byte"}},
    {"RequestChecksumOverTheLastByte",
     "3,CS,1,0,1,2,0\n4,CO,1,247",
     "4,CO,1,247\n3,CS,1,0,4,4,0",
     {"29: warning: the checksum range 4..4 holds the request's last byte"}},
    {"RequestChecksumOverItsOwnByte",
     "3,CS,1,0,1,2,0",
     "3,CS,1,0,1,3,0",
     {"28: error: the checksum range 1..3 holds the checksum's own byte 3"}},
    {"RequestIsAProgramChange",
     "@LENGTH 5\n0,CO,1,240\n1,CO,1,125\n2,HX,1,\"Voice number\",0,0\n3,CS,1,0,1,2,0\n4,CO,1,"
     "247\n",
     "@LENGTH 2\n0,CO,1,192\n1,HX,1,\"Voice number\",0,0\n",
     {"25: warning: the request is no System Exclusive message: it sends a Program Change on "
      "channel 1 (0xC0, the answer to \"Voice number\"), and then waits for the patch"}},
    {"RequestIsAProgramChangeOnTheChannelAskedFor",
     "@LENGTH 5\n0,CO,1,240\n1,CO,1,125\n2,HX,1,\"Voice number\",0,0\n3,CS,1,0,1,2,0\n4,CO,1,"
     "247\n",
     "@LENGTH 2\n0,HX,1,\"Channel\",1,191\n1,HX,1,\"Voice number\",0,0\n",
     {"25: warning: the request is no System Exclusive message: for the answer 1 it sends a "
      "Program Change on channel 1 (the answer to \"Channel\", the answer to \"Voice number\")"}},
    {"ProgramChangeOfTheWrongLength",
     "@LENGTH 5\n0,CO,1,240\n",
     "@LENGTH 5\n0,CO,1,176\n",
     {"24: error: the request is a Control Change (its first byte says so), which has 2 data "
      "bytes, and it is 5 bytes long"}},
    {"PromptNamesNoFieldForItsAnswer",
     "2,HX,1,\"Voice number\",0,0",
     "2,HX,1,\"Voice number\",0,0,9",
     {"27: error: the prompt names field 9 to carry its answer in the reply, and there is no "
      "such field"}},
    {"PromptNamesAFieldNoNumberCarries",
     "2,HX,1,\"Voice number\",0,0",
     "2,HX,1,\"Voice number\",0,0,1",
     {"27: error: the prompt names field 1 to carry its answer in the reply, and no layout "
      "entry carries field 1's number"}},
    {"UntitledPrompt",
     "2,HX,1,\"Voice number\",0,0",
     "2,HX,1",
     {"27: error: the prompt has no text: the user is asked an untitled question"}},
    {"PromptWrittenNowhere",
     "2,HX,1,\"Voice",
     "2,HY,1,\"Voice",
     {"27: error: type 'HY' is none of CO, CS, HX and HR"}},
};

// A case is shown by its name when a test fails.
void PrintTo(const broken& b, std::ostream* os) { *os << b.name; }

// The base of all fixtures here: a folder for the templates a test writes and a way to run the
// check in it. It takes no parameter; the two table-driven suites add theirs by deriving from it.
class CheckCommand : public testing::Test {
protected:
    // The derived fixtures inherit this, so without the program their cases are skipped too. The
    // skip returns from SetUp and gtest leaves out the body.
    void SetUp() override
    {
        if (!std::filesystem::exists(KELVO_BINARY))
            GTEST_SKIP() << "the program is not built";
    }
    // Puts the word "check" before the arguments and runs the program in the test's folder. The
    // arguments are a list so that a test can name several templates, an option, or nothing at
    // all.
    program_result check(const std::vector<std::string>& args)
    {
        std::vector<std::string> words{"check"};
        words.insert(words.end(), args.begin(), args.end());
        cli_test::Options in;
        in.dir = dir.path();
        return cli_test::kelvo(words, in);
    }
    // Made anew with the fixture for each test, which is why the tests can use fixed names such as
    // BAD.TEM.
    kelvo_test::TempDir dir{"kelvo-check"};
};

// Splits text at its line ends. The newline that closes the last line adds no empty line, so
// "a\nb\n" gives two lines and an empty text gives none; tests that count lines of output rely on
// this.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// True if some line begins with start. The match is tied to the first character, so a file name
// and line number in start cannot match inside the text of another finding.
bool printed(const std::string& out, const std::string& start)
{
    for (const std::string& line : lines_of(out))
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// CheckCommand is a testing::Test already, so only the parameter interface is added;
// testing::TestWithParam would bring in a second Test base.
class BrokenTemplate : public CheckCommand, public testing::WithParamInterface<broken> {};

// Applies a row's one or two changes to the sound template, runs the check and looks for each
// finding the row names. Findings the row does not name are let pass, except that an error among
// them shows in the exit status when the row expects warnings only.
TEST_P(BrokenTemplate, NamesTheLineAndTheSeverity)
{
    const broken& b = GetParam();
    std::string text = base_template;
    const size_t at = text.find(b.find);
    // Both assertions guard the table against changes to the small instrument: a text that has
    // gone missing would make replace throw, and one that occurs twice could put the mistake on
    // another line than the row means.
    ASSERT_NE(at, std::string::npos) << b.find;
    // Searching from at + 1, not from the end of the match, also finds a second occurrence that
    // overlaps the first.
    ASSERT_EQ(text.find(b.find, at + 1), std::string::npos) << "found twice: " << b.find;
    text.replace(at, b.find.size(), b.replace);
    if (!b.find2.empty()) {
        // Searched in the text as already changed, so find2 must not be something the first change
        // removes. Only its presence is asserted, not that it occurs once.
        const size_t at2 = text.find(b.find2);
        ASSERT_NE(at2, std::string::npos) << b.find2;
        text.replace(at2, b.find2.size(), b.replace2);
    }
    dir.write("BAD.TEM", text);

    const program_result r = check({"BAD.TEM"});
    // Worked out from the row's own findings, so that a row does not have to state its exit
    // status.
    bool any_error = false;
    for (const std::string& must : b.must) {
        // EXPECT, not ASSERT: with several findings in a row, each missing one is reported.
        EXPECT_TRUE(printed(r.out, "BAD.TEM:" + must))
            << "missing BAD.TEM:" << must << "\nprinted:\n"
            << r.out;
        any_error = any_error || must.find(": error: ") != std::string::npos;
    }
    // One error among the findings makes the status 1; a row of warnings alone must leave it 0.
    EXPECT_EQ(r.status, any_error ? 1 : 0) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenTemplate, testing::ValuesIn(broken_templates),
                         [](const testing::TestParamInfo<broken>& p) {
                             // Shows a case under its row's name instead of its index, so it can
                             // be picked with a test filter.
                             return std::string(p.param.name);
                         });

// The sound template as written, with DOS line ends, and closed by a Ctrl-Z as DOS editors
// leave it: nothing to report.
TEST_F(CheckCommand, SoundTemplateDrawsNoFinding)
{
    // The same template with "\r\n" for each "\n". The text is built in memory and differs from
    // the plain one in nothing but its line ends.
    std::string dos;
    for (const char* c = base_template; *c != '\0'; c++)
        dos += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    dir.write("PLAIN.TEM", std::string(base_template));
    // The Ctrl-Z comes after the last line end with nothing behind it. The row CtrlZBeforeTheEnd
    // has text after it, and there it is an error.
    dir.write("DOS.TEM", dos + "\x1a");
    // Both files go into one run, so the summary must count two templates and add up their
    // findings.
    const program_result r = check({"PLAIN.TEM", "DOS.TEM"});
    EXPECT_EQ(r.out, "2 templates checked: 0 errors, 0 warnings\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Parameters that keep their bits of one byte each share it; so do the parts of one value.
TEST_F(CheckCommand, BitFieldsShareAByte)
{
    std::string text = base_template;
    // The 10 characters replaced include the newline, and both new lines bring their own. The
    // masks 1 and 258 (256 + 2) have no bit in common, so the two entries may name the same byte;
    // 3 and 6, in the row BitFieldsOverlap, share the bit worth 2 and are refused.
    text.replace(text.find("12,HX,1,2\n"), 10, "12,HX,1,2,0,0,1\n12,HX,1,2,0,0,258\n");
    dir.write("BITS.TEM", text);
    const program_result r = check({"BITS.TEM"});
    EXPECT_EQ(r.out, "1 template checked: 0 errors, 0 warnings\n");
    EXPECT_EQ(r.status, 0);
}

// A list that ends early on a line meant to go on: the lines after it, read as field lines of
// their own, are its lost continuation and are told with it, once.
TEST_F(CheckCommand, ListCutShortIsToldOnItsLineAlone)
{
    // Each case gives the @VALID line that ends too early and the finding it must draw, written
    // without the file name, which the comparison below adds. Both lines still end in '-', as a
    // list meant to go on does.
    const struct {
        const char* name;
        const char* list;
        const char* finding;
    } cases[] = {
        {"QUOTE.TEM", "@VALID 6,40,0,0,\"Saw\",1,\"\\\"\",2,\"Triangle\"-\n",
         "8: error: @VALID: a name cannot hold a double quote"},
        {"BLANK.TEM", "@VALID 6,40,0,0,\"Saw\",1,\"Square\" -\n",
         "8: error: @VALID: the list ends at ' -' after a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = base_template;
        const std::string list = "@VALID 6,40,0,0,\"Saw\",1,\"Square\",2,\"Triangle\"-\n";
        // Four lines that go on with the list, the last of them ending it.
        text.replace(text.find(list), list.size() + std::string("3,\"Noise\"\n").size(),
                     std::string(c.list) + "3,\"Noise\",4,\"Pulse\"-\n5,\"Sync\"-\n6,\"Ring\"-\n" +
                         "7,\"Sample\"\n");
        dir.write(c.name, text);
        const program_result r = check({c.name});
        const std::vector<std::string> out = lines_of(r.out);
        // One finding and the summary: a third line would mean that a continuation line was
        // reported on its own. It is an ASSERT because the next two lines index the vector.
        ASSERT_EQ(out.size(), 2u) << r.out;
        EXPECT_EQ(out[0].rfind(std::string(c.name) + ":" + c.finding, 0), 0u) << r.out;
        // The whole summary is compared, so the cut list must count as exactly one error.
        EXPECT_EQ(out[1], "1 template checked: 1 error, 0 warnings");
    }
}

// An instrument that sends its data as nibbles, with a bank whose slot entries are nibble
// pairs too: clean as written, and each mistake told on its line.
const std::string nibble_bank_template = std::string(kelvo_test::nibble_instrument) +
                                         "@EACH\n"
                                         "0,AN,2,1\n"
                                         "4,NR,1,2\n"
                                         "6,NR,1,3,0,0,1\n"
                                         "6,NR,1,4,7,1,16\n";

// The slot is 8 bytes long: two characters as nibble pairs fill bytes 0-3, the entry at 4 takes
// 4-5, and the two entries at 6 share 6-7. This is why an entry moved to 7 reaches byte 8 and is
// past the slot.
TEST_F(CheckCommand, NibbleEntriesOfABankSlot)
{
    const struct {
        const char* name;
        const char* find;
        const char* replace;
        const char* finding;  // empty: nothing to tell
    } cases[] = {
        {"CLEAN.TEM", "", "", ""},
        {"BITS.TEM", "6,NR,1,4,7,1,16", "6,NR,1,4,7,1,17",
         "BITS.TEM:43: error: writes bits of byte 6 that line 42 writes too"},
        {"LONG.TEM", "4,NR,1,2", "4,NR,2,2",
         "LONG.TEM:41: error: an NR entry is one data byte (length 1), not 2"},
        {"PAST.TEM", "6,NR,1,3,0,0,1", "7,NR,1,3,0,0,1",
         "PAST.TEM:42: error: bytes 7-8 lie past the slot's 8 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = nibble_bank_template;
        // The first case has nothing to find and is checked as written, which shows that the
        // findings of the others come from their changes.
        if (c.find[0] != '\0') {
            // The slot layout is the end of the template, so the last occurrence is the slot's
            // entry, even if the instrument before it holds the same text.
            const size_t at = text.rfind(c.find);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, std::strlen(c.find), c.replace);
        }
        dir.write(c.name, text);
        const program_result r = check({c.name});
        // The clean case compares the whole output and goes on; what follows the if is for cases
        // that must draw an error.
        if (c.finding[0] == '\0') {
            EXPECT_EQ(r.out, "1 template checked: 0 errors, 0 warnings\n");
            continue;
        }
        EXPECT_TRUE(printed(r.out, c.finding)) << r.out;
        EXPECT_EQ(r.status, 1);
    }
}

// Takes a file name as its parameter, so each shipped template is a test of its own and a failure
// tells which one drew a finding.
class ShippedTemplate : public CheckCommand, public testing::WithParamInterface<std::string> {};

// Passes the template's path instead of a bare name, so the result does not depend on how the
// program looks names up; the next test covers that.
TEST_P(ShippedTemplate, DrawsNoErrorAndNoWarning)
{
    const program_result r = check({kelvo_test::shipped_template(GetParam()).string()});
    EXPECT_EQ(r.out, "1 template checked: 0 errors, 0 warnings\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The names are asked for when gtest registers its tests, so a template added to that list is
// checked with no change here.
INSTANTIATE_TEST_SUITE_P(Templates, ShippedTemplate,
                         testing::ValuesIn(kelvo_test::shipped_template_names()),
                         [](const testing::TestParamInfo<std::string>& p) {
                             // A test name cannot hold a dot, so the name is cut at the first one:
                             // "DX7.TEM" becomes "DX7". Two templates that differ only after the
                             // dot would get the same test name, which gtest refuses.
                             return p.param.substr(0, p.param.find('.'));
                         });

// A name without a folder is found as the editor's template command finds it: here among the
// shipped templates, in any case and without its extension.
TEST_F(CheckCommand, FindsAShippedTemplateByName)
{
    // The test writes no file of that name into its folder, so only the search among the shipped
    // templates can find it.
    const program_result r = check({"dx7"});
    EXPECT_EQ(r.out, "1 template checked: 0 errors, 0 warnings\n");
    EXPECT_EQ(r.status, 0);
}

// Three ways to fail around one sound file. The messages go to the error output in the order of
// the arguments, while the summary on the standard output still counts all four names and the
// three errors.
TEST_F(CheckCommand, TemplateThatCannotBeReadIsAnError)
{
    dir.write("GOOD.TEM", std::string(base_template));
    std::filesystem::create_directory(dir.file("FOLDER.TEM"));
    // The sound file stands second, so the names after it show that the check goes on past both a
    // failure and a success. NOSUCH has no folder and is looked up with .TEM added; no/such.tem
    // has one and is reported as typed.
    const program_result r = check({"NOSUCH", "GOOD.TEM", "no/such.tem", "FOLDER.TEM"});
    EXPECT_EQ(r.err,
              "NOSUCH: error: Can't open template file NOSUCH.TEM: No such file or directory\n"
              "no/such.tem: error: cannot read it: No such file or directory\n"
              "FOLDER.TEM: error: a folder, not a template file\n");
    EXPECT_EQ(r.out, "4 templates checked: 3 errors, 0 warnings\n");
    EXPECT_EQ(r.status, 1);
}

// The loader reads a template twice from its start; a device or a pipe would give the second
// pass nothing (and /dev/zero would never end the first).
TEST_F(CheckCommand, AFileThatIsNotARegularFileIsAnError)
{
    // The path names its folder, so the file is taken as given and not searched for by name.
    const program_result r = check({"/dev/zero"});
    EXPECT_EQ(r.err,
              "/dev/zero: error: not a regular file: a template is read twice from its "
              "start\n");
    EXPECT_EQ(r.out, "1 template checked: 1 error, 0 warnings\n");
    EXPECT_EQ(r.status, 1);
}

// A pipe that nobody writes would keep a plain open waiting for ever.
TEST_F(CheckCommand, APipeIsRefusedAtOnce)
{
    // Asserted because without the pipe the run below would report a missing file, which is
    // another message than the one tested.
    ASSERT_EQ(mkfifo(dir.file("PIPE.TEM").c_str(), 0600), 0);
    const program_result r = check({"PIPE.TEM"});
    EXPECT_EQ(r.err,
              "PIPE.TEM: error: not a regular file: a template is read twice from its start\n");
    EXPECT_EQ(r.out, "1 template checked: 1 error, 0 warnings\n");
    EXPECT_EQ(r.status, 1);
}

// A template's name is looked for as a file first; what stands under that name in the working
// folder and is no file is passed over, and the shipped template is found.
TEST_F(CheckCommand, ANameFindsTheShippedTemplatePastAFolderOrPipeOfThatName)
{
    // The first round puts a folder in the way, the second a pipe. The failure messages print the
    // flag, 1 for the folder and 0 for the pipe.
    for (bool folder : {true, false}) {
        // Clears what the round before left, since mkfifo fails on a name that exists. In the
        // first round there is nothing to remove, which remove_all does not treat as an error.
        std::filesystem::remove_all(dir.file("DX7.TEM"));
        if (folder)
            std::filesystem::create_directory(dir.file("DX7.TEM"));
        else
            ASSERT_EQ(mkfifo(dir.file("DX7.TEM").c_str(), 0600), 0);
        const program_result r = check({"dx7"});
        EXPECT_EQ(r.out, "1 template checked: 0 errors, 0 warnings\n") << folder;
        // The entry that was passed over must not be mentioned either: no message goes to the
        // error output.
        EXPECT_EQ(r.err, "") << folder;
        EXPECT_EQ(r.status, 0) << folder;
    }
}

// The same minimum and maximum make a field of one value; only a minimum above its maximum
// leaves a field that takes nothing.
TEST_F(CheckCommand, AMinimumAboveTheMaximumAloneIsAnError)
{
    // The pairs lie on both sides of the limit: 3..3 is a field of one value and allowed, 4..3 and
    // 1..0 take nothing and are errors.
    struct range_case {
        int minimum, maximum;
        bool error;
    };
    for (const range_case c : {range_case{3, 3, false}, range_case{4, 3, true},
                               range_case{2, 3, false}, range_case{1, 0, true}}) {
        std::string text = base_template;
        const std::string field = "2,5,20,D,1,2,0,0,3\n";
        text.replace(text.find(field), field.size(),
                     "2,5,20,D,1,2,0," + std::to_string(c.minimum) + "," +
                         std::to_string(c.maximum) + "\n");
        dir.write("RANGE.TEM", text);
        const program_result r = check({"RANGE.TEM"});
        const std::string error = "RANGE.TEM:7: error: the minimum " + std::to_string(c.minimum) +
                                  " is above the maximum " + std::to_string(c.maximum);
        // Compares with the flag, so the message must be absent for a good range as well as
        // present for a bad one. The whole output is not compared because the field's list still
        // holds 0 to 3: for 2..3 the value 0 lies outside the range, which is a warning.
        EXPECT_EQ(printed(r.out, error), c.error) << c.minimum << ".." << c.maximum << "\n"
                                                  << r.out;
        EXPECT_EQ(r.status, c.error ? 1 : 0) << r.out;
    }
}

// The editing screen opens a list in one column while it has fewer names than rows from its
// place to row 18, and in as many columns as fit from then on; the checker judges the box the
// screen will draw. At row 1 a list of 18 names or more is one row of columns above field 2
// (row 4 as the screen counts), while one column of 17 reaches down over it.
TEST_F(CheckCommand, AListTakesTheScreensFormAtTheThreshold)
{
    // The two sides of the threshold. From row 1 to row 18 there are 18 rows, so 17 names are
    // still fewer and stand in one column, while 18 are not and are spread over columns.
    struct list_case {
        int names;
        bool covers;
    };
    for (const list_case c :
         {list_case{16, true}, list_case{17, true}, list_case{18, false}, list_case{19, false}}) {
        // Eight pairs a line, the list continued with '-'.
        std::string list = "@VALID 1,16,0,";
        // The values repeat 0 to 3, which keeps them inside the field's range, and the names run
        // aa, ab, ac and so on, so no two are alike. The list then draws neither the range warning
        // nor the one for a name given twice.
        for (int i = 0; i < c.names; i++) {
            list += std::to_string(i % 4) + ",\"" + static_cast<char>('a' + i / 26) +
                    static_cast<char>('a' + i % 26) + "\"";
            // The end of the list is tested before the end of a line. With 16 names the last pair
            // is also the eighth of its line, and a '-' there would carry the list on into the
            // next section.
            list += i + 1 == c.names ? "" : i % 8 == 7 ? "-\n" : ",";
        }
        std::string text = base_template;
        const std::string old_list =
            "@VALID 6,40,0,0,\"Saw\",1,\"Square\",2,\"Triangle\"-\n3,\"Noise\"\n";
        // The old list's two lines go, and the new one takes two or three, so later lines can
        // move. The check below therefore looks for the words of the finding and for no line
        // number.
        text.replace(text.find(old_list), old_list.size(), list + "\n");
        dir.write("LIST.TEM", text);
        const program_result r = check({"LIST.TEM"});
        EXPECT_EQ(r.out.find("covers its own field") != std::string::npos, c.covers)
            << c.names << " names\n"
            << r.out;
        // Covering the field is a warning, so the status is 0 on both sides of the threshold.
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

TEST_F(CheckCommand, FindingsOfSeveralTemplatesInLineOrder)
{
    std::string text = base_template;
    // 9 is the length of "; A small". Without the "; " the line is no comment any more and stands
    // before the first section.
    text.replace(text.find("; A small"), 9, "A small");       // line 1: a warning
    text.replace(text.find("14,CO,1,247"), 11, "14,CO,1,0");  // line 22: an error
    dir.write("ONE.TEM", text);
    dir.write("TWO.TEM", std::string(base_template));
    const program_result r = check({"ONE.TEM", "TWO.TEM"});
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{
                  "ONE.TEM:1: warning: text before the first section keyword is ignored (a "
                  "comment line begins with ';' or a blank)",
                  "ONE.TEM:22: error: the image does not end with 0xF7: byte 14 needs a CO "
                  "entry of 247",
                  "2 templates checked: 1 error, 1 warning"}));
    // One error decides the status, although the other template is sound.
    EXPECT_EQ(r.status, 1);
}

// A cut extension is a warning: it is printed and counted, but a script that looks at the exit
// status sees success.
TEST_F(CheckCommand, WarningsAloneLeaveTheStatusZero)
{
    std::string text = base_template;
    text.replace(text.find("15,SYN"), 6, "15,SYNTH");
    dir.write("WARN.TEM", text);
    const program_result r = check({"WARN.TEM"});
    EXPECT_TRUE(printed(r.out, "WARN.TEM:14: warning: ")) << r.out;
    // The summary takes the plural for 0 and the singular for 1.
    EXPECT_TRUE(printed(r.out, "1 template checked: 0 errors, 1 warning")) << r.out;
    EXPECT_EQ(r.status, 0);
}

// Asks only for the usage line and the beginnings of the three explanations, so the help text can
// be reworded around them. Help that was asked for goes to the standard output with status 0.
TEST_F(CheckCommand, HelpSaysWhatIsAnErrorAndWhatAWarning)
{
    const program_result r = check({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: kelvo check TEMPLATE...", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Errors are"), std::string::npos);
    EXPECT_NE(r.out.find("Warnings are"), std::string::npos);
    EXPECT_NE(r.out.find("Exit status"), std::string::npos);
}

// With no argument the program is run as "kelvo check" alone. Status 2 keeps a wrong call apart
// from the 1 of a template with errors, and the usage goes to the error output, so the standard
// output stays empty.
TEST_F(CheckCommand, NoTemplateNamedIsAWrongArgument)
{
    const program_result r = check({});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Usage: kelvo check TEMPLATE..."), std::string::npos) << r.err;
}

}  // namespace
