// What a save removes from its folder: only the program's own temporary files, and only those
// that no save is using any more.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_save.h"
#include "platform/save_internal.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

enum class kind { file, locked_file, folder, link, pipe };

struct Case {
    const char* name;
    kind what;
    bool aged;  // last written five minutes ago, as a killed save's file is later on
    bool removed;
};

const Case cases[] = {
    {".kelvo-save-AbC123", kind::file, true, true},
    {".kelvo-save-Zz9000", kind::file, false, false},  // could be a save starting just now
    {".kelvo-save-Lck000", kind::locked_file, true, false},
    {".kelvo-save-abc", kind::file, true, false},  // not one of the names it makes
    {".kelvo-save-AbC1234", kind::file, true, false},
    {".kelvo-save-Ab.123", kind::file, true, false},
    {"kelvo-save-AbC123", kind::file, true, false},
    {".KELVO-SAVE-AbC123", kind::file, true, false},
    {".kelvo-save-Dir000", kind::folder, true, false},
    {".kelvo-save-Lnk000", kind::link, true, false},
    {".kelvo-save-Fifo00", kind::pipe, true, false},
};

void age(const fs::path& p)
{
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 300;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

TEST(DosSaveLeftovers, OnlyItsOwnStaleTemporaryFilesGo)
{
    kelvo_test::TempDir dir("kelvo-leftovers");
    dir.write("KEEP.SYN", "kept");
    int lock_holder = -1;
    for (const Case& c : cases) {
        fs::path p = dir.file(c.name);
        switch (c.what) {
        case kind::file: dir.write(c.name, "left"); break;
        case kind::locked_file:
            dir.write(c.name, "in use");
            lock_holder = open(p.c_str(), O_RDONLY);
            ASSERT_EQ(flock(lock_holder, LOCK_EX), 0);
            break;
        case kind::folder: fs::create_directory(p); break;
        case kind::link: fs::create_symlink("KEEP.SYN", p); break;
        case kind::pipe: ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); break;
        }
        if (c.aged)
            age(p);
    }

    dos_save_file file;
    ASSERT_TRUE(dos_save_open(file, dir.file("PATCH.SYN").c_str()));
    ASSERT_TRUE(dos_save_commit(file));
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.file(c.name))), !c.removed) << c.name;
    EXPECT_EQ(dir.read("KEEP.SYN").size(), 4u);
    EXPECT_TRUE(fs::exists(dir.file("PATCH.SYN")));
    close(lock_holder);
}

// The names a save tries in the test below: first the one another user's leftover holds, then
// a free one.
const char* const tried[] = {".kelvo-save-Theirs", ".kelvo-save-Mine00"};
size_t names_given = 0;
std::string next_tried_name() { return tried[names_given++ % 2]; }

// Another user's stale leftover, a file or a link to a file of the user's, is not removed
// (it is not the user's to remove), nor opened and written through when a save's name meets
// it: the save takes another name and goes on. Only a privileged user can make such files.
TEST(DosSaveLeftovers, AnotherUsersStaleLeftoverNeitherStopsNorFoolsASave)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs files of another user";
    constexpr uid_t other = 65534;
    enum class leftover { file, link };
    for (leftover what : {leftover::file, leftover::link}) {
        for (bool unnamed : {true, false}) {
            SCOPED_TRACE(std::string(what == leftover::file ? "file" : "link") +
                         (unnamed ? ", unnamed" : ", named"));
            kelvo_test::TempDir dir("kelvo-leftovers");
            dir.write("PATCH.SYN", "old patch");
            dir.write("MINE.SYN", "mine");
            fs::path theirs = dir.file(tried[0]);
            if (what == leftover::file)
                dir.write(tried[0], "theirs");
            else
                fs::create_symlink("MINE.SYN", theirs);
            ASSERT_EQ(lchown(theirs.c_str(), other, other), 0);
            age(theirs);

            dos_save_allow_unnamed(unnamed);
            use_temp_names(next_tried_name);
            names_given = 0;
            dos_save_file file;
            bool saved = dos_save_open(file, dir.file("PATCH.SYN").c_str());
            if (saved) {
                std::fputs("new patch", file.stream);
                saved = dos_save_commit(file);
            }
            use_temp_names(nullptr);
            dos_save_allow_unnamed(true);

            EXPECT_TRUE(saved);
            EXPECT_EQ(dir.read("PATCH.SYN"),
                      std::vector<uint8_t>({'n', 'e', 'w', ' ', 'p', 'a', 't', 'c', 'h'}));
            struct stat st {};
            ASSERT_EQ(lstat(theirs.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, other);
            EXPECT_EQ(dir.read("MINE.SYN"), std::vector<uint8_t>({'m', 'i', 'n', 'e'}));
            if (what == leftover::file) {
                EXPECT_EQ(dir.read(tried[0]), std::vector<uint8_t>({'t', 'h', 'e', 'i', 'r', 's'}));
            } else {
                EXPECT_TRUE(S_ISLNK(st.st_mode));
            }
            EXPECT_EQ(dir.names(), (std::vector<std::string>{tried[0], "MINE.SYN", "PATCH.SYN"}));
        }
    }
}

}  // namespace
