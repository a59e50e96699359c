// TEMPLATES.md, the format's reference, against the program: the whole template of its worked
// example is taken from the document itself, so the two cannot drift apart. It must check
// clean, and the patch the document says it makes must be the one `kelvo set` makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"

namespace {

std::string reference_text()
{
    const auto path = std::filesystem::path(KELVO_TEMPLATES_DIR).parent_path() / "TEMPLATES.md";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The one block fenced as ```tem: the whole template.
std::string whole_example(const std::string& doc)
{
    const std::string open = "```tem\n";
    const size_t at = doc.find(open);
    if (at == std::string::npos || doc.find(open, at + 1) != std::string::npos)
        return "";
    const size_t from = at + open.size();
    const size_t end = doc.find("\n```\n", from);
    return end == std::string::npos ? "" : doc.substr(from, end - from + 1);
}

// The bytes the document gives for the example's patch: hexadecimal pairs between quotes.
std::vector<uint8_t> stated_patch(const std::string& doc)
{
    std::vector<uint8_t> bytes;
    const size_t said = doc.find("is `F0 7D 00 ");
    if (said == std::string::npos)
        return bytes;
    const size_t from = said + 4;
    const size_t to = doc.find('`', from);
    std::istringstream in(doc.substr(from, to - from));
    for (std::string pair; in >> pair;)
        bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
    return bytes;
}

class TemplatesReference : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(KELVO_BINARY))
            GTEST_SKIP() << "the program is not built";
        doc = reference_text();
        ASSERT_FALSE(doc.empty()) << "TEMPLATES.md is missing";
        example = whole_example(doc);
        ASSERT_FALSE(example.empty()) << "no single ```tem block in TEMPLATES.md";
        dir.write("TUTORIAL.TEM", example);
    }
    cli_test::Result kelvo(const std::vector<std::string>& words)
    {
        cli_test::Options in;
        in.dir = dir.path();
        return cli_test::kelvo(words, in);
    }
    kelvo_test::TempDir dir{"kelvo-reference"};
    std::string doc;
    std::string example;
};

TEST_F(TemplatesReference, WholeExampleChecksClean)
{
    const cli_test::Result r = kelvo({"check", "TUTORIAL.TEM"});
    EXPECT_EQ(r.out, "1 template checked: 0 errors, 0 warnings\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// The plain fenced blocks of the section that builds the example: its steps, in order.
std::vector<std::string> step_blocks(const std::string& doc)
{
    std::vector<std::string> blocks;
    const size_t from = doc.find("## A template built step by step");
    const size_t to = doc.find("\n## ", from + 1);
    if (from == std::string::npos)
        return blocks;
    std::istringstream lines(doc.substr(from, to == std::string::npos ? to : to - from));
    bool in_block = false, in_whole = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "```tem")
            in_whole = true;
        else if (line == "```" && in_whole)
            in_whole = false;
        else if (line == "```" && !in_block)
            blocks.emplace_back(), in_block = true;
        else if (line == "```")
            in_block = false;
        else if (in_block)
            blocks.back() += line + "\n";
    }
    return blocks;
}

// Every step's fragment is part of the whole template, line for line.
TEST_F(TemplatesReference, StepsAreThePartsOfTheWholeExample)
{
    const std::vector<std::string> steps = step_blocks(doc);
    EXPECT_GE(steps.size(), 5u);
    for (const std::string& step : steps) {
        std::istringstream lines(step);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(example.find(line + "\n"), std::string::npos) << line;
    }
}

TEST_F(TemplatesReference, ExamplePatchIsTheOneTheDocumentShows)
{
    const std::vector<uint8_t> stated = stated_patch(doc);
    ASSERT_EQ(stated.size(), 19u);
    dir.write("EMPTY.SYX", std::string(19, '\0'));
    const cli_test::Result r = kelvo({"set", "TUTORIAL.TEM", "EMPTY.SYX", "1=BRASS 1", "7=1", "8=5",
                                      "2=1", "3=100", "4=-3", "5=1", "6=0", "-o", "OUT.SYX"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(dir.read("OUT.SYX"), stated);
}

// The example's bank: a new bank of one patch holds it in every slot, and reads back as 16
// slots of that name.
TEST_F(TemplatesReference, ExampleBankHoldsSixteenPatches)
{
    dir.write("PATCH.SYX", stated_patch(doc));
    const cli_test::Result made =
        kelvo({"bank", "create", "TUTORIAL.TEM", "PATCH.SYX", "-o", "BANK.SYX"});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const std::vector<uint8_t> bank = dir.read("BANK.SYX");
    ASSERT_EQ(bank.size(), 213u);
    const std::vector<uint8_t> patch = stated_patch(doc);
    for (int slot = 0; slot < 16; slot++)
        EXPECT_EQ(std::vector<uint8_t>(bank.begin() + 4 + 13 * slot, bank.begin() + 17 + 13 * slot),
                  std::vector<uint8_t>(patch.begin() + 5, patch.begin() + 18))
            << "slot " << slot;
    const cli_test::Result listed = kelvo({"bank", "list", "TUTORIAL.TEM", "BANK.SYX"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("16"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("BRASS 1"), std::string::npos) << listed.out;
    const cli_test::Result taken =
        kelvo({"bank", "extract", "TUTORIAL.TEM", "BANK.SYX", "3", "-o", "THREE.SYX"});
    ASSERT_EQ(taken.status, 0) << taken.err;
    std::vector<uint8_t> three = patch;
    three[4] = 2;  // slot 3, from 1, is patch 2; the checksum sums bytes 5 to 16 only
    EXPECT_EQ(dir.read("THREE.SYX"), three);
}

}  // namespace
