// Opening DOS names for reading: the template loader and the patch files read to the end of
// what they open, so only something that has an end may be opened.
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

TEST(DosFopen, ADeviceIsNotOpenedForReading)
{
    // Upper case and a "." component, as a name typed at the template prompt arrives.
    FILE* f = dos_fopen("/DEV/./ZERO", "r");
    if (f != nullptr)
        std::fclose(f);
    ASSERT_EQ(f, nullptr);
    EXPECT_EQ(dos_fopen("/dev/null", "rb"), nullptr);
}

TEST(DosFopen, APipeIsNotOpenedForReading)
{
    kelvo_test::TempDir dir("kelvo-fifo");
    std::string fifo = dir.file("PATCH.SYN").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // With no writer on the other side, opening it would wait for one.
    EXPECT_EQ(dos_fopen(fifo.c_str(), "rb"), nullptr);
}

TEST(DosFopen, ARegularFileIsOpenedForReading)
{
    char name[] = "/tmp/kelvo-file-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);
    FILE* f = dos_fopen(name, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    unlink(name);
}

}  // namespace
