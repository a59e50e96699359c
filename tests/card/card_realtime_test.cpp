// The card on the real clock with a pseudo-terminal as its cable: bytes written on the far side
// reach the host in UART mode, and bytes the host sends come out there.
#include "card/mpu401.h"
#include "tests/card/card_host.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// A raw descriptor as the cable; it holds the byte it has read until the card takes it.
class FdCable : public card::MidiPort {
public:
    explicit FdCable(int fd) : fd_(fd) {}
    void deliver(uint8_t byte, uint64_t) override { (void)!::write(fd_, &byte, 1); }
    bool take(uint64_t, uint8_t& byte) override
    {
        if (!held_ && ::read(fd_, &held_byte_, 1) == 1)
            held_ = true;
        if (!held_)
            return false;
        byte = held_byte_;
        held_ = false;
        return true;
    }
    uint64_t next_byte_us() const override { return held_ ? pc::now_us() : UINT64_MAX; }
    int wait_fd() const override { return fd_; }

private:
    int fd_;
    bool held_ = false;
    uint8_t held_byte_ = 0;
};

TEST(CardRealClock, UartThroughAPseudoTerminal)
{
    pc::reset();
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(slave, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    cfmakeraw(&tio);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &tio), 0);

    FdCable cable(slave);
    card::Mpu401 card;
    card.connect(&cable);
    pc::attach(&card);
    card_test::Host host;
    host.command(0x3F);
    ASSERT_EQ(host.get(pc::now_us() + 100'000), 0xFE);

    const uint8_t in[] = {0xF0, 0x43, 0x00, 0xF7};
    ASSERT_EQ(write(master, in, sizeof in), static_cast<ssize_t>(sizeof in));
    std::vector<uint8_t> got;
    uint64_t end = pc::now_us() + 2'000'000;
    while (got.size() < sizeof in && pc::now_us() < end) {
        if (auto b = host.get(end))
            got.push_back(*b);
    }
    EXPECT_EQ(got, std::vector<uint8_t>(in, in + sizeof in));

    for (uint8_t b : {0x90, 0x3C, 0x64})
        host.put(b);
    pc::advance(5000);
    uint8_t out[3] = {};
    size_t n = 0;
    end = pc::now_us() + 2'000'000;
    while (n < 3 && pc::now_us() < end) {
        ssize_t r = read(master, out + n, 3 - n);
        if (r > 0)
            n += static_cast<size_t>(r);
    }
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(out[0], 0x90);
    EXPECT_EQ(out[2], 0x64);

    pc::reset();
    close(slave);
    close(master);
}

}  // namespace
