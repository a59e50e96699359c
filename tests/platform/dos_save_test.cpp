// Saving over a DOS name: a regular file is replaced whole, anything else is left alone.
#include "platform/dos_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test starts in its own temporary folder
// and can reuse names such as PATCH.SYN.
struct DosSave : ::testing::Test {
    kelvo_test::TempDir dir{"kelvo-save-test"};
    std::string path(const char* name) const { return dir.file(name).string(); }
};

TEST_F(DosSave, APipeIsNotReplaced)
{
    std::string fifo = path("PATCH.SYN");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dos_save_file file;
    bool opened = dos_save_open(file, fifo.c_str());
    // An open that wrongly succeeds is carried through to the commit, so the stat below shows what
    // a full save would do to the pipe.
    if (opened) {
        std::fputs("patch", file.stream);
        dos_save_commit(file);
    }
    EXPECT_FALSE(opened);
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(DosSave, ADeviceIsNotReplaced)
{
    dos_save_file file;
    EXPECT_FALSE(dos_save_open(file, "/DEV/NULL"));
    dos_save_abort(file);  // never commit over the device, whatever the open said
}

TEST_F(DosSave, ARegularFileIsReplacedWhole)
{
    std::string target = path("PATCH.SYN");
    FILE* old = std::fopen(target.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    // Longer than the new text on purpose: writing "new" over the first three bytes without
    // truncating would leave "new patch", and the 15-byte read below would show that tail.
    std::fputs("old patch", old);
    std::fclose(old);
    dos_save_file file;
    ASSERT_TRUE(dos_save_open(file, target.c_str()));
    std::fputs("new", file.stream);
    ASSERT_TRUE(dos_save_commit(file));
    char text[16] = {};
    FILE* in = std::fopen(target.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    size_t got = std::fread(text, 1, sizeof text - 1, in);
    std::fclose(in);
    EXPECT_EQ(std::string(text, got), "new");
}

// The new file takes the old one's permissions, or a plain create's for a new name, whichever
// kind of temporary file the save used.
TEST_F(DosSave, TheFileKeepsItsMode)
{
    // The umask belongs to the whole process, so it is fixed here and put back at the end. With
    // 022, a plain create's 0666 becomes the 0644 expected below.
    mode_t mask = umask(022);
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        dos_save_allow_unnamed(unnamed);
        std::string old_file = path("OLD.SYN");
        std::string new_file = path("NEW.SYN");
        // The first round leaves NEW.SYN behind; without this the second round would replace a
        // file instead of creating one.
        std::remove(new_file.c_str());
        FILE* old = std::fopen(old_file.c_str(), "wb");
        ASSERT_NE(old, nullptr);
        std::fclose(old);
        // 0640 differs from the 0644 of a plain create, so a save that dropped the old mode would
        // be noticed.
        ASSERT_EQ(chmod(old_file.c_str(), 0640), 0);
        for (const std::string& name : {old_file, new_file}) {
            dos_save_file file;
            ASSERT_TRUE(dos_save_open(file, name.c_str()));
            std::fputs("patch", file.stream);
            ASSERT_TRUE(dos_save_commit(file));
        }
        struct stat st {};
        ASSERT_EQ(stat(old_file.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        ASSERT_EQ(stat(new_file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"NEW.SYN", "OLD.SYN"}));
    }
    dos_save_allow_unnamed(true);
    umask(mask);
}

}  // namespace
