// kelvo show: a patch's fields as a table, as JSON and as the editing screen, through the
// real program.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "shell/kelvo.h"
#include "tests/support/case_names.h"
#include "tests/support/cli_run.h"
#include "tests/support/dx7_voice.h"
#include "tests/support/example_patch.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

using cli_test::kelvo;
using nlohmann::json;

// Runs kelvo show on DX7, D110 and small example patches and checks its three outputs: the table,
// the JSON and the printed screen. Most tests write a patch, and at times an altered template,
// into a temporary folder and then look at the parsed JSON. The last test drives the editor inside
// the test process with scripted keys and compares its screen, line by line, with what the program
// prints. JSON output is parsed without exceptions, so a test checks for a discarded value before
// it looks inside.
std::string dx7() { return kelvo_test::shipped_template("DX7.TEM").string(); }

// The DX7 voice with its algorithm byte (0-31 in the dump, at 6 + 134) set and the checksum
// made right.
std::vector<uint8_t> voice_with_algorithm(int algorithm)
{
    // Starts from a complete voice, so the algorithm and the checksum are the two bytes that need
    // setting.
    std::vector<uint8_t> v = kelvo_test::dx7_voice("ALGO TEST");
    v[6 + 134] = static_cast<uint8_t>(algorithm);
    int sum = 0;
    for (size_t off = 6; off <= 160; ++off)
        sum += v[off];
    // Data adding up to 300 leaves 44, so the checksum is 84. When nothing is left over, the outer
    // % 128 turns 128 into 0.
    v[161] = static_cast<uint8_t>((128 - sum % 128) % 128);
    return v;
}

