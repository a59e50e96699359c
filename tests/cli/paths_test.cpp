// The command line's paths are the host's: any name the file system holds, taken as it
// stands, "-" for standard input and output where a patch is read or written, and a template
// name that finds the shipped template past what is no template in the working folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/cli_run.h"
#include "tests/support/dx7_voice.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using cli_test::kelvo;
using nlohmann::json;

std::string dx7() { return kelvo_test::shipped_template("DX7.TEM").string(); }

std::string fixture()
{
    return std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx";
}

std::string text_of(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The DX7's algorithm is field 14; 5 is stored as 4 at 6 + 134, with the checksum after it.
std::vector<uint8_t> with_algorithm_5(std::vector<uint8_t> v)
{
    v[6 + 134] = 4;
    int sum = 0;
    for (size_t off = 6; off <= 160; ++off)
        sum += v[off];
    v[161] = static_cast<uint8_t>((128 - sum % 128) % 128);
    return v;
}

class Paths : public testing::Test {
protected:
    std::string file(const std::string& name) const { return dir.file(name).string(); }
    kelvo_test::TempDir dir{"kelvo_cli"};
};

// Code page 437 has no Japanese: such a name is still a file the host holds.
TEST_F(Paths, ANameOutsideTheCodePageIsOpenedAndSaved)
{
    dir.write("\u65E5\u672C.syx", kelvo_test::dx7_voice("JAPAN"));
    cli_test::Result r =
        kelvo({"set", dx7(), file("\u65E5\u672C.syx"), "14=5", "-o", file("\u97F3.syx")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kelvo_test::file_bytes(file("\u97F3.syx")),
              with_algorithm_5(kelvo_test::dx7_voice("JAPAN")));
    r = kelvo({"show", dx7(), file("\u97F3.syx"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    json shown = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(shown.is_discarded()) << r.out;
    EXPECT_EQ(shown["patch"], file("\u97F3.syx"));
    r = kelvo({"show", dx7(), file("\u97F3.syx"), "--screen"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("?.SYX"), std::string::npos) << "the headline marks what it cannot show";
}

// A name in another encoding than UTF-8 still opens; --json, which is UTF-8, shows each byte
// that is no part of a UTF-8 character as U+FFFD.
TEST_F(Paths, ANameThatIsNoUtf8IsShownInJsonAsReplacementCharacters)
{
    const std::string latin1 = std::string("caf\xE9\xFF") + ".syx";
    dir.write(latin1, kelvo_test::dx7_voice("CAFE"));
    const cli_test::Result r = kelvo({"show", dx7(), file(latin1), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json shown = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(shown.is_discarded()) << r.out;
    EXPECT_EQ(shown["patch"], file("caf\uFFFD\uFFFD.syx"));
}

// A host path is taken as it stands: its case is its own, and '\' is a character of it.
TEST_F(Paths, AreNotDosNames)
{
    dir.write("VOICE.SYX", kelvo_test::dx7_voice("UPPER"));
    dir.write("back\\slash.syx", kelvo_test::dx7_voice("BACKSLASH"));
    cli_test::Result r = kelvo({"show", dx7(), file("voice.syx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("voice.syx: Unable to open patch file: No such file or directory"),
              std::string::npos)
        << r.err;
    r = kelvo({"show", dx7(), file("back\\slash.syx")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"BACKSLASH \""), std::string::npos) << r.out;
}

TEST_F(Paths, AMinusReadsThePatchFromStandardInput)
{
    cli_test::Options o;
    o.stdin_file = fixture();
    cli_test::Result r = kelvo({"show", dx7(), "-", "--json"}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    json shown = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(shown.is_discarded()) << r.out;
    EXPECT_EQ(shown["patch"], "-");
    EXPECT_EQ(shown["fields"][6]["value"], "INIT VOICE") << "field 7, the voice name";
}

// A patch read from standard input is saved to standard output, unless -o says otherwise;
// -o - saves to standard output whatever was read.
TEST_F(Paths, AMinusWritesThePatchToStandardOutput)
{
    const std::vector<uint8_t> voice = kelvo_test::dx7_voice("PIPED");
    dir.write("VOICE.SYX", voice);
    cli_test::Options in;
    in.stdin_file = file("VOICE.SYX");
    struct Case {
        std::vector<std::string> args;
        const cli_test::Options& options;
    };
    const cli_test::Options none;
    for (const Case& c : {Case{{"set", dx7(), "-", "14=5"}, in},
                          Case{{"set", dx7(), file("VOICE.SYX"), "14=5", "-o", "-"}, none},
                          Case{{"set", dx7(), "-", "-o", "-", "14=5"}, in}}) {
        cli_test::Result r = kelvo(c.args, c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, text_of(with_algorithm_5(voice)));
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_EQ(kelvo_test::file_bytes(file("VOICE.SYX")), voice);
    }
    cli_test::Result r = kelvo({"set", dx7(), "-", "14=5", "-o", file("OUT.SYX")}, in);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(kelvo_test::file_bytes(file("OUT.SYX")), with_algorithm_5(voice));
}

TEST_F(Paths, AReceiveToAMinusWritesThePatchToStandardOutput)
{
    cli_test::Result r = kelvo({"receive", dx7(), "-", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 163u);
    EXPECT_EQ(static_cast<uint8_t>(r.out.front()), 0xF0);
    EXPECT_EQ(static_cast<uint8_t>(r.out.back()), 0xF7);
}

TEST_F(Paths, APatchToStandardOutputOnAFullDiskFails)
{
    cli_test::Options o;
    o.stdout_file = "/dev/full";
    cli_test::Result r = kelvo({"set", dx7(), fixture(), "-o", "-"}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("standard output: Unable to write patch file: No space left on device"),
              std::string::npos)
        << r.err;
}

// The loader reads a template twice from its start, which a pipe cannot give.
TEST_F(Paths, ATemplateFromStandardInputIsRefused)
{
    cli_test::Options o;
    o.stdin_file = dx7();
    cli_test::Result r = kelvo({"show", "-", fixture()}, o);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("-: a template is read twice from its start"), std::string::npos) << r.err;
}

// A folder or a pipe in the working folder is no template: a name finds the shipped one.
TEST_F(Paths, ATemplateNameFindsTheShippedOnePastAFolderOrPipe)
{
    cli_test::Options in;
    in.dir = dir.path();
    for (bool folder : {true, false}) {
        std::filesystem::remove_all(dir.file("DX7.TEM"));
        if (folder)
            std::filesystem::create_directory(dir.file("DX7.TEM"));
        else
            ASSERT_EQ(mkfifo(dir.file("DX7.TEM").c_str(), 0600), 0);
        for (const char* name : {"dx7", "DX7.TEM"}) {
            cli_test::Result r = kelvo({"show", name, fixture()}, in);
            EXPECT_EQ(r.status, 0) << name << " " << folder << r.err;
            EXPECT_NE(r.out.find("INIT VOICE"), std::string::npos) << name << " " << folder;
        }
    }
}

// A name found among the shipped templates keeps the reason it could not be read there.
TEST_F(Paths, ATemplateNameThatIsNoFileAmongTheShippedOnesSaysWhy)
{
    std::filesystem::create_directory(dir.file("shipped"));
    std::filesystem::create_directory(dir.file("work"));
    ASSERT_EQ(mkfifo(dir.file("shipped/PIPE.TEM").c_str(), 0600), 0);
    cli_test::Options o;
    o.dir = dir.file("work");
    o.env = {{"KELVO_TEMPLATES", file("shipped")}};
    for (const char* name : {"pipe", "PIPE.TEM"}) {
        cli_test::Result r = kelvo({"show", name, fixture()}, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("kelvo: ") + name +
                             ": Can't open template file PIPE.TEM: not a regular file\n");
        r = kelvo({"check", name}, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(name) +
                             ": error: Can't open template file PIPE.TEM: not a regular file\n");
    }
}

// What the checker calls broken may load with nothing to show, or show it wrongly.
TEST_F(Paths, ShowOfABrokenTemplateFailsSayingSo)
{
    std::string tem = kelvo_test::shipped_template_text("DX7.TEM");
    tem.replace(tem.find("\n.FIELDS\n"), 9, "\n.FIELDS \n");
    dir.write("BROKEN.TEM", tem);
    dir.write("EMPTY.TEM", std::string("; nothing\n"));
    for (const char* name : {"BROKEN.TEM", "EMPTY.TEM"}) {
        cli_test::Result r = kelvo({"show", file(name), fixture()});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find(file(name) + ": the template has "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("which kelvo check tells"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
