// Saving through symbolic links: the save writes the file a link points at, as editors do, and
// leaves every link as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_save.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Link {
    const char* name;
    const char* target;  // "@" at the start stands for the test's folder, to make it absolute
};

struct Case {
    const char* what;
    std::vector<const char*> folders;
    std::vector<Link> links;
    const char* saved;    // the DOS name given to the save
    const char* written;  // the file that gets the new content; nullptr: the save is refused
};

const Case cases[] = {
    {"live", {}, {{"LIVE.SYN", "real.syn"}}, "live.syn", "real.syn"},
    {"dangling", {}, {{"DANG.SYX", "NOWHERE.SYX"}}, "DANG.SYX", "NOWHERE.SYX"},
    {"relative to its folder",
     {"sub", "other"},
     {{"sub/LINK.SYN", "../other/T.SYN"}},
     "SUB\\LINK.SYN",
     "other/T.SYN"},
    {"chain", {"sub"}, {{"A.SYN", "sub/B.SYN"}, {"sub/B.SYN", "C.SYN"}}, "A.SYN", "sub/C.SYN"},
    {"absolute", {"other"}, {{"ABS.SYN", "@/other/abs.syn"}}, "ABS.SYN", "other/abs.syn"},
    {"loop", {}, {{"L1.SYN", "L2.SYN"}, {"L2.SYN", "L1.SYN"}}, "L1.SYN", nullptr},
    {"to itself", {}, {{"SELF.SYN", "SELF.SYN"}}, "SELF.SYN", nullptr},
    {"to a folder", {"folder"}, {{"TODIR.SYN", "folder"}}, "TODIR.SYN", nullptr},
};

std::string resolve_marker(const std::string& target, const fs::path& dir)
{
    return target[0] == '@' ? dir.string() + target.substr(1) : target;
}

TEST(DosSaveLinks, WritesWhereTheLinkPointsAndKeepsTheLink)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kelvo_test::TempDir dir("kelvo-links");
        kelvo_test::WorkIn in(dir.path());
        for (const char* folder : c.folders)
            fs::create_directory(folder);
        dir.write("real.syn", "old");
        for (const Link& l : c.links)
            fs::create_symlink(resolve_marker(l.target, dir.path()), l.name);

        dos_save_file file;
        bool opened = dos_save_open(file, c.saved);
        if (opened) {
            std::fputs("new", file.stream);
            opened = dos_save_commit(file);
        }
        EXPECT_EQ(opened, c.written != nullptr);
        if (c.written != nullptr) {
            EXPECT_EQ(dir.read(c.written), (std::vector<uint8_t>{'n', 'e', 'w'}));
        }
        for (const Link& l : c.links) {
            ASSERT_TRUE(fs::is_symlink(fs::symlink_status(l.name))) << l.name;
            EXPECT_EQ(fs::read_symlink(l.name).string(), resolve_marker(l.target, dir.path()));
        }
        // Nothing else appears: no temporary file, no regular file in a link's place.
        std::vector<std::string> want{"real.syn"};
        for (const char* folder : c.folders)
            want.push_back(folder);
        for (const Link& l : c.links)
            if (std::string(l.name).find('/') == std::string::npos)
                want.push_back(l.name);
        if (c.written != nullptr && std::string(c.written).find('/') == std::string::npos &&
            std::string(c.written) != "real.syn")
            want.push_back(c.written);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(dir.names(), want);
    }
}

// In a sticky folder that anyone may write, a link another user planted is not followed (the
// kernel's rule for such folders): the save is refused and the file it points at is untouched.
// The user's own links there are followed as anywhere else.
TEST(DosSaveLinks, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed)
{
    kelvo_test::TempDir dir("kelvo-links");
    kelvo_test::WorkIn in(dir.path());
    fs::create_directory("shared");
    ASSERT_EQ(chmod("shared", 01777), 0);
    dir.write("mine.syx", "old");
    const std::string mine = (dir.path() / "mine.syx").string();
    fs::create_symlink(mine, "shared/OWN.SYX");
    fs::create_symlink(mine, "shared/PLANTED.SYX");
    const uid_t other = geteuid() == 65534 ? 65533 : 65534;
    if (lchown("shared/PLANTED.SYX", other, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "only root can give a link to another user here";

    dos_save_file file;
    EXPECT_FALSE(dos_save_open_host(file, "shared/PLANTED.SYX"));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dir.read("mine.syx"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    ASSERT_TRUE(dos_save_open_host(file, "shared/OWN.SYX"));
    std::fputs("new", file.stream);
    ASSERT_TRUE(dos_save_commit(file));
    EXPECT_EQ(dir.read("mine.syx"), (std::vector<uint8_t>{'n', 'e', 'w'}));
}

// A link's target is read whole however long it is: around the lengths where a reader's buffer
// of 256 or 512 bytes is full, and far beyond, relative and absolute.
TEST(DosSaveLinks, ALongTargetIsFollowedWhole)
{
    for (bool absolute : {false, true}) {
        for (size_t length : {255u, 256u, 257u, 511u, 512u, 513u, 1500u}) {
            SCOPED_TRACE(std::to_string(length) + (absolute ? " absolute" : " relative"));
            kelvo_test::TempDir dir("kelvo-links");
            kelvo_test::WorkIn in(dir.path());
            // Folders of 50 characters down to a file whose name makes up the length.
            std::string target = absolute ? dir.path().string() + "/" : "";
            while (length - target.size() > 60)
                target += std::string(50, 'd') + "/";
            fs::create_directories(target);
            target += std::string(length - target.size() - 4, 'f') + ".SYN";
            ASSERT_EQ(target.size(), length);
            {
                std::FILE* old = std::fopen(target.c_str(), "wb");
                ASSERT_NE(old, nullptr);
                std::fputs("old", old);
                std::fclose(old);
            }
            fs::create_symlink(target, "LONG.SYN");

            dos_save_file file;
            ASSERT_TRUE(dos_save_open(file, "LONG.SYN"));
            std::fputs("new", file.stream);
            ASSERT_TRUE(dos_save_commit(file));
            EXPECT_EQ(kelvo_test::file_bytes(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
            ASSERT_TRUE(fs::is_symlink(fs::symlink_status("LONG.SYN")));
            EXPECT_EQ(fs::read_symlink("LONG.SYN").string(), target);
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"LONG.SYN", std::string(50, 'd')}));
        }
    }
}

}  // namespace