// The first field whose help text starts with `help`.
const json* field_of(const json& shown, const std::string& help)
{
    // The pointer returned leads into the caller's JSON and is good for as long as that value
    // lives unchanged.
    for (const json& f : shown["fields"])
        if (f["help"].get<std::string>().rfind(help, 0) == 0)
            return &f;
    return nullptr;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed run
// therefore still returns, and the caller has to check is_discarded().
json show_json(const std::string& tem, const std::string& patch)
{
    cli_test::Result r = kelvo({"show", tem, patch, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out, nullptr, false);
}

TEST(Show, TableOfTheDx7FixtureHasTheVoiceNameAndTheAlgorithm)
{
    cli_test::Result r = kelvo(
        {"show", dx7(), std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    std::istringstream lines(r.out);
    std::string line, name_row, algorithm_row;
    int rows = 0;
    while (std::getline(lines, line)) {
        ++rows;
        if (line.find("Voice name") != std::string::npos)
            name_row = line;
        // The help text in the table tells the algorithm's row apart from any other row that
        // mentions the word.
        if (line.find("Algorithm, 1-32") != std::string::npos)
            algorithm_row = line;
    }
    EXPECT_EQ(rows, 1 + 147) << "a heading and every field of the template";
    EXPECT_NE(name_row.find("\"INIT VOICE\""), std::string::npos) << name_row;
    // The row carries field number 14 and the value as the screen counts it, from 1.
    EXPECT_NE(algorithm_row.find("   14  1 "), std::string::npos) << algorithm_row;
}

// A voice whose checksum is wrong is shown as it is, with a warning on standard error; in
// every form of the output.
TEST(Show, AWrongChecksumIsWarnedAboutAndTheVoiceShownAllTheSame)
{
    kelvo_test::TempDir dir("kelvo_cli");
    std::vector<uint8_t> good = kelvo_test::dx7_voice("CHECKED");
    std::vector<uint8_t> bad = good;
    // Flips one bit of the checksum byte alone, so the voice data of the two files is identical.
    bad[161] ^= 0x01;
    dir.write("good.syx", good);
    // Both file names have the same length on purpose: the JSON holds the patch's path, and the
    // output sizes compared below would differ with a longer name.
    dir.write("oops.syx", bad);
    const std::string bad_path = dir.file("oops.syx").string();
    // The empty string stands for the table, which has no option of its own and so adds no
    // argument.
    for (const char* form : {"", "--json", "--screen"}) {
        SCOPED_TRACE(form);
        std::vector<std::string> good_args{"show", dx7(), dir.file("good.syx").string()};
        std::vector<std::string> bad_args{"show", dx7(), bad_path};
        if (*form != '\0') {
            good_args.push_back(form);
            bad_args.push_back(form);
        }
        cli_test::Result right = kelvo(good_args);
        cli_test::Result wrong = kelvo(bad_args);
        EXPECT_EQ(right.status, 0);
        EXPECT_TRUE(right.err.empty()) << right.err;
        EXPECT_EQ(wrong.status, 0);
        EXPECT_EQ(wrong.err, "kelvo: " + bad_path +
                                 ": The patch's checksum is wrong; saving or sending it makes "
                                 "it right.\n");
        // Sizes are compared and not the text, since the path inside the JSON differs between the
        // two runs.
        EXPECT_EQ(wrong.out.size(), right.out.size());
        EXPECT_NE(wrong.out.find("CHECKED"), std::string::npos);
    }
}

// One algorithm as stored and as shown, which lie one apart.
struct AlgorithmCase {
    const char* what;
    int in_dump;  // 0-31 as the instrument stores it
    int shown;    // 1-32 as the screen shows it
};

// Carries the parameter type for the algorithm cases.
class ShowAlgorithm : public testing::TestWithParam<AlgorithmCase> {};

// Writes the stored byte straight into the dump, without going through set, so that show's
// conversion is tested by itself.
TEST_P(ShowAlgorithm, IsShownOneToThirtyTwo)
{
    kelvo_test::TempDir dir("kelvo_cli");
    dir.write("VOICE.SYX", voice_with_algorithm(GetParam().in_dump));
    json shown = show_json(dx7(), dir.file("VOICE.SYX").string());
    ASSERT_FALSE(shown.is_discarded());
    const json* f = field_of(shown, "Algorithm");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ((*f)["type"], "number");
    EXPECT_EQ((*f)["value"], GetParam().shown);
    EXPECT_EQ((*f)["shown"], std::to_string(GetParam().shown));
    const json* name = field_of(shown, "Voice name");
    ASSERT_NE(name, nullptr);
    // "ALGO TEST" has 9 characters; the tenth, a blank, is kept in the JSON and not trimmed.
    EXPECT_EQ((*name)["value"], "ALGO TEST ");
}

// Both ends of the range and one value between: stored 0 is shown as 1, 17 as 18 and 31 as 32.
INSTANTIATE_TEST_SUITE_P(Dx7, ShowAlgorithm,
                         testing::Values(AlgorithmCase{"First", 0, 1},
                                         AlgorithmCase{"Last", 31, 32},
                                         AlgorithmCase{"Middle", 17, 18}),
                         kelvo_test::NamedByWhat());

TEST(Show, JsonOfTheDx7FixtureParsesBackWithNamesAndNumbers)
{
    const std::string patch = std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx";
    json shown = show_json(dx7(), patch);
    ASSERT_FALSE(shown.is_discarded());
    // The template is given by its full path but reported by its file name, unlike the patch.
    EXPECT_EQ(shown["template"], "DX7.TEM");
    EXPECT_EQ(shown["patch"], patch) << "the path as given";
    ASSERT_EQ(shown["fields"].size(), 147u);
    EXPECT_EQ(shown["fields"][0]["field"], 1);
    const json* sync = field_of(shown, "Oscillator key sync");
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ((*sync)["value"], 1);
    // A list field has both forms: "value" holds the number stored and "shown" the name the screen
    // gives it.
    EXPECT_EQ((*sync)["shown"], "On") << "the name of the value in the field's list";
}

// Each field as the screen labels it, the name set takes for it, its range and its list.
TEST(Show, JsonGivesEachFieldsLabelRangeAndValues)
{
    json shown =
        show_json(dx7(), std::string(KELVO_FIXTURES_DIR) + "/yamaha_dx7_init_voice_single.syx");
    ASSERT_FALSE(shown.is_discarded());
    const json& fields = shown["fields"];
    // The highest index used below is 27, which is field 28, because the array counts from 0 and
    // the fields from 1.
    ASSERT_GE(fields.size(), 28u);
    EXPECT_EQ(fields[0]["label"], "EG rate 1 OP1") << "a grid's row and column";
    EXPECT_EQ(fields[0]["name"], "EG rate 1 OP1");
    EXPECT_EQ(fields[0]["range"], json::array({0, 99}));
    // A field without a list has null here, not an empty array.
    EXPECT_EQ(fields[0]["values"], nullptr);
    EXPECT_EQ(fields[13]["label"], "Algorithm");
    EXPECT_EQ(fields[13]["range"], json::array({1, 32}));
    EXPECT_EQ(fields[27]["label"], "Osc key sync");
    EXPECT_EQ(fields[27]["values"],
              json::parse(R"([{"value": 0, "name": "Off"}, {"value": 1, "name": "On"}])"));
    std::set<std::string> names;
    for (const json& f : fields) {
        ASSERT_TRUE(f["name"].is_string()) << f;
        // insert() reports false for a name already there. Names have to be unique because set
        // finds a field by its name alone.
        EXPECT_TRUE(names.insert(f["name"].get<std::string>()).second) << f;
    }
}

// A label repeated in several blocks of the screen takes the block's heading; a field with no
// literal beside it is labelled by its help, and has no name.
TEST(Show, JsonLabelsByBlockOrByHelp)
{
    json d110 = show_json(kelvo_test::shipped_template("D110.TEM").string(),
                          std::string(KELVO_FIXTURES_DIR) + "/roland_d110_tone_init.syx");
    ASSERT_FALSE(d110.is_discarded());
    // Index 14 is field 15 and index 16 is field 17, the same two that set offers when given a
    // bare "Keyfollow".
    EXPECT_EQ(d110["fields"][14]["label"], "Wave generator (WG): Keyfollow");
    EXPECT_EQ(d110["fields"][16]["label"], "Filter (TVF): Keyfollow");
    EXPECT_EQ(d110["fields"][16]["name"], "Filter (TVF): Keyfollow");

    kelvo_test::TempDir dir("kelvo_cli");
    std::string tem = kelvo_test::shipped_template_text("EXAMPLE.TEM");
    // Removes the 12 characters of the literal and leaves its line end, so a blank line stays in
    // the template.
    tem.replace(tem.find("7,3,\"Cutoff\"\n"), 12, "");
    dir.write("BARE.TEM", tem);
    dir.write("P.SYN", kelvo_test::example_patch("P", 1, 5));
    json bare = show_json(dir.file("BARE.TEM").string(), dir.file("P.SYN").string());
    ASSERT_FALSE(bare.is_discarded());
    EXPECT_EQ(bare["fields"][0]["label"], "Voice name");
    // With no literal beside it the field falls back to its help text, which serves as a label but
    // is not a name that set accepts.
    EXPECT_EQ(bare["fields"][2]["label"], "Filter cutoff, 0 to 127");
    EXPECT_EQ(bare["fields"][2]["name"], nullptr);
    EXPECT_EQ(bare["fields"][2]["range"], json::array({0, 127}));

    // Two rows of the same words and nothing above them to tell them apart: no name.
    tem = kelvo_test::shipped_template_text("EXAMPLE.TEM");
    // Changes the word beside the third field to the one beside the second, so that neither label
    // can pick out a field.
    tem.replace(tem.find("7,3,\"Cutoff\""), 12, "7,3,\"Waveform\"");
    dir.write("TWICE.TEM", tem);
    json twice = show_json(dir.file("TWICE.TEM").string(), dir.file("P.SYN").string());
    ASSERT_FALSE(twice.is_discarded());
    EXPECT_EQ(twice["fields"][1]["label"], "Oscillator waveform");
    EXPECT_EQ(twice["fields"][1]["name"], nullptr);
    EXPECT_EQ(twice["fields"][2]["label"], "Filter cutoff, 0 to 127");
    EXPECT_EQ(twice["fields"][2]["name"], nullptr);
    // The other side of a null name: set given the shared word must refuse it and list both field
    // numbers.
    cli_test::Result r =
        kelvo({"set", dir.file("TWICE.TEM").string(), dir.file("P.SYN").string(), "waveform=1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("\"waveform\" may be field 2 or 3: give the name or the number of one"),
              std::string::npos)
        << r.err;
}

// A template's texts and a patch's text go out as UTF-8 from code page 437, with JSON's
// escapes where JSON needs them.
TEST(Show, JsonEscapesQuotesBackslashesAndControlCodesAndGivesUtf8)
{
    kelvo_test::TempDir dir("kelvo_cli");
    std::string tem = kelvo_test::shipped_template_text("EXAMPLE.TEM");
    const std::string message = "Name of the voice, 10 characters";
    // Mixes a backslash with bytes above 7F, which code page 437 and UTF-8 write differently.
    const std::string odd = "Say 'hi' \\ caf\x82 \xDB";
    tem.replace(tem.find(message), message.size(), odd);
    dir.write("ODD.TEM", tem);
    std::vector<uint8_t> patch = kelvo_test::example_patch("", 2, 64);
    const uint8_t name[10] = {'"', '\\', 'x', 0x82, 0x01, 0x1F, 0x7F, 'a', 0xDE, ' '};
    // The example patch keeps its 10-character name from byte 2 on. The bytes are copied in
    // directly, to get control codes and quotes into the name.
    std::copy(name, name + 10, patch.begin() + 2);
    dir.write("ODD.SYN", patch);

    json shown = show_json(dir.file("ODD.TEM").string(), dir.file("ODD.SYN").string());
    ASSERT_FALSE(shown.is_discarded());
    std::string help_utf8, name_utf8;
    // Read as unsigned char because plain char may be signed, and 0x82 would then arrive as a
    // negative number.
    for (unsigned char c : odd)
        help_utf8 += pc::cp437_utf8(c);
    for (uint8_t c : name)
        name_utf8 += pc::cp437_utf8(c);
    // The JSON has been parsed by now, which undoes the escapes, so the texts are compared in
    // plain UTF-8.
    EXPECT_EQ(shown["fields"][0]["help"], help_utf8);
    EXPECT_EQ(shown["fields"][0]["value"], name_utf8);
    EXPECT_EQ(shown["fields"][1]["shown"], "Triangle");
    EXPECT_EQ(shown["fields"][2]["value"], 64);
}

TEST(Show, AValueMissingFromItsListIsShownAsTheScreenShowsIt)
{
    kelvo_test::TempDir dir("kelvo_cli");
    dir.write("EXAMPLE.TEM", kelvo_test::shipped_template_text("EXAMPLE.TEM"));
    // 9 is not in the waveform's list. 300 % 128 is 44, a cutoff within 0 to 127.
    dir.write("ODD.SYN", kelvo_test::example_patch("ODD", 9, 300 % 128));
    json shown = show_json(dir.file("EXAMPLE.TEM").string(), dir.file("ODD.SYN").string());
    ASSERT_FALSE(shown.is_discarded());
    // The raw number is still reported, so it can be read even though the screen has no name for
    // it.
    EXPECT_EQ(shown["fields"][1]["value"], 9);
    EXPECT_EQ(shown["fields"][1]["shown"], "***UNDEFINED***");
    EXPECT_EQ(shown["fields"][2]["shown"], "44");
}

// Hands the editor one step of keys each time it waits with nothing to read; keeps the screen
// as it stood before the last step.
class Steps : public ui::HeadlessBackend {
public:
    explicit Steps(std::vector<std::vector<int>> steps) : steps_(std::move(steps)) {}
    // Called when the editor wants a key and there is none. Feeding one step at a time lets the
    // editor finish drawing the result of each step before the next one starts.
    void starved() override
    {
        if (pending() == 0 && next_ < steps_.size()) {
            // The last step leaves the editor, so the screen is copied before its keys are pushed;
            // afterwards the patch would no longer be on it.
            if (next_ + 1 == steps_.size())
                before_last = lines();
            for (int k : steps_[next_++])
                push_key(k);
            return;
        }
        // Once the steps have run out, the base class decides what happens to an editor that still
        // waits.
        HeadlessBackend::starved();
    }
    std::vector<std::string> before_last;

private:
    std::vector<std::vector<int>> steps_;
    size_t next_ = 0;
};

// Builds one step: the opening keys, then the text character by character, then the closing key.
std::vector<int> typed(std::vector<int> keys, const std::string& text, int last)
{
    for (char c : text)
        keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(last);
    return keys;
}

TEST(Show, ScreenIsTheEditorsScreenWithThePatchOpen)
{
    kelvo_test::TempDir dir("kelvo_cli");
    dir.write("V.SYX", kelvo_test::dx7_voice("SCREEN"));
    // The steps choose the template DX7, confirm, open V.SYX and leave. The closing keys must stay
    // a step of their own, because before_last is taken just ahead of the last step.
    Steps editor({typed({key::f7}, "DX7", key::enter),
                  {key::enter},
                  typed({key::f9}, "V.SYX", key::enter),
                  {key::f3, key::enter}});
    {
        // The editor is given bare file names, so it has to run in the temporary folder. The block
        // ends that before the program is started.
        kelvo_test::WorkIn in(dir.path());
        vSetBackend(&editor);
        kelvo_run();
        vExit();
        // The backend is a local object, so the pointer to it is taken back before the test
        // returns.
        vSetBackend(nullptr);
    }
    ASSERT_EQ(editor.before_last.size(), 25u);
    // Proves that the voice was really open; without this, two equal screens with no patch on them
    // could pass.
    ASSERT_NE(editor.before_last[2].find("SCREEN"), std::string::npos)
        << testing::PrintToString(editor.before_last);

    cli_test::Options in_dir;
    // The program runs in the same folder with the same bare names, so nothing on the two screens
    // differs because of a path.
    in_dir.dir = dir.path();
    cli_test::Result r = kelvo({"show", "DX7", "V.SYX", "--screen"}, in_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> printed;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        printed.push_back(line);
    // Compares the number of lines and every character, trailing blanks included.
    EXPECT_EQ(printed, editor.before_last);
}

}  // namespace
