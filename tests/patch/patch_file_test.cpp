// Patch files: opening, saving, names, and what a failure leaves behind.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "patch/patch.h"
#include "tests/patch/hand_template.h"
#include "tests/patch/kit_session.h"
#include "tests/support/temp_dir.h"

namespace {

// F0 7D <name, 4 characters> <value> <checksum over 2..6> F7
struct small_synth : hand_template {
    small_synth() : hand_template(9, 2)
    {
        text_field(1, 4);
        entry(0, "CO", 0, 0xF0);
        entry(1, "CO", 0, 0x7D);
        entry(2, "A1", 0, 1);
        entry(6, "HX", 1, 2);
        entry(7, "CS", 0, 2, 2, 6, 128);
        entry(8, "CO", 0, 0xF7);
        std::strcpy(t.default_extension, "PCH");
    }
    void name(const char* n) { std::snprintf(t.patch_file_name, name_size, "%s", n); }
};

const std::vector<uint8_t> voice = {0xF0, 0x7D, 'B', 'a', 's', 's', 0x21, 0x00, 0xF7};

class PatchFile : public KitSession {
protected:
    kelvo_test::TempDir dir{"kelvo-patch"};
    kelvo_test::WorkIn in_dir{dir.path()};
    small_synth s;
};

TEST_F(PatchFile, OpenCompletesTheNameAndLoadsTheFields)
{
    dir.write("TEST.PCH", voice);
    s.name("test");
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_EQ(s.t.patch_loaded, 1);
    EXPECT_STREQ(s.t.patch_file_name, "TEST.PCH");
    EXPECT_STREQ(s.field(1).falp, "Bass");
    EXPECT_EQ(s.field(2).fnum, 0x21);
    EXPECT_EQ(s.image, voice);
    EXPECT_TRUE(screens.empty());

    // A typed extension stays; the file is found whatever its case on the disk.
    dir.write("my.dat", voice);
    s.name("my.dat");
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_STREQ(s.t.patch_file_name, "MY.DAT");
}

TEST_F(PatchFile, FailedOpenClearsLoadedAndSaysSo)
{
    s.t.patch_loaded = 1;
    s.field(2).fnum = 5;
    s.name("absent");
    answer_keys({key::enter});
    EXPECT_EQ(kP_open_patch(&s.t), 0);
    EXPECT_EQ(s.t.patch_loaded, 0);
    EXPECT_STREQ(s.t.patch_file_name, "ABSENT.PCH");
    EXPECT_EQ(s.field(2).fnum, 5);
    EXPECT_TRUE(seen("Unable to open patch file."));
}

TEST_F(PatchFile, NameTooLongIsRefusedWhole)
{
    s.name("abcdefghijklmnopq");  // 17 characters: with ".PCH" it needs 21 bytes
    answer_keys({key::enter});
    EXPECT_EQ(kP_open_patch(&s.t), 0);
    EXPECT_STREQ(s.t.patch_file_name, "abcdefghijklmnopq");
    EXPECT_TRUE(seen("Patch name is too long."));

    next_screen();
    answer_keys({key::enter});
    kP_save_patch(&s.t);
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(PatchFile, ShortAndEmptyFilesFillOnlyTheStart)
{
    s.image.assign(9, 0x11);
    s.sync();
    dir.write("EMPTY.PCH", {});
    s.name("empty");
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_EQ(s.image, std::vector<uint8_t>(9, 0x11));
    EXPECT_EQ(s.field(2).fnum, 0x11);  // reloaded from the unchanged image

    dir.write("SHORT.PCH", {0xF0, 0x7D, 'A'});
    s.name("short");
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_EQ(s.image, (std::vector<uint8_t>{0xF0, 0x7D, 'A', 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
}

// Of a file longer than the patch the first patch_lng bytes are read and the rest is not.
TEST_F(PatchFile, LongerFileOpensWithItsFirstPatchBytes)
{
    std::vector<uint8_t> longer = voice;
    longer.insert(longer.end(), {0xF0, 0x43, 0x00, 0xF7});
    dir.write("LONG.PCH", longer);
    s.image.assign(9, 0x11);
    s.sync();
    s.name("long");
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_EQ(s.t.patch_loaded, 1);
    EXPECT_EQ(s.t.patch_lng, 9);
    EXPECT_EQ(s.image, voice);
    EXPECT_STREQ(s.field(1).falp, "Bass");
    EXPECT_EQ(s.field(2).fnum, 0x21);
    EXPECT_TRUE(screens.empty());
}

// After a short reply the patch is shorter than the image has room for; a whole patch file
// still opens whole, and the patch takes the file's length again.
TEST_F(PatchFile, FileLongerThanAShortReplyButFittingTheImageOpensWhole)
{
    s.image.assign(9, 0x11);
    s.sync();
    s.t.patch_lng = 1;
    dir.write("TEST.PCH", voice);
    s.name("test");
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_EQ(s.t.patch_lng, 9);
    EXPECT_EQ(s.image, voice);
    EXPECT_STREQ(s.field(1).falp, "Bass");
    EXPECT_EQ(s.field(2).fnum, 0x21);
}

TEST_F(PatchFile, SaveWritesTheImageWithConstantsAndChecksum)
{
    s.image.assign(9, 0);
    s.sync();
    std::strcpy(s.field(1).falp, "Bass");
    s.field(2).fnum = 0x21;
    s.name("bass");
    kP_save_patch(&s.t);
    EXPECT_TRUE(screens.empty());
    EXPECT_STREQ(s.t.patch_file_name, "BASS.PCH");
    std::vector<uint8_t> want = voice;
    want[7] = static_cast<uint8_t>((128 - ('B' + 'a' + 's' + 's' + 0x21) % 128) % 128);
    EXPECT_EQ(dir.read("BASS.PCH"), want);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"BASS.PCH"});

    // Reopening gives the same fields.
    s.field(2).fnum = 0;
    std::strcpy(s.field(1).falp, "");
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_STREQ(s.field(1).falp, "Bass");
    EXPECT_EQ(s.field(2).fnum, 0x21);
}

TEST_F(PatchFile, SaveReplacesAnExistingFileUnderItsOwnName)
{
    dir.write("bass.pch", {1, 2, 3});
    std::strcpy(s.field(1).falp, "Bass");
    s.name("bass");
    kP_save_patch(&s.t);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"bass.pch"});
    EXPECT_EQ(dir.read("bass.pch").size(), 9u);
}

TEST_F(PatchFile, SaveIntoAMissingDirectoryCannotOpen)
{
    s.name("nodir\\x");
    answer_keys({key::enter});
    kP_save_patch(&s.t);
    EXPECT_TRUE(seen("Unable to open patch file."));
    EXPECT_TRUE(dir.names().empty());
}

// A full disk, by a file size limit: the write fails part way, the user is told, and the old
// file is still there whole.
TEST_F(PatchFile, FullDiskKeepsTheOldFile)
{
    hand_template big(3000, 1);
    big.entry(0, "CO", 0, 0xF0);
    big.entry(2999, "CO", 0, 0xF7);
    std::strcpy(big.t.default_extension, "SYX");
    std::snprintf(big.t.patch_file_name, name_size, "%s", "big");
    const std::vector<uint8_t> old(500, 0x42);
    dir.write("BIG.SYX", old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    answer_keys({key::enter});
    kP_save_patch(&big.t);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_TRUE(seen("Unable to write patch file."));
    EXPECT_EQ(dir.read("BIG.SYX"), old);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"BIG.SYX"});
}

