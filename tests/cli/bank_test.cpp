// kelvo bank list|extract|merge|create through the real program, on the real bank files of the
// fixtures.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_dir.h"

namespace {

using cli_test::kelvo;
using nlohmann::json;

// The path leads to the fixture itself, so a test whose command rewrites a file in place first
// copies the bytes into its TempDir; the others only read the fixture or name another output with
// -o.
std::string bank_file(const std::string& name)
{
    return std::string(KELVO_FIXTURES_DIR) + "/banks/" + name;
}
std::string single_file(const std::string& name)
{
    return std::string(KELVO_FIXTURES_DIR) + "/" + name;
}

// One bank file and what its listing must say. The names are compared whole, so the blanks that
// pad them count: "BRASS   1 " is ten characters.
struct Listed {
    const char* what;
    const char* tem;
    const char* file;
    int slots;
    int skipped;
    const char* first;
    // A null pointer leaves the last name unchecked, while "" is a real expectation: the last slot
    // must then have an empty name.
    const char* last;
};

// clang-format off
const Listed listed[] = {
    {"dx7_rom1a",   "dx7",    "yamaha_dx7_rom1a_bank.syx",          32, 0,   "BRASS   1 ", "TAKE OFF  "},
    {"dx21",        "dx21",   "yamaha_dx21_presets1_bank.syx",      32, 0,   "Deep Grand", nullptr},
    {"k4_all_data", "k4",     "kawai_k4_all_data_a401.syx",         64, 0,   "Melo Vox 1", nullptr},
    {"d20_mixed",   "d110",   "roland_d20_memory_dump_mixed.syx",   64, 102, "Crystalica", nullptr},
    {"dw8000",      "dw8000", "korg_dw8000_collection_with_program_changes.syx", 64, 128, "", ""},
};
// clang-format on

class BankList : public testing::TestWithParam<Listed> {};

// Runs the listing once per row of the table and reads the JSON as a user's script would. Slots
// are numbered from 1 in the output, though the array that holds them is indexed from 0.
TEST_P(BankList, JsonNamesEverySlotAndCountsWhatWasPassedOver)
{
    const Listed& l = GetParam();
    const cli_test::Result r = kelvo({"bank", "list", l.tem, bank_file(l.file), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With false as the third argument a parse error gives a discarded value rather than an
    // exception, so the next line can fail with the program's output shown.
    const json j = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    // This must be an ASSERT: the lines below index the array at 0 and at slots - 1, and indexing
    // a const json array past its end is undefined.
    ASSERT_EQ(j["slots"].size(), static_cast<size_t>(l.slots));
    EXPECT_EQ(j["skipped"], l.skipped);
    EXPECT_EQ(j["slots"][0]["slot"], 1);
    EXPECT_EQ(j["slots"][0]["name"], l.first);
    if (l.last != nullptr) {
        EXPECT_EQ(j["slots"][l.slots - 1]["name"], l.last);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BankList, testing::ValuesIn(listed), kelvo_test::NamedByWhat());

TEST(BankListText, EachSlotALineThenWhatWasPassedOver)
{
    const cli_test::Result r =
        kelvo({"bank", "list", "dx7", bank_file("yamaha_dx7_rom1a_bank.syx")});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // these two lines, with no heading before them.
    EXPECT_EQ(r.out.rfind("  1  BRASS   1 \n  2  BRASS   2 \n", 0), 0u) << r.out;
    // The newline in front ties slot 32 to the start of a line, and the summary must follow it
    // directly.
    EXPECT_NE(r.out.find("\n 32  TAKE OFF  \n32 slots; 0 other messages passed over.\n"),
              std::string::npos)
        << r.out;
}

// Merging without -o writes into the library file itself, so the copy in the temporary directory
// is compared with the untouched fixture at the end.
TEST(BankExtractMerge, TakingASlotOutAndPuttingItBackLeavesTheFileAsItWas)
{
    kelvo_test::TempDir dir("kelvo_bank");
    const std::string lib = dir.file("ROM1A.SYX").string();
    dir.write("ROM1A.SYX", kelvo_test::file_bytes(bank_file("yamaha_dx7_rom1a_bank.syx")));
    const std::string one = dir.file("V5.SYX").string();
    ASSERT_EQ(kelvo({"bank", "extract", "dx7", lib, "5", "-o", one}).status, 0);
    // Looking at the name proves that slot 5 was the one taken out. If extract and merge both used
    // the same wrong slot, the comparison of the files below would still hold.
    const cli_test::Result shown = kelvo({"show", "dx7", one, "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"STRINGS 2 \""), std::string::npos) << shown.out;
    ASSERT_EQ(kelvo({"bank", "merge", "dx7", lib, "5", one}).status, 0);
    EXPECT_EQ(kelvo_test::file_bytes(lib),
              kelvo_test::file_bytes(bank_file("yamaha_dx7_rom1a_bank.syx")));
}

TEST(BankExtractMerge, AnEditedVoiceChangesOnlyItsSlotAndTheChecksum)
{
    kelvo_test::TempDir dir("kelvo_bank");
    const std::vector<uint8_t> original =
        kelvo_test::file_bytes(bank_file("yamaha_dx7_rom1a_bank.syx"));
    dir.write("LIB.SYX", original);
    const std::string lib = dir.file("LIB.SYX").string();
    const std::string one = dir.file("V.SYX").string();
    ASSERT_EQ(kelvo({"bank", "extract", "dx7", lib, "12", "-o", one}).status, 0);
    // A DX7 bank has 6 bytes of header and then 128 bytes for each voice, so slot 12 begins at 6 +
    // 128 * 11 = 1414.
    const size_t slot = 6 + 128 * 11;
    // The new algorithm has to differ from the one in the file, or the test would prove nothing. A
    // stored 0 becomes shown 2, stored as 1; any other stored value becomes shown 1, stored as 0.
    const int stored = original[slot + 110] & 0x1F;
    const int algorithm = stored == 0 ? 2 : 1;  // shown 1-32, stored 0-31
    ASSERT_EQ(kelvo({"set", "dx7", one, "14=" + std::to_string(algorithm)}).status, 0);
    const std::string out = dir.file("NEW.SYX").string();
    ASSERT_EQ(kelvo({"bank", "merge", "dx7", lib, "12", one, "-o", out}).status, 0);
    EXPECT_EQ(kelvo_test::file_bytes(lib), original) << "-o leaves the library as it was";
    const std::vector<uint8_t> merged = kelvo_test::file_bytes(out);
    ASSERT_EQ(merged.size(), original.size());
    // Offset 4102 is 6 + 128 * 32, the checksum just after the last voice. It and the 128 bytes of
    // the slot are the only places allowed to differ.
    for (size_t i = 0; i < merged.size(); ++i)
        if ((i < slot || i >= slot + 128) && i != 4102) {
            ASSERT_EQ(merged[i], original[i]) << i;
        }
    EXPECT_EQ(merged[slot + 110] & 0x1F, algorithm - 1);
    // The stored algorithm moves by 1 to 31, which cannot vanish from a sum kept modulo 128, so an
    // unchanged checksum here would be a stale one.
    EXPECT_NE(merged[4102], original[4102]);
}

TEST(BankCreate, EverySlotHoldsThePatch)
{
    kelvo_test::TempDir dir("kelvo_bank");
    const std::string out = dir.file("INIT.SYX").string();
    ASSERT_EQ(kelvo({"bank", "create", "dx7", single_file("yamaha_dx7_init_voice_single.syx"), "-o",
                     out})
                  .status,
              0);
    const cli_test::Result r = kelvo({"bank", "list", "dx7", out, "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const json j = json::parse(r.out, nullptr, false);
    // Without the count, a listing with no slots would pass, as the loop below would have nothing
    // to compare.
    ASSERT_EQ(j["slots"].size(), 32u);
    for (const json& s : j["slots"])
        EXPECT_EQ(s["name"], "INIT VOICE");
}

TEST(BankRefusals, WrongSlotsWordsAndFilesAreToldWithTheirStatus)
{
    kelvo_test::TempDir dir("kelvo_bank");
    const std::string lib = bank_file("yamaha_dx7_rom1a_bank.syx");
    const std::string out = dir.file("O.SYX").string();
    const std::string voice = single_file("yamaha_dx7_init_voice_single.syx");
    // Each case is a command line, its exit status and a piece of the message. Status 2 answers a
    // wrong command line, such as a slot outside 1 to 32 or a missing -o; status 1 answers a file
    // or template that cannot serve.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"bank", "extract", "dx7", lib, "0", "-o", out}, 2, "no slot 0: the file holds 32 slots"},
        {{"bank", "extract", "dx7", lib, "33", "-o", out}, 2, "no slot 33"},
        {{"bank", "extract", "dx7", lib, "two", "-o", out}, 2, "no slot two"},
        {{"bank", "extract", "dx7", lib, "1"}, 2, "give a template, a file, a slot and -o OUT"},
        {{"bank", "merge", "dx7", lib, "1", lib, "-o", out}, 1, "the file holds 32 patches"},
        {{"bank", "create", "example", voice, "-o", out}, 1, "the template describes no bank"},
        {{"bank", "list", "dx7", dir.file("NONE.SYX").string()}, 1, "No such file or directory"},
        {{"bank", "shuffle", "dx7", lib}, 2, "unknown subcommand bank shuffle"},
        {{"bank"}, 2, "Usage: kelvo bank list"},
    };
    for (const auto& c : cases) {
        const cli_test::Result r = kelvo(c.args);
        EXPECT_EQ(r.status, c.status) << c.says << "\n" << r.err;
        // Both streams are searched together, so a case does not fix which of them carries the
        // message.
        EXPECT_NE((r.err + r.out).find(c.says), std::string::npos) << r.err << r.out;
    }
    // The cases that name an output all name this one, so a single look after the loop covers
    // them.
    EXPECT_FALSE(std::filesystem::exists(out)) << "a refusal writes nothing";
}

// The bank commands' paths are the host's, as the other subcommands' are: no name matched
// without regard to case (another file of the user's written over), "-" the standard streams,
// and a FIFO refused at once rather than waited on.
TEST(BankPaths, AreTakenAsTheyStand)
{
    // The two spellings must be separate files for this test to mean anything, so it needs a
    // temporary directory on a file system that tells upper from lower case.
    kelvo_test::TempDir dir("kelvo_bank_paths");
    const std::string lib = bank_file("yamaha_dx7_rom1a_bank.syx");
    const std::vector<uint8_t> precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
    dir.write("KEEP.SYX", precious);
    dir.write("KEEP2.SYX", precious);
    cli_test::Options in;
    in.dir = dir.path();
    ASSERT_EQ(kelvo({"bank", "extract", "dx7", lib, "1", "-o", "keep.syx"}, in).status, 0);
    ASSERT_EQ(kelvo({"set", "dx7", lib, "--slot", "1", "7=MINE", "-o", "keep2.syx"}, in).status, 0);
    EXPECT_EQ(dir.read("KEEP.SYX"), precious);
    EXPECT_EQ(dir.read("KEEP2.SYX"), precious);
    // The sizes tell the two outputs apart: extract writes one voice of 163 bytes, while set with
    // --slot and -o writes the whole bank, 6 + 4096 + 2 = 4104 bytes.
    EXPECT_EQ(dir.read("keep.syx").size(), 163u);
    EXPECT_EQ(dir.read("keep2.syx").size(), 4104u);

    const cli_test::Result out = kelvo({"bank", "extract", "dx7", lib, "2", "-o", "-"}, in);
    EXPECT_EQ(out.status, 0) << out.err;
    // Exactly one voice's length means that no message for the user was mixed into the bytes on
    // standard output.
    EXPECT_EQ(out.out.size(), 163u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("-")));
    cli_test::Options from_stdin = in;
    from_stdin.stdin_file = lib;
    const cli_test::Result from_standard_input = kelvo({"bank", "list", "dx7", "-"}, from_stdin);
    EXPECT_EQ(from_standard_input.status, 0) << from_standard_input.err;
    EXPECT_NE(from_standard_input.out.find("32 slots"), std::string::npos)
        << from_standard_input.out;

    // Nothing ever opens the FIFO for writing, so a plain blocking open for reading would never
    // return and the test would hang instead of failing.
    ASSERT_EQ(mkfifo(dir.file("PIPE.SYX").c_str(), 0600), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"bank", "list", "dx7", "PIPE.SYX"},
          std::vector<std::string>{"show", "dx7", "PIPE.SYX", "--slot", "1"}}) {
        const cli_test::Result r = kelvo(args, in);
        EXPECT_EQ(r.status, 1) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("PIPE.SYX"), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

// show and set on a file of several patches: refused without --slot, saying how many it
// holds; with it, the slot is the patch, and set puts it back into that slot alone.
TEST(SlotOption, ShowAndSetRefuseABankWithoutASlotAndWorkOnTheSlotWithOne)
{
    kelvo_test::TempDir dir("kelvo_bank");
    const std::vector<uint8_t> original =
        kelvo_test::file_bytes(bank_file("yamaha_dx7_rom1a_bank.syx"));
    dir.write("LIB.SYX", original);
    const std::string lib = dir.file("LIB.SYX").string();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", "dx7", lib}, {"set", "dx7", lib, "7=MINE"}}) {
        const cli_test::Result r = kelvo(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("holds 32 patches of the template; choose one with --slot N"),
                  std::string::npos)
            << r.err;
    }
    EXPECT_EQ(kelvo_test::file_bytes(lib), original) << "a refused set writes nothing";

    // Slot 4 holds "STRINGS 1 " and slot 5, in the extract test above, "STRINGS 2 ", so counting
    // from 0 would show up here.
    const cli_test::Result shown = kelvo({"show", "dx7", lib, "--slot", "4", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"STRINGS 1 \""), std::string::npos);
    EXPECT_EQ(kelvo({"show", "dx7", lib, "--slot", "33"}).status, 2);

    ASSERT_EQ(kelvo({"set", "dx7", lib, "--slot", "4", "7=MINE"}).status, 0);
    const std::vector<uint8_t> changed = kelvo_test::file_bytes(lib);
    ASSERT_EQ(changed.size(), original.size());
    // Slot 4 covers offsets 390 to 517; outside it only the checksum at 4102 may change.
    for (size_t i = 0; i < changed.size(); ++i)
        if ((i < 6 + 128 * 3 || i >= 6 + 128 * 4) && i != 4102) {
            ASSERT_EQ(changed[i], original[i]) << i;
        }
    // The name is the last ten bytes of the 128-byte voice, from offset 118, and a shorter one is
    // filled up with blanks.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(changed.data() + 6 + 128 * 3 + 118), 10),
              "MINE      ");
}

// A file of three singles is three patches; a single saved beside another message (the
// TX81Z's extra parameters before its voice) keeps that message.
TEST(SlotOption, SinglesInOneFileAreNeverCut)
{
    kelvo_test::TempDir dir("kelvo_bank");
    std::vector<uint8_t> three;
    const std::vector<uint8_t> voice =
        kelvo_test::file_bytes(single_file("yamaha_dx7_init_voice_single.syx"));
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), voice.begin(), voice.end());
    dir.write("THREE.SYX", three);
    const std::string path = dir.file("THREE.SYX").string();
    // Three whole messages count as three patches just as a bank's slots do, so set without --slot
    // is refused and the file keeps all its bytes.
    EXPECT_EQ(kelvo({"set", "dx7", path, "7=CUT"}).status, 2);
    EXPECT_EQ(kelvo_test::file_bytes(path), three);
    ASSERT_EQ(kelvo({"set", "dx7", path, "--slot", "3", "7=THIRD"}).status, 0);
    const std::vector<uint8_t> after = kelvo_test::file_bytes(path);
    ASSERT_EQ(after.size(), three.size());
    // 326 is 2 * 163, the two voices in front of the one that was set.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 326, three.begin()));

    std::vector<uint8_t> both =
        kelvo_test::file_bytes(bank_file("yamaha_tx81z_filterbass_aced.syx"));
    const std::vector<uint8_t> vced =
        kelvo_test::file_bytes(single_file("yamaha_tx81z_filterbass_vced.syx"));
    // Taken before the voice is appended, this is both the length of the first message and the
    // offset at which the voice begins.
    const size_t aced = both.size();
    both.insert(both.end(), vced.begin(), vced.end());
    dir.write("FB.SYX", both);
    const std::string fb = dir.file("FB.SYX").string();
    // No --slot is needed although the file holds two messages, since only one of them is a patch
    // of this template.
    ASSERT_EQ(kelvo({"set", "dx21", fb, "62=Bass Again"}).status, 0);
    const std::vector<uint8_t> saved = kelvo_test::file_bytes(fb);
    ASSERT_EQ(saved.size(), both.size());
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + static_cast<long>(aced), both.begin()))
        << "the extra parameters stay";
    // The name lies 83 bytes into the voice message, hence aced + 83 in the file. "Bass Again"
    // fills its ten characters, so no padding is expected.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data() + aced + 83), 10),
              "Bass Again");
}

}  // namespace
