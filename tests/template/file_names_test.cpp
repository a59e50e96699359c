// Completing names and finding DOS names on the host's file system.
#include <filesystem>

#include "patch/appendext.h"
#include "platform/dos_files.h"
#include "tests/support/shipped_templates.h"
#include "tests/template/template_files.h"

namespace {

TEST(AppendExt, CompletesOrRefuses)
{
    struct Case {
        const char* name;
        const char* extension;
        int result;
        const char* after;
    } cases[] = {
        {"synth", "TEM", 1, "SYNTH.TEM"},
        {"my.dat", "PCH", 1, "MY.DAT"},
        {"test", "PCH", 1, "TEST.PCH"},
        {"sub\\voice", "syn", 1, "SUB\\VOICE.syn"},
        {"", "TEM", 1, ".TEM"},
        {"abcdefghijklmno", "TEM", 1, "ABCDEFGHIJKLMNO.TEM"},
        {"abcdefghijklmnop", "TEM", 0, "abcdefghijklmnop"},
        {"abcdefghijklmnopqrs", "TEM", 0, "abcdefghijklmnopqrs"},
        {"abcdefghijklmnopq.r", "TEM", 1, "ABCDEFGHIJKLMNOPQ.R"},
    };
    for (const Case& c : cases) {
        char name[name_size] = {};
        std::strcpy(name, c.name);
        EXPECT_EQ(appendext(name, name_size, c.extension), c.result) << c.name;
        EXPECT_STREQ(name, c.after) << c.name;
    }
}

TEST(AppendExt, RefusesAnUnterminatedName)
{
    char name[name_size];
    std::memset(name, 'a', sizeof name);
    EXPECT_EQ(appendext(name, name_size, "TEM"), 0);
    EXPECT_EQ(name[0], 'a');
}

class DosFiles : public TemplateDir {};

TEST_F(DosFiles, FindsNamesIgnoringCase)
{
    std::filesystem::create_directories("Sub/deeper");
    write("example.tem", "x");
    write("Sub/deeper/Voice.Syn", "y");
    EXPECT_EQ(dos_resolve("EXAMPLE.TEM"), "example.tem");
    EXPECT_EQ(dos_resolve("SUB\\DEEPER\\VOICE.SYN"), "Sub/deeper/Voice.Syn");
    EXPECT_EQ(dos_resolve("sub/MISSING/VOICE.SYN"), "Sub/MISSING/VOICE.SYN");
    EXPECT_EQ(dos_resolve(".\\SUB"), "./Sub");
    std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(dos_resolve((here + "/SUB").c_str()), here + "/Sub");

    FILE* f = dos_fopen("Example.TEM", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 'x');
    fclose(f);
}

TEST_F(DosFiles, PrefersTheExactName)
{
    write("a.tem", "lower");
    write("A.TEM", "upper");
    write("a.TEM", "mixed");
    EXPECT_EQ(dos_resolve("A.TEM"), "A.TEM");
    EXPECT_EQ(dos_resolve("A.Tem"), "A.TEM");  // first match in byte order
}

TEST_F(DosFiles, WritesOverTheExistingFileOrCreatesTheNameGiven)
{
    write("old.pch", "old");
    FILE* f = dos_fopen("OLD.PCH", "wb");
    ASSERT_NE(f, nullptr);
    fputs("new", f);
    fclose(f);
    EXPECT_FALSE(std::filesystem::exists("OLD.PCH") &&
                 std::filesystem::equivalent("OLD.PCH", "old.pch") == false);
    std::ifstream in("old.pch");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");

    f = dos_fopen("NEW.PCH", "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(std::filesystem::exists("NEW.PCH"));
    EXPECT_EQ(dos_fopen("MISSING.PCH", "rb"), nullptr);
    std::filesystem::create_directory("folder");
    EXPECT_EQ(dos_fopen("FOLDER", "r"), nullptr);
}


// The names the user types are code page 437, the names on the disk UTF-8; a legacy name in
// the code page's own bytes is still found.
TEST_F(DosFiles, FindsUtf8NamesForCodePageNames)
{
    std::filesystem::create_directory("ñame");
    struct Case {
        const char* on_disk;  // nullptr: nothing there
        const char* typed;
        const char* resolved;
    } cases[] = {
        {"É.SYX", "\x90.SYX", "É.SYX"},
        {"ü.tem", "\x9A.TEM", "ü.tem"},
        {"Å.SYX", "\x86.syx", "Å.SYX"},  // å typed
        {"\x94LD.PCH", "\x99LD.PCH", "\x94LD.PCH"},
        {nullptr, "\x8E.SYX", "Ä.SYX"},
        {nullptr, "\xA5\x41ME\\NEW.SYX", "ñame/NEW.SYX"},
        {nullptr, "E.SYX", "E.SYX"},  // É.SYX is another name
    };
    for (const Case& c : cases) {
        if (c.on_disk != nullptr)
            write(c.on_disk, "x");
        EXPECT_EQ(dos_resolve(c.typed), c.resolved) << c.resolved;
    }
}

TEST_F(DosFiles, OpensATemplateByItsCodePageName)
{
    write("Ö.tem", kelvo_test::shipped_template_text("EXAMPLE.TEM"));
    ASSERT_EQ(load_name("\x99"), 1);  // Ö
    EXPECT_STREQ(t_.template_file_name, "\x99.TEM");
    EXPECT_EQ(t_.template_loaded, 1);
}

}  // namespace
