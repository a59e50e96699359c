// A save killed part way, as kill -9 does it: the old file stays whole, and no temporary file
// stays in the folder, neither where the file system has unnamed files nor where it has not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_save.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string old_text(3000, 'O');
const std::string new_text(3000, 'N');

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

// Starts a save of `text` over `name` in a child process, and returns once the child has
// written every byte to its temporary file but not yet put it in place: it then waits there
// to be stopped. -1 when the child could not get that far.
pid_t save_in_child_and_wait(const std::string& name, const std::string& text, bool unnamed)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        dos_save_allow_unnamed(unnamed);
        dos_save_file file;
        if (!dos_save_open(file, name.c_str()))
            _exit(1);
        std::fwrite(text.data(), 1, text.size(), file.stream);
        std::fflush(file.stream);
        char c = 'w';
        if (write(ready[1], &c, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char c = 0;
    bool got = pid > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (pid > 0 && !got) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Saves `first` and `second` by turns in a child process until it is killed.
pid_t save_in_child_for_ever(const std::string& name, bool unnamed)
{
    pid_t pid = fork();
    if (pid == 0) {
        dos_save_allow_unnamed(unnamed);
        std::string texts[2] = {std::string(3000, 'A'), std::string(3000, 'B')};
        for (int i = 0;; i ^= 1)
            if (!save(name, texts[i]))
                _exit(1);
    }
    return pid;
}

void kill_and_reap(pid_t pid)
{
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Dates the leftover temporary files back, as a save killed some minutes ago leaves them.
void age_leftovers(const fs::path& dir)
{
    const auto then = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".kelvo-save-", 0) == 0)
            fs::last_write_time(e.path(), then);
}

bool unnamed_files_in(const fs::path& dir)
{
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

struct DosSaveKill : ::testing::Test {
    kelvo_test::TempDir dir{"kelvo-kill"};
    std::string target = dir.file("PATCH.SYN").string();
    void SetUp() override { dir.write("PATCH.SYN", old_text); }
    void TearDown() override { dos_save_allow_unnamed(true); }
    std::string text() const
    {
        std::vector<uint8_t> bytes = dir.read("PATCH.SYN");
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(DosSaveKill, AnUnnamedFileLeavesNothing)
{
    if (!unnamed_files_in(dir.path()))
        GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
    pid_t pid = save_in_child_and_wait(target, new_text, true);
    ASSERT_GT(pid, 0);
    kill_and_reap(pid);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PATCH.SYN"});
    EXPECT_EQ(text(), old_text);
}

// Without unnamed files the killed save's file stays until the next save, which removes it
// once it is clearly nobody's: a minute old and not locked by a live save.
TEST_F(DosSaveKill, ANamedFileIsRemovedByTheNextSave)
{
    dos_save_allow_unnamed(false);
    pid_t pid = save_in_child_and_wait(target, new_text, false);
    ASSERT_GT(pid, 0);
    kill_and_reap(pid);
    EXPECT_EQ(text(), old_text);
    ASSERT_EQ(dir.names().size(), 2u);

    ASSERT_TRUE(save(target, "fresh leftovers stay"));
    EXPECT_EQ(dir.names().size(), 2u);

    age_leftovers(dir.path());
    ASSERT_TRUE(save(target, new_text));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PATCH.SYN"});
    EXPECT_EQ(text(), new_text);
}

TEST_F(DosSaveKill, ALiveSavesFileIsLeftAlone)
{
    dos_save_allow_unnamed(false);
    pid_t pid = save_in_child_and_wait(target, new_text, false);
    ASSERT_GT(pid, 0);
    age_leftovers(dir.path());  // however old it looks, its lock says it is in use
    EXPECT_TRUE(save(target, old_text));
    EXPECT_EQ(dir.names().size(), 2u);

    kill_and_reap(pid);
    ASSERT_TRUE(save(target, new_text));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PATCH.SYN"});
}

// Kills at whatever point the delays happen to hit, rename included: the file is always one
// whole save, and what the kills left is gone after the next save.
TEST_F(DosSaveKill, KillsAtAnyMomentLeaveAWholeFile)
{
    const std::vector<std::string> whole = {old_text, std::string(3000, 'A'),
                                            std::string(3000, 'B')};
    const int delays_ms[] = {0, 1, 2, 3, 5, 8, 13, 21};
    for (bool unnamed : {true, false}) {
        for (int delay : delays_ms) {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") + " after " +
                         std::to_string(delay) + " ms");
            pid_t pid = save_in_child_for_ever(target, unnamed);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            kill_and_reap(pid);
            EXPECT_NE(std::find(whole.begin(), whole.end(), text()), whole.end());
        }
    }
    age_leftovers(dir.path());
    ASSERT_TRUE(save(target, new_text));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"PATCH.SYN"});
}

}  // namespace
