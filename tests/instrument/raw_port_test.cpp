// A real port at the far end: bytes pass unchanged both ways through a pseudo-terminal (the
// test holds the master side, the port the slave), and through a FIFO.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "instrument/raw_port.h"
#include "instrument_helpers.h"

namespace instrument_tests {
namespace {

using instrument::RawPort;

// Every byte value, the terminal's special characters among them (CR, LF, ^C, ^S, ^Q, DEL).
Bytes all_bytes()
{
    Bytes b;
    for (int v = 0; v < 256; ++v)
        b.push_back(static_cast<uint8_t>(v));
    return b;
}

// Reads what is there on `fd`, waiting a little for each part of it to arrive.
Bytes read_available(int fd, size_t want)
{
    Bytes got;
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0)
            break;
        uint8_t buf[512];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    return got;
}

// Takes from the port what it reads, letting its descriptor say when more is there.
Bytes take_available(RawPort& port, size_t want)
{
    Bytes got;
    uint64_t t = 0;
    while (got.size() < want) {
        uint8_t b = 0;
        if (port.take(t, b)) {
            got.push_back(b);
            t += wire_us;
            continue;
        }
        pollfd p{port.wait_fd(), POLLIN, 0};
        if (port.wait_fd() < 0 || poll(&p, 1, 2000) <= 0)
            break;
    }
    return got;
}

class PseudoTerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::string error;
        port = RawPort::open(ptsname(master), error);
        ASSERT_NE(port, nullptr) << error;
        EXPECT_TRUE(error.empty());
    }
    void TearDown() override
    {
        port.reset();
        if (master >= 0)
            close(master);
    }

    int master = -1;
    std::unique_ptr<RawPort> port;
};

TEST_F(PseudoTerminal, DeliversWhatTheCardSendsUnchanged)
{
    Bytes sent = all_bytes();
    uint64_t t = 0;
    for (uint8_t b : sent)
        port->deliver(b, t += wire_us);
    pollfd nothing_yet{master, POLLIN, 0};
    EXPECT_EQ(poll(&nothing_yet, 1, 50), 0);  // held until the card has delivered all due
    port->flush();
    EXPECT_EQ(read_available(master, sent.size()), sent);
}

TEST_F(PseudoTerminal, HandsTheCardWhatComesInUnchanged)
{
    uint8_t b = 0;
    EXPECT_FALSE(port->take(0, b));
    EXPECT_EQ(port->next_byte_us(), UINT64_MAX);
    EXPECT_GE(port->wait_fd(), 0);
    Bytes sent = all_bytes();
    ASSERT_EQ(write(master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    EXPECT_EQ(take_available(*port, sent.size()), sent);
}

TEST_F(PseudoTerminal, StopsReadingWhenTheOtherSideCloses)
{
    close(master);
    master = -1;
    uint8_t b = 0;
    EXPECT_FALSE(port->take(0, b));
    EXPECT_EQ(port->wait_fd(), -1);
    port->deliver(0x90, 320);  // goes nowhere, and nothing breaks
    port->flush();
}

// A FIFO carries bytes one way. With a reader at its other end the port writes to it, and
// reads nothing back; with none it reads what a writer puts in, and sends nothing into it.
TEST(RawPortFifo, WritesAFifoThatIsReadAndNeverReadsBackWhatItSent)
{
    TempDir dir;
    std::string path = dir.file("midi").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string error;
    auto port = RawPort::open(path, error);
    ASSERT_NE(port, nullptr) << error;
    EXPECT_TRUE(port->writable());
    EXPECT_FALSE(port->readable());
    EXPECT_EQ(port->wait_fd(), -1);
    Bytes sent = {0xF0, 0x7D, 0x10, 0x03, 0xF7};
    uint64_t t = 0;
    for (uint8_t b : sent)
        port->deliver(b, t += wire_us);
    port->flush();
    uint8_t b = 0;
    EXPECT_FALSE(port->take(t, b));
    EXPECT_EQ(read_available(reader, sent.size()), sent);
    close(reader);
}

TEST(RawPortFifo, ReadsAFifoThatNobodyReadsAndNeverItsOwnBytes)
{
    TempDir dir;
    std::string path = dir.file("midi").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string error;
    auto port = RawPort::open(path, error);
    ASSERT_NE(port, nullptr) << error;
    EXPECT_FALSE(port->writable());
    EXPECT_TRUE(port->readable());
    int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    uint64_t t = 0;
    for (uint8_t b : Bytes{0xF0, 0x43, 0x20, 0x00, 0xF7})
        port->deliver(b, t += wire_us);  // the request has nowhere to go
    port->flush();
    Bytes played = {0x90, 0x3C, 0x40};
    ASSERT_EQ(write(writer, played.data(), played.size()), 3);
    EXPECT_EQ(take_available(*port, played.size()), played);
    uint8_t b = 0;
    EXPECT_FALSE(port->take(t, b));
    close(writer);
}

TEST(RawPortOpen, SaysWhyAPortCannotBeOpened)
{
    TempDir dir;
    dir.write("patch.syx", "not a port");
    std::string unreadable = dir.file("locked").string();
    ASSERT_EQ(mkfifo(unreadable.c_str(), 0), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    std::vector<Case> cases = {
        {dir.file("no-such-port").string(), "No such file or directory"},
        {dir.path().string(), "Is a directory"},
        {dir.file("patch.syx").string(), "it is a regular file, not a MIDI port"},
    };
    // Permissions do not hold the superuser back.
    if (geteuid() != 0)
        cases.push_back({unreadable, "Permission denied"});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(RawPort::open(c.path, error), nullptr) << c.path;
        EXPECT_EQ(error, "Cannot open the MIDI port " + c.path + ": " + c.reason +
                             "; the card has nothing on its cable.");
    }
    EXPECT_EQ(kelvo_test::file_bytes(dir.file("patch.syx").string()).size(), 10u);
}

}  // namespace
}  // namespace instrument_tests
