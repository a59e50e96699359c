// Saving over a file that a rename would take from its user: the owner, the group and the mode
// stay, a hard link keeps seeing the file, and a writable file in a folder the user cannot
// write is saved all the same, in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_save.h"
#include "platform/save_way.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The user that the privileged test runs take on to meet the permissions a user meets.
constexpr uid_t nobody = 65534;

bool save(const std::string& name, const std::string& text)
{
    dos_save_file file;
    if (!dos_save_open(file, name.c_str()))
        return false;
    if (std::fwrite(text.data(), 1, text.size(), file.stream) != text.size()) {
        dos_save_abort(file);
        return false;
    }
    return dos_save_commit(file);
}

std::string text_of(const kelvo_test::TempDir& dir, const std::string& name)
{
    std::vector<uint8_t> bytes = dir.read(name);
    return std::string(bytes.begin(), bytes.end());
}

struct stat stat_of(const fs::path& p)
{
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st;
}

TEST(SaveWay, AFileARenameWouldTakeFromItsUserIsWrittenInPlace)
{
    struct Case {
        const char* what;
        save_facts facts;
        save_way way;
    };
    const Case cases[] = {
        {"a new file", {false, 0, true, true}, save_way::replace},
        {"a new file in a folder it cannot write", {false, 0, false, true}, save_way::replace},
        {"a file of its own", {true, 1, true, true}, save_way::replace},
        {"a file with another link", {true, 2, true, true}, save_way::in_place},
        {"a file in a folder it cannot write", {true, 1, false, true}, save_way::in_place},
        {"a file whose owner a new file cannot have", {true, 1, true, false}, save_way::in_place},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_save_way(c.facts), c.way) << c.what;
}

struct DosSaveInPlace : ::testing::Test {
    void TearDown() override { dos_save_allow_unnamed(true); }
    kelvo_test::TempDir dir{"kelvo-in-place"};
};

// Whichever kind of temporary file the save takes, the file it replaces keeps its owner, its
// group and its mode, the set-user bit too (a change of owner clears it). Only a privileged
// user can make a file of another user's to try it on.
TEST_F(DosSaveInPlace, AReplacedFileKeepsItsOwnerGroupAndMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    const std::string target = dir.file("PATCH.SYN").string();
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        dos_save_allow_unnamed(unnamed);
        dir.write("PATCH.SYN", "old patch");
        ASSERT_EQ(chown(target.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chmod(target.c_str(), 04751), 0);
        ASSERT_TRUE(save(target, "new"));
        struct stat st = stat_of(target);
        EXPECT_EQ(st.st_uid, nobody);
        EXPECT_EQ(st.st_gid, nobody);
        EXPECT_EQ(st.st_mode & 07777, 04751u);
        EXPECT_EQ(text_of(dir, "PATCH.SYN"), "new");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"PATCH.SYN"});
    }
}

// Both names of a file see the new bytes, longer or shorter than the old ones, and the file
// stays one file.
TEST_F(DosSaveInPlace, AHardLinkIsNotSplit)
{
    const std::string target = dir.file("PATCH.SYN").string();
    const std::string other = dir.file("LINK.SYN").string();
    dir.write("PATCH.SYN", "the old patch");
    ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
    const ino_t inode = stat_of(target).st_ino;
    for (const char* text : {"a patch longer than the old one", "short"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(save(target, text));
        EXPECT_EQ(text_of(dir, "PATCH.SYN"), text);
        EXPECT_EQ(text_of(dir, "LINK.SYN"), text);
        EXPECT_EQ(stat_of(target).st_ino, inode);
        EXPECT_EQ(stat_of(target).st_nlink, 2u);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"LINK.SYN", "PATCH.SYN"}));
    }
}

// Runs `save` in a child process as a user without privileges (nobody, where the test runs
// privileged, as the permissions of a folder do not hold a privileged user back); its exit
// status says whether the save worked, 2 that the child could not become that user.
int saved_as_a_user(const std::string& name, const std::string& text)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(2);
        _exit(save(name, text) ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A writable file in a folder the user cannot write is saved in place; a file it cannot write
// there is refused and kept as it was.
TEST_F(DosSaveInPlace, AWritableFileInAFolderTheUserCannotWriteIsSaved)
{
    struct Case {
        const char* what;
        mode_t mode;
        bool saved;
    };
    const Case cases[] = {{"writable", 0644, true}, {"read-only", 0444, false}};
    // A privileged run saves as nobody, who must reach the test's folder.
    for (fs::path up = dir.path().parent_path(); geteuid() == 0 && up != up.parent_path();
         up = up.parent_path())
        if ((stat_of(up).st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << up << " is closed to other users";
    const fs::path folder = dir.file("locked");
    fs::create_directory(folder);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // the user reaches into it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        std::ofstream(folder / "PATCH.SYN", std::ios::binary) << "the old patch";
        const std::string target = (folder / "PATCH.SYN").string();
        if (geteuid() == 0) {
            ASSERT_EQ(chown(target.c_str(), nobody, nobody), 0);
        }
        ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        const ino_t inode = stat_of(target).st_ino;

        EXPECT_EQ(saved_as_a_user(target, "new"), c.saved ? 0 : 1);
        std::vector<uint8_t> now = kelvo_test::file_bytes(target);
        EXPECT_EQ(std::string(now.begin(), now.end()), c.saved ? "new" : "the old patch");
        EXPECT_EQ(stat_of(target).st_ino, inode);
        EXPECT_EQ(stat_of(target).st_mode & 07777, c.mode);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        fs::remove(target);
    }
}

}  // namespace
