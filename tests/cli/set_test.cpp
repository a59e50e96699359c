// kelvo set: values entered as the editing screen takes them, the patch packed and saved; a
// value the screen refuses is refused with its reason and nothing is written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/cli_run.h"
#include "tests/support/dx7_voice.h"
#include "tests/support/example_patch.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using cli_test::kelvo;
using nlohmann::json;

// Runs the kelvo command line on patches in temporary folders and compares the bytes it writes
// with bytes built here or read from fixtures. The tables of cases name a field by its help text,
// its label or its number; help text is first turned into a number by asking show --json, so most
// DX7 cases don't depend on the template's numbering. Results are read back either as raw bytes or
// through show. The exit status separates the kinds of failure: 1 for a file that cannot be
// opened, 2 for wrong arguments, 3 for a value the field refuses. Failure cases also check that
// the patch, or the folder around it, is left as it was.
std::string dx7() { return kelvo_test::shipped_template("DX7.TEM").string(); }

// Builds the path alone and does not check that the file exists. Tests here that run set on a
// fixture pass -o or work on a copy, because set without -o writes over the patch it is given.
std::string fixture(const std::string& name)
{
    return std::string(KELVO_FIXTURES_DIR) + "/" + name;
}

// The number of the first DX7 field whose help starts with `help`, from the program itself.
int dx7_field(const std::string& help)
{
    // Numbers and help texts belong to the template, so any voice that loads would do; the init
    // voice is at hand.
    cli_test::Result r =
        kelvo({"show", dx7(), fixture("yamaha_dx7_init_voice_single.syx"), "--json"});
    // The false turns parse exceptions off: output that is not JSON becomes a discarded value
    // instead of throwing at this line.
    json shown = json::parse(r.out, nullptr, false);
    for (const json& f : shown["fields"])
        if (f["help"].get<std::string>().rfind(help, 0) == 0)
            return f["field"];
    // Fields are numbered from 1, so 0 can stand for "no such help text"; SetThenShow asserts on
    // it.
    return 0;
}

// Reads one field back through show. A field that is not listed gives a null value, which equals
// none of the expected values, so the caller's comparison fails.
json field_shown(const std::string& patch, int field)
{
    cli_test::Result r = kelvo({"show", dx7(), patch, "--json"});
    json shown = json::parse(r.out, nullptr, false);
    for (const json& f : shown["fields"])
        if (f["field"] == field)
            return f;
    return json();
}

// The DX7's checksum: the voice bytes 6..160 and the checksum add up to a multiple of 128.
bool checksum_right(const std::vector<uint8_t>& v)
{
    // 163 bytes are 6 of header, 155 of voice data, the checksum at 161 and one closing byte. The
    // test also keeps the loop below inside the vector.
    if (v.size() != 163)
        return false;
    int sum = 0;
    // The checksum itself is part of the sum, so a right one brings the total to 0 modulo 128.
    // With data adding up to 300, 300 % 128 is 44, the checksum is 84, and 384 is 3 * 128.
    for (size_t off = 6; off <= 161; ++off)
        sum += v[off];
    return sum % 128 == 0;
}

// One value that set must accept, with what show must report for it afterwards.
struct Change {
    const char* what;
    const char* help;   // the field, by the start of its help text
    const char* value;  // as typed on the command line
    // Held as JSON so that its type is compared too: the number 32 does not equal the text "32".
    json stored;        // the field's value afterwards
    const char* shown;  // what the screen shows for it
};

// Carries the parameter type and nothing else; the folder and files are made inside each test.
class SetThenShow : public testing::TestWithParam<Change> {};

