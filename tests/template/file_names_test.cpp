// Completing names and finding DOS names on the host's file system.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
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

TEST_F(DosFiles, FindsNamesInsideAFolder)
{
    std::filesystem::create_directories("Shipped/Sub");
    write("Shipped/Dx7.tem", "d");
    write("Shipped/Sub/K1.Tem", "k");
    const std::string folder = std::filesystem::current_path().string() + "/Shipped";
    EXPECT_EQ(dos_resolve_in(folder, "DX7.TEM"), folder + "/Dx7.tem");
    EXPECT_EQ(dos_resolve_in(folder, "SUB\\K1.TEM"), folder + "/Sub/K1.Tem");
    EXPECT_EQ(dos_resolve_in(folder, "NEW.TEM"), folder + "/NEW.TEM");
    EXPECT_EQ(dos_resolve_in(folder, "/tmp"), "/tmp");  // a name from the root ignores it
    EXPECT_EQ(dos_resolve_in("", "SHIPPED"), "Shipped");

    FILE* f = dos_fopen_in(folder, "dx7.tem", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), 'd');
    fclose(f);
    EXPECT_EQ(dos_fopen_in(folder, "SUB", "r"), nullptr);  // a directory
}

// F7's names: the working folder first, then the shipped templates' folder (KELVO_TEMPLATES,
// else the one the build names), with the name kept as typed and completed.
class ShippedFolder : public TemplateDir {
protected:
    void SetUp() override
    {
        TemplateDir::SetUp();
        if (const char* old = std::getenv("KELVO_TEMPLATES"))
            saved_ = old;
        had_ = std::getenv("KELVO_TEMPLATES") != nullptr;
        std::filesystem::create_directory("shipped");
        folder_ = std::filesystem::current_path().string() + "/shipped";
        setenv("KELVO_TEMPLATES", folder_.c_str(), 1);
    }
    void TearDown() override
    {
        if (had_)
            setenv("KELVO_TEMPLATES", saved_.c_str(), 1);
        else
            unsetenv("KELVO_TEMPLATES");
        TemplateDir::TearDown();
    }
    static std::string with_literal(const char* text)
    {
        return std::string(".LITERALS\n2,1,\"") + text + "\"\n";
    }
    std::string folder_, saved_;
    bool had_ = false;
};

TEST_F(ShippedFolder, ANameNotInTheWorkingFolderIsLookedForInTheShippedOne)
{
    write("shipped/Synth.tem", with_literal("shipped"));
    ASSERT_EQ(load_name("synth"), 1);
    EXPECT_STREQ(t_.template_file_name, "SYNTH.TEM");
    EXPECT_STREQ(t_.lsa[1].lt, "shipped");
    kT_free_template(&t_);

    // The working folder's own template of that name comes first.
    write("SYNTH.TEM", with_literal("mine"));
    ASSERT_EQ(load_name("synth"), 1);
    EXPECT_STREQ(t_.lsa[1].lt, "mine");
}

// A folder or a pipe under the name in the working folder is no template: it is passed over
// as a missing file is, and a pipe without a writer keeps nothing waiting.
TEST_F(ShippedFolder, WhatIsNoFileInTheWorkingFolderIsPassedOver)
{
    write("shipped/SYNTH.TEM", with_literal("shipped"));
    for (bool folder : {true, false}) {
        std::filesystem::remove_all("SYNTH.TEM");
        if (folder)
            std::filesystem::create_directory("SYNTH.TEM");
        else
            ASSERT_EQ(mkfifo("SYNTH.TEM", 0600), 0);
        ASSERT_EQ(load_name("synth"), 1) << folder;
        EXPECT_STREQ(t_.lsa[1].lt, "shipped");
        EXPECT_EQ(kT_open_error(), 0);
        kT_free_template(&t_);
    }
    // With nothing in the shipped folder, the working folder's reason is the one kept.
    std::filesystem::remove("shipped/SYNTH.TEM");
    EXPECT_EQ(load_name("synth"), 0);
    EXPECT_EQ(kT_open_error(), EINVAL);
    EXPECT_EQ(dos_open_reason(kT_open_error()), "not a regular file");
}

TEST_F(ShippedFolder, ANameInNeitherFolderIsReportedAsTyped)
{
    EXPECT_EQ(load_name("nosuch"), 0);
    EXPECT_STREQ(t_.template_file_name, "NOSUCH.TEM");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), "Can't open template file NOSUCH.TEM.");
    EXPECT_EQ(kT_open_error(), ENOENT) << "for a caller that tells the reason";
}

TEST_F(ShippedFolder, WithoutTheSettingTheBuildsFolderIsUsed)
{
    unsetenv("KELVO_TEMPLATES");
    ASSERT_EQ(load_name("example"), 1);  // the sources' templates/EXAMPLE.TEM
    EXPECT_STREQ(t_.template_file_name, "EXAMPLE.TEM");
    EXPECT_EQ(t_.fcnt, 3);
    kT_free_template(&t_);

    setenv("KELVO_TEMPLATES", "", 1);  // empty counts as unset
    EXPECT_EQ(load_name("example"), 1);
}

}  // namespace

namespace {

class FileExtension : public TemplateDir {};

// The extension completes patch file names; one with a separator would send patches to another
// folder, so it is not taken and the one before stays, as for a .FILE line without one.
TEST_F(FileExtension, WithAPathSeparatorIsNotTaken)
{
    struct extension_case {
        const char* line;
        const char* extension;
    };
    for (const extension_case c :
         {extension_case{"15,SYX\n", "SYX"}, extension_case{"15,S/N\n", "SYN"},
          extension_case{"15,\\SY\n", "SYN"}, extension_case{"15,SY/X\n", "SYN"},
          // Only the first 3 characters are the extension.
          extension_case{"15,SYX/\n", "SYX"}}) {
        ASSERT_EQ(load(".FILE\n15,SYN\n"), 1);
        kT_free_template(&t_);
        ASSERT_EQ(load(std::string(".FILE\n") + c.line), 1) << c.line;
        EXPECT_STREQ(t_.default_extension, c.extension) << c.line;
        EXPECT_EQ(t_.patch_lng, 15) << "the length is taken all the same";
        kT_free_template(&t_);
    }
}

}  // namespace