// A name typed with code page characters is a UTF-8 name on the disk, found again whatever
// the case of its letters.
TEST_F(PatchFile, CodePageNamesAreUtf8OnTheDisk)
{
    std::strcpy(s.field(1).falp, "Bass");
    s.name("\x90");  // É
    kP_save_patch(&s.t);
    EXPECT_TRUE(screens.empty());
    EXPECT_EQ(dir.names(), std::vector<std::string>{"É.PCH"});

    std::strcpy(s.field(1).falp, "");
    s.name("\x82");  // é
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_STREQ(s.t.patch_file_name, "\x82.PCH");
    EXPECT_STREQ(s.field(1).falp, "Bass");

    dir.write("Grüße.pch", voice);
    s.name("GR\x81\xE1\x45");  // GRüßE
    EXPECT_EQ(kP_open_patch(&s.t), 1);
    EXPECT_EQ(s.field(2).fnum, 0x21);
}

// A save through a symbolic link writes the file the link points at and keeps the link; a
// loop of links cannot be written.
TEST_F(PatchFile, SaveThroughALinkWritesWhereItPoints)
{
    std::filesystem::create_symlink("NOWHERE.PCH", dir.file("DANG.PCH"));
    std::strcpy(s.field(1).falp, "Bass");
    s.name("dang");
    kP_save_patch(&s.t);
    EXPECT_TRUE(screens.empty());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("DANG.PCH")));
    EXPECT_EQ(dir.read("NOWHERE.PCH").size(), 9u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"DANG.PCH", "NOWHERE.PCH"}));

    std::filesystem::create_symlink("LOOP2.PCH", dir.file("LOOP1.PCH"));
    std::filesystem::create_symlink("LOOP1.PCH", dir.file("LOOP2.PCH"));
    s.name("loop1");
    answer_keys({key::enter});
    kP_save_patch(&s.t);
    EXPECT_TRUE(seen("Unable to open patch file."));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("LOOP1.PCH")));
    EXPECT_EQ(dir.names().size(), 4u);
}

}  // namespace