// Sets one field into a new file, then reads that file back through show, so that packing and
// unpacking have to agree.
TEST_P(SetThenShow, ShowsTheValueSet)
{
    const Change& c = GetParam();
    int field = dx7_field(c.help);
    // Stops here if the help text matched nothing; otherwise the command would be run with field 0
    // and fail for a misleading reason.
    ASSERT_GT(field, 0) << c.help;
    kelvo_test::TempDir dir("kelvo_cli");
    dir.write("VOICE.SYX", kelvo_test::dx7_voice("BEFORE"));
    std::string out = dir.file("AFTER.SYX").string();
    cli_test::Result r = kelvo({"set", dx7(), dir.file("VOICE.SYX").string(),
                                std::to_string(field) + "=" + c.value, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // A successful set is silent on both streams.
    EXPECT_TRUE(r.out.empty() && r.err.empty()) << r.out << r.err;
    json f = field_shown(out, field);
    EXPECT_EQ(f["value"], c.stored);
    EXPECT_EQ(f["shown"], c.shown);
    // show still exits with 0 when a checksum is wrong, and field_shown does not look at the
    // warning, so the bytes are checked directly.
    EXPECT_TRUE(checksum_right(kelvo_test::file_bytes(out))) << "packed with its checksum";
    EXPECT_EQ(kelvo_test::file_bytes(dir.file("VOICE.SYX")), kelvo_test::dx7_voice("BEFORE"))
        << "-o leaves the patch as it was";
}

// A text shorter than its field is filled up: "BRASS 1" has 7 characters and is stored with 3
// blanks to make 10. A list field takes either a name or a number, and "+exp" shows that a leading
// plus is fine when it is part of a name in the list.
INSTANTIATE_TEST_SUITE_P(
    Dx7, SetThenShow,
    testing::Values(
        Change{"AlgorithmLast", "Algorithm", "32", 32, "32"},
        Change{"AlgorithmFirst", "Algorithm", "1", 1, "1"},
        Change{"VoiceNameFilledWithBlanks", "Voice name", "BRASS 1", "BRASS 1   ", "BRASS 1   "},
        Change{"VoiceNameWholeWidth", "Voice name", "0123456789", "0123456789", "0123456789"},
        Change{"ANameOfTheList", "Oscillator key sync", "Off", 0, "Off"},
        Change{"ANameIgnoringCase", "Operator 1: Scaling curve below", "+exp", 2, "+EXP"},
        Change{"ANumberOfTheList", "Oscillator key sync", "0", 0, "Off"},
        Change{"NegativeInRange", "Transpose", "-12", -12, "-12"}),
    kelvo_test::NamedByWhat());

// Without -o the patch is overwritten, and both changes must land in the same write. The whole
// file is compared, so a change to any other byte fails as well.
TEST(Set, SeveralChangesOverThePatchItself)
{
    int algorithm = dx7_field("Algorithm"), name = dx7_field("Voice name");
    kelvo_test::TempDir dir("kelvo_cli");
    dir.write("VOICE.SYX", kelvo_test::dx7_voice("BEFORE"));
    std::string patch = dir.file("VOICE.SYX").string();
    cli_test::Result r = kelvo(
        {"set", dx7(), patch, std::to_string(algorithm) + "=5", std::to_string(name) + "=AFTER"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> expected = kelvo_test::dx7_voice("AFTER");
    // Guards the fixed offsets written below, the highest of which is 161.
    ASSERT_EQ(expected.size(), 163u);
    expected[6 + 134] = 4;  // algorithm 5, as the dump stores it
    int sum = 0;
    for (size_t off = 6; off <= 160; ++off)
        sum += expected[off];
    // The outer % 128 matters when the sum is already a multiple of 128: 128 - 0 would give 128,
    // which does not fit in a 7-bit data byte, and becomes 0.
    expected[161] = static_cast<uint8_t>((128 - sum % 128) % 128);
    EXPECT_EQ(kelvo_test::file_bytes(patch), expected);
}

// One value or field number that set must refuse, with the words that must appear in its message.
struct Refusal {
    const char* what;
    const char* help;  // the field by its help, or empty for `field` as it stands
    // Used when help is empty, for numbers that belong to no field and so have no help text to
    // find them by.
    const char* field;
    const char* value;
    const char* reason;  // part of what standard error says
};

class SetRefused : public testing::TestWithParam<Refusal> {};

// A good change stands before the bad one on the same command line, so the test also proves that
// changes are not applied one by one: one refusal drops them both.
TEST_P(SetRefused, SaysWhyAndWritesNothing)
{
    const Refusal& c = GetParam();
    std::string field = c.field;
    if (*c.help != '\0')
        field = std::to_string(dx7_field(c.help));
    kelvo_test::TempDir dir("kelvo_cli");
    const std::vector<uint8_t> before = kelvo_test::dx7_voice("BEFORE");
    dir.write("VOICE.SYX", before);
    std::string patch = dir.file("VOICE.SYX").string();
    // Algorithm 7 is in range. If it were written before the second change was looked at, the
    // comparison with the bytes from before would fail.
    std::string ok = std::to_string(dx7_field("Algorithm")) + "=7";
    // Both ways of writing are tried: into a new file, which must not appear, and over the patch,
    // which must keep its bytes.
    for (bool in_place : {false, true}) {
        std::vector<std::string> args = {"set", dx7(), patch, ok, field + "=" + c.value};
        if (!in_place)
            args.insert(args.end(), {"-o", dir.file("OUT.SYX").string()});
        cli_test::Result r = kelvo(args);
        // Status 3 means the command was understood but a field would not take the value; a badly
        // formed change gives 2 instead.
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_EQ(kelvo_test::file_bytes(patch), before);
        EXPECT_FALSE(std::filesystem::exists(dir.file("OUT.SYX")));
    }
    // Counts the entries of the folder. VOICE.SYX is the one file expected, so a leftover of any
    // name is caught.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file left beside the patch";
}

// Width is told apart from range: "33" fits the two characters of the algorithm field and is
// refused for its range, while "100" is refused for its length. The accented name is 5 bytes of
// UTF-8, well within the 10 characters, so its refusal is about the character and not the length.
INSTANTIATE_TEST_SUITE_P(
    Dx7, SetRefused,
    testing::Values(
        Refusal{"AboveTheRange", "Algorithm", "", "33", "takes a number from 1 to 32"},
        Refusal{"BelowTheRange", "Algorithm", "", "0", "takes a number from 1 to 32"},
        Refusal{"NotANumber", "Algorithm", "", "x", "takes a number from 1 to 32"},
        Refusal{"MinusInside", "Algorithm", "", "1-",
                "\"1-\": a minus sign stands first only; the field takes a number from 1 to 32"},
        Refusal{"WiderThanTheField", "Algorithm", "", "100", "takes 2 characters at most"},
        Refusal{"PlusSign", "Algorithm", "", "+5",
                "\"+5\": a number takes no '+' sign; the field takes a number from 1 to 32"},
        Refusal{"LetterFirst", "Algorithm", "", "x5",
                "\"x5\": 'x' is no digit; the field takes a number from 1 to 32"},
        Refusal{"NameLongerThanTheField", "Voice name", "", "ELEVEN CHRS",
                "takes 10 characters at most"},
        Refusal{"NameOutsideAscii", "Voice name", "", "caf\xC3\xA9", "printable ASCII"},
        Refusal{"UnknownName", "Oscillator key sync", "", "Maybe", "\"Off\", \"On\""},
        Refusal{"NumberNotInTheList", "Oscillator key sync", "", "2", "that its list holds"},
        Refusal{"EmptyValue", "Algorithm", "", "", "an empty value"},
        Refusal{"NoSuchField", "", "999", "1", "no field 999"},
        Refusal{"FieldZero", "", "0", "1", "no field 0"}),
    kelvo_test::NamedByWhat());

// A fixture and the shipped template that describes it.
struct Sound {
    const char* what;
    const char* tem;
    const char* fixture;
};

// Carries the parameter type for the table of fixtures below.
class SetWithoutChanges : public testing::TestWithParam<Sound> {};

// Packing a sound patch as it is gives back its bytes: every field, constant and checksum
// lands where it came from.
TEST_P(SetWithoutChanges, LeavesTheFixtureByteForByte)
{
    const Sound& s = GetParam();
    kelvo_test::TempDir dir("kelvo_cli");
    std::vector<uint8_t> original = kelvo_test::file_bytes(fixture(s.fixture));
    // Two empty reads would compare equal and the test would pass without having checked anything.
    ASSERT_FALSE(original.empty());
    dir.write("PATCH.SYX", original);
    std::string tem = kelvo_test::shipped_template(s.tem).string();
    // The fixture is just read here because the output goes elsewhere; the run in place below uses
    // the copy.
    cli_test::Result to_out =
        kelvo({"set", tem, fixture(s.fixture), "-o", dir.file("OUT.SYX").string()});
    ASSERT_EQ(to_out.status, 0) << to_out.err;
    EXPECT_EQ(kelvo_test::file_bytes(dir.file("OUT.SYX")), original);
    cli_test::Result in_place = kelvo({"set", tem, dir.file("PATCH.SYX").string()});
    ASSERT_EQ(in_place.status, 0) << in_place.err;
    EXPECT_EQ(kelvo_test::file_bytes(dir.file("PATCH.SYX")), original);
}

// Every patch fixture with the template of its instrument.
const Sound sounds[] = {
    {"Dx7InitVoice", "DX7.TEM", "yamaha_dx7_init_voice_single.syx"},
    {"K1Fretless", "K1.TEM", "kawai_k1_fretless1_single.syx"},
    {"K1RimSnare", "K1.TEM", "kawai_k1_rim_snare_single.syx"},
    {"K4Init", "K4.TEM", "kawai_k4_init_single.syx"},
    {"K4MeloVox1", "K4.TEM", "kawai_k4_single_00.syx"},
    {"K4GenSister", "K4F.TEM", "kawai_k4_single_01.syx"},
    {"K4TightPulse", "K4.TEM", "kawai_k4_single_17.syx"},
    {"K4NegtvRtrns", "K4F.TEM", "kawai_k4_single_40.syx"},
    {"D110Init", "D110.TEM", "roland_d110_tone_init.syx"},
    {"D10Tone1", "D110.TEM", "roland_d10_tone_00.syx"},
    {"D10Tone2", "D110P2.TEM", "roland_d10_tone_01.syx"},
    {"D10Tone11", "D110P3.TEM", "roland_d10_tone_10.syx"},
    {"D10Tone34", "D110P4.TEM", "roland_d10_tone_33.syx"},
    {"Tx81zFilterBass", "DX21.TEM", "yamaha_tx81z_filterbass_vced.syx"},
    {"Dw8000Program0", "DW8000.TEM", "korg_dw8000_program_00.syx"},
    {"Dw8000Program5", "DW8000.TEM", "korg_dw8000_program_05.syx"},
    {"Matrix1000Patch5", "MATRIX.TEM", "oberheim_matrix1000_patch_005.syx"},
    {"Matrix1000Patch66", "MATRIX3.TEM", "oberheim_matrix1000_patch_066.syx"},
};

// The table is a named array because EveryPatchFixtureIsPackedAsItIs searches it too.
INSTANTIATE_TEST_SUITE_P(Fixtures, SetWithoutChanges, testing::ValuesIn(sounds),
                         kelvo_test::NamedByWhat());

// Keeps the table complete: a .syx file added to the fixtures folder fails here until it has a
// row, and with the row comes the byte for byte test.
TEST(Set, EveryPatchFixtureIsPackedAsItIs)
{
    for (const auto& e : std::filesystem::directory_iterator(KELVO_FIXTURES_DIR)) {
        // Other kinds of file in the folder are passed over. The comparison is case-sensitive, so
        // the extension has to be in small letters to count.
        if (e.path().extension() != ".syx")
            continue;
        std::string name = e.path().filename().string();
        EXPECT_TRUE(std::any_of(std::begin(sounds), std::end(sounds),
                                [&](const Sound& s) { return name == s.fixture; }))
            << name << " has no template in the table above";
    }
}

// A list's names are the template's, in code page 437; the command line gives them in UTF-8,
// and a name is picked from the list, so it may hold what a user could not type into a field.
TEST(Set, ANameOutsideAsciiIsPickedFromTheList)
{
    kelvo_test::TempDir dir("kelvo_cli");
    std::string tem = kelvo_test::shipped_template_text("EXAMPLE.TEM");
    // The 10 characters replaced are the word and its two quotes. Byte F8 is the degree sign in
    // code page 437, and C2 B0 on the command line below is the same sign in UTF-8.
    tem.replace(tem.find("\"Triangle\""), 10, "\"Tri\xF8\"");
    dir.write("DEG.TEM", tem);
    dir.write("P.SYN", kelvo_test::example_patch("P", 1, 5));
    std::string out = dir.file("OUT.SYN").string();
    cli_test::Result r = kelvo({"set", dir.file("DEG.TEM").string(), dir.file("P.SYN").string(),
                                "2=Tri\xC2\xB0", "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    // The renamed entry keeps its value, 2, so the waveform goes from 1 to 2 and the rest of the
    // patch stays the same.
    EXPECT_EQ(kelvo_test::file_bytes(out), kelvo_test::example_patch("P", 2, 5));
}

// One NAME=VALUE argument, with the field number it must resolve to and the value that field must
// then hold.
struct Named {
    const char* what;
    const char* tem;
    const char* patch;
    const char* change;  // NAME=VALUE
    int field;           // the field it sets
    json stored;
};

// Carries the parameter type for the label cases below.
class SetByName : public testing::TestWithParam<Named> {};

// A field is named by the label the screen gives it, as show --json tells it, in any case
// and with any blanks around and inside its words.
TEST_P(SetByName, SetsTheFieldOfThatLabel)
{
    const Named& c = GetParam();
    kelvo_test::TempDir dir("kelvo_cli");
    const std::string tem = kelvo_test::shipped_template(c.tem).string();
    const std::string out = dir.file("OUT.SYX").string();
    cli_test::Result r = kelvo({"set", tem, fixture(c.patch), c.change, "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    cli_test::Result shown = kelvo({"show", tem, out, "--json"});
    json fields = json::parse(shown.out, nullptr, false)["fields"];
    // Without this flag a field missing from the output would skip the comparison and the test
    // would pass.
    bool seen = false;
    for (const json& f : fields)
        if (f["field"] == c.field) {
            EXPECT_EQ(f["value"], c.stored) << f;
            seen = true;
        }
    EXPECT_TRUE(seen);
}

// The grid case has doubled, leading and trailing blanks and small letters, and must still find
// "EG rate 1 OP3", field 3. The last case uses the screen's label "Osc key sync", which differs
// from the help text "Oscillator key sync" used for the same field further up.
INSTANTIATE_TEST_SUITE_P(
    Labels, SetByName,
    testing::Values(Named{"ARowLabel", "DX7.TEM", "yamaha_dx7_init_voice_single.syx", "algorithm=5",
                          14, 5},
                    Named{"ATextField", "DX7.TEM", "yamaha_dx7_init_voice_single.syx",
                          "Voice name=HELLO", 7, "HELLO     "},
                    Named{"AGridsRowAndColumn", "DX7.TEM", "yamaha_dx7_init_voice_single.syx",
                          " EG  rate 1 op3 =12", 3, 12},
                    Named{"ABlocksHeading", "D110.TEM", "roland_d110_tone_init.syx",
                          "filter (tvf): keyfollow=3", 17, 3},
                    Named{"AListName", "DX7.TEM", "yamaha_dx7_init_voice_single.syx",
                          "Osc key sync=Off", 28, 0}),
    kelvo_test::NamedByWhat());

// A name that is the label of no field, or only part of several, is a wrong argument that
// says which fields it may mean; nothing is written.
TEST(Set, ANameOfSeveralFieldsOrNoneIsRefused)
{
    kelvo_test::TempDir dir("kelvo_cli");
    const std::string tone = dir.file("TONE.SYX").string();
    dir.write("TONE.SYX", kelvo_test::file_bytes(fixture("roland_d110_tone_init.syx")));
    struct Case {
        const char* change;
        const char* says;
    };
    // "Keyfollow" stands in two blocks of the D110 screen, so the message offers both full names;
    // "Cutof" has no match to offer.
    for (const Case& c :
         {Case{"Keyfollow=3",
               "kelvo: \"Keyfollow=3\": \"Keyfollow\" may be field 15 (\"Wave generator (WG): "
               "Keyfollow\") or 17 (\"Filter (TVF): Keyfollow\"): give the name or the number "
               "of one\n"},
          Case{"Cutof=3",
               "kelvo: \"Cutof=3\": no field is labelled \"Cutof\" (kelvo show --json gives "
               "each field's name)\n"}}) {
        cli_test::Result r =
            kelvo({"set", kelvo_test::shipped_template("D110.TEM").string(), tone, c.change});
        EXPECT_EQ(r.status, 2);
        // Compares the start of the message, so further text after it is allowed.
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(kelvo_test::file_bytes(tone),
                  kelvo_test::file_bytes(fixture("roland_d110_tone_init.syx")));
    }
}

// A field one character wide takes one character: a longer number is told as that.
TEST(Set, AValueWiderThanAOneCharacterField)
{
    kelvo_test::TempDir dir("kelvo_cli");
    dir.write("EXAMPLE.TEM", kelvo_test::shipped_template_text("EXAMPLE.TEM"));
    dir.write("P.SYN", kelvo_test::example_patch("P", 1, 5));
    cli_test::Result r =
        kelvo({"set", dir.file("EXAMPLE.TEM").string(), dir.file("P.SYN").string(), "2=12"});
    // The field and the change are well formed and the value alone is at fault, hence 3 and not 2.
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("does not take \"12\": the field takes 1 character at most\n"),
              std::string::npos)
        << r.err;
}

TEST(Set, WordsThatAreNoChangeAreUsageErrors)
{
    kelvo_test::TempDir dir("kelvo_cli");
    dir.write("VOICE.SYX", kelvo_test::dx7_voice("BEFORE"));
    std::string patch = dir.file("VOICE.SYX").string();
    // In order: no equals sign, no name before it, an unknown name, a grid row without its column,
    // no patch, -o without a file, and -o given twice.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"set", dx7(), patch, "14"},
          std::vector<std::string>{"set", dx7(), patch, "=3"},
          std::vector<std::string>{"set", dx7(), patch, "no such field=3"},
          std::vector<std::string>{"set", dx7(), patch, "EG rate 1=3"},
          std::vector<std::string>{"set", dx7()},
          std::vector<std::string>{"set", dx7(), patch, "-o"},
          std::vector<std::string>{"set", dx7(), patch, "-o", dir.file("A.SYX").string(), "-o",
                                   dir.file("B.SYX").string()}}) {
        cli_test::Result r = kelvo(args);
        EXPECT_EQ(r.status, 2) << args.back() << r.err;
        EXPECT_NE(r.err.find("Usage: kelvo set"), std::string::npos) << r.err;
    }
    // One patch serves all the runs, so a write by any of them shows up here.
    EXPECT_EQ(kelvo_test::file_bytes(patch), kelvo_test::dx7_voice("BEFORE"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("A.SYX")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("B.SYX")));
}

// Each failure says what the program could not do and the system's reason for it.
TEST(Set, AFileThatCannotBeOpenedIsAFailureWithItsReason)
{
    kelvo_test::TempDir dir("kelvo_cli");
    // A folder with a patch's name gives an error other than a missing file, both as the patch to
    // read and as the file to write.
    std::filesystem::create_directory(dir.file("FOLDER.SYX"));
    const std::string none = dir.file("NONE.SYX").string();
    const std::string voice = fixture("yamaha_dx7_init_voice_single.syx");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Messages are compared whole, including the system's wording. In the last two cases the patch
    // is missing as well, yet the template is the one reported, which fixes the order: template
    // first, then patch. The bare name "nosuch" is reported in capitals and with .TEM added.
    for (const Case& c :
         {Case{{"set", dx7(), none, "14=3"},
               "kelvo: " + none + ": Unable to open patch file: No such file or directory\n"},
          Case{{"set", dx7(), dir.file("FOLDER.SYX").string()},
               "kelvo: " + dir.file("FOLDER.SYX").string() +
                   ": Unable to open patch file: Is a directory\n"},
          Case{{"set", dx7(), voice, "-o", dir.file("no folder/OUT.SYX").string()},
               "kelvo: " + dir.file("no folder/OUT.SYX").string() +
                   ": Unable to open patch file: No such file or directory\n"},
          Case{{"set", dx7(), voice, "-o", dir.file("FOLDER.SYX").string()},
               "kelvo: " + dir.file("FOLDER.SYX").string() +
                   ": Unable to open patch file: Is a directory\n"},
          Case{{"set", dir.file("NONE.TEM").string(), none},
               "kelvo: " + dir.file("NONE.TEM").string() + ": Can't open template file " +
                   dir.file("NONE.TEM").string() + ": No such file or directory\n"},
          // A bare name is looked for in the working folder, then among the shipped ones.
          Case{{"set", "nosuch", none},
               "kelvo: nosuch: Can't open template file NOSUCH.TEM: No such file or "
               "directory\n"}}) {
        cli_test::Result r = kelvo(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.says);
    }
}

}  // namespace
