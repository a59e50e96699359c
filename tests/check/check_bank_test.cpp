// `kelvo check` on the bank section, through the real program: a small instrument with a bank
// that checks clean, and a table of mistakes, each one change of it, with the line and the
// severity each finding must name.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/small_instruments.h"
#include "tests/support/temp_dir.h"

namespace {

// Lines 1-29: a 15-byte voice (name in field 1, waveform in field 2). Then its bank:
// 30 .BANK        33-35 0,CO 1,CO 2,CO   38 @EACH        41 .BANKREQ
// 31 @LENGTH 28   36 26,CS               39 0,A1 field 1 42 @LENGTH 4
// 32 @SLOTS       37 27,CO (0xF7)        40 10,HX field 2 43-46 its bytes
const std::string bank_template = std::string(kelvo_test::small_instrument) +
                                  ".BANK\n"
                                  "@LENGTH 28\n"
                                  "@SLOTS 2,4,11\n"
                                  "0,CO,1,240\n"
                                  "1,CO,1,125\n"
                                  "2,CO,1,17\n"
                                  "26,CS,1,0,4,25,0\n"
                                  "27,CO,1,247\n"
                                  "@EACH\n"
                                  "0,A1,10,1\n"
                                  "10,HX,1,2\n"
                                  ".BANKREQ\n"
                                  "@LENGTH 4\n"
                                  "0,CO,1,240\n"
                                  "1,CO,1,125\n"
                                  "2,CO,1,18\n"
                                  "3,CO,1,247\n";

struct mistake {
    const char* name;
    std::string find;
    std::string replace;
    // Its severity word also decides the exit status the test expects, so it must be spelled ":
    // error: " or ": warning: " as the program prints it.
    std::string must;  // "LINE: severity: text" that must begin a printed finding
};

// clang-format off
const mistake mistakes[] = {
    {"SlotEntryPastTheStride",  "10,HX,1,2\n",       "11,HX,1,2\n",
     "40: error: bytes 11-11 lie past the slot's 11 bytes"},
    {"FieldNotInFields",        "10,HX,1,2\n.BANKREQ", "10,HX,1,2\n5,HX,1,7\n.BANKREQ",
     "41: error: field 7 is not one of .FIELDS"},
    {"OverlappingBits",         "10,HX,1,2\n",       "10,HX,1,2,0,0,3\n10,HX,1,2,0,0,6\n",
     "41: error: writes bits of byte 10 that line 40 writes too"},
    {"WholeByteOverBits",       "10,HX,1,2\n",       "10,HX,1,2,0,0,3\n10,HX,1,1\n",
     "41: error: writes bits of byte 10 that line 40 writes too"},
    {"ChecksumRangePastMessage", "26,CS,1,0,4,25,0", "26,CS,1,0,4,30,0",
     "36: error: the checksum's range 4-30 reaches past the bank message's 28 bytes"},
    {"ChecksumInsideItsRange",  "26,CS,1,0,4,25,0",  "26,CS,1,0,4,26,0",
     "36: error: the checksum at 26 lies inside the range it sums"},
    {"SlotsPastTheMessage",     "@SLOTS 2,4,11",     "@SLOTS 3,4,11",
     "32: error: 3 slots of 11 bytes from offset 4 end at byte 36"},
    {"NoSlots",                 "@SLOTS 2,4,11\n",   "",
     "30: error: a bank holds no slot"},
    {"NoSlotLayout",            "@EACH\n0,A1,10,1\n10,HX,1,2\n", "",
     "30: error: the slots have no layout"},
    {"MovedPastTheSingle",      "@EACH\n",           "@EACH =RECORD,8\n",
     "38: error: the single's bytes 8-18 do not all lie in its 15 bytes"},
    {"MovedByANegativeOffset",  "@EACH\n",           "@EACH =RECORD,65535\n",
     "38: error: =RECORD takes the offset of the slot's first byte in the single, from 0"},
    {"NoConstantInTheBank",     "0,CO,1,240\n1,CO,1,125\n2,CO,1,17\n26,CS,1,0,4,25,0\n27,CO,1,247\n",
     "26,CS,1,0,4,25,0\n",
     "30: error: the bank message has no constant byte"},
    {"UnknownSlotCode",         "10,HX,1,2\n",       "10,QQ,1,2\n",
     "40: error: type 'QQ' is none of"},
    {"BankRequestWithoutLength", "@LENGTH 4\n",      "",
     "42: error: the bank request has no @LENGTH"},
    {"BankRequestPastItsLength", "3,CO,1,247\n",     "4,CO,1,247\n",
     "46: error: the entry at 4 lies past the bank request's 4 bytes"},
    {"SinglesWithoutSlotNumbers", "@LENGTH 28\n",    "",
     "30: warning: no slot number in the single and no store message"},
};
// clang-format on

class BankCheck : public testing::TestWithParam<mistake> {
protected:
    // GTEST_SKIP returns from SetUp and gtest then leaves the test body out, so a tree without the
    // program shows skipped tests instead of failed ones.
    void SetUp() override
    {
        if (!std::filesystem::exists(KELVO_BINARY))
            GTEST_SKIP() << "the program is not built";
    }
    // Runs the program in the folder the text was just written to, so the bare name BANK.TEM is
    // enough and findings begin with "BANK.TEM:" whatever the folder is called.
    cli_test::Result check(const std::string& text)
    {
        dir.write("BANK.TEM", text);
        cli_test::Options in;
        in.dir = dir.path();
        return cli_test::kelvo({"check", "BANK.TEM"}, in);
    }
    // gtest builds a new fixture for each test, so no case gets its folder object from the one
    // before.
    kelvo_test::TempDir dir{"kelvo-check-bank"};
};

// True if some line of out begins with start. Findings may therefore go on after the text a row
// gives, but a match in the middle of a line does not count.
bool printed(const std::string& out, const std::string& start)
{
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

// The control for the table below: a finding on the unchanged template would make the cases prove
// little. TEST_F gives the fixture no parameter, so GetParam must not be called here.
TEST_F(BankCheck, TheSoundBankDrawsNoFinding)
{
    const cli_test::Result r = check(bank_template);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Findings go to the same output, so comparing all of it with the summary line shows that none
    // was printed.
    EXPECT_EQ(r.out, "1 template checked: 0 errors, 0 warnings\n");
}

// Makes the row's one change to the sound bank, checks the result and looks for the finding.
// Further findings do not fail a case, since one mistake can lead to others.
TEST_P(BankCheck, NamesTheLineAndTheSeverity)
{
    const mistake& m = GetParam();
    std::string text = bank_template;
    const size_t at = text.find(m.find);
    // Stops here when the row no longer fits the template; replace called with npos would throw.
    ASSERT_NE(at, std::string::npos) << m.find;
    // Only the first match is changed. The small instrument stands before the bank, so a find text
    // that occurs in both would change the instrument.
    text.replace(at, m.find.size(), m.replace);
    const cli_test::Result r = check(text);
    EXPECT_TRUE(printed(r.out, "BANK.TEM:" + m.must))
        << "missing BANK.TEM:" << m.must << "\nprinted:\n"
        << r.out;
    const bool error = m.must.find(": error: ") != std::string::npos;
    // For a row that expects a warning, status 0 also shows that no error was drawn beside it.
    EXPECT_EQ(r.status, error ? 1 : 0) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, BankCheck, testing::ValuesIn(mistakes),
                         [](const testing::TestParamInfo<mistake>& p) {
                             // The row's name becomes the last part of the test's name, so it must
                             // be unique and hold only letters, digits or underscores.
                             return std::string(p.param.name);
                         });

}  // namespace
