// The driver on the real clock with a pseudo-terminal as the card's cable and another process
// holding its far side, as a real MIDI interface would be: what that process writes reaches
// the driver's handler in order and unchanged, and what the driver sends reaches the process
// unchanged, with nothing added on the way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "card/mpu401.h"
#include "instrument/raw_port.h"
#include "mcc/mcc.h"
#include "midi/sysex.h"
#include "platform/pc.h"
#include "template/template_struct.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Generous for a loaded machine; the test only waits this long when something is broken.
constexpr uint64_t wait_bound_us = 20'000'000;
constexpr int peer_bound_ms = 30'000;

// What the far end plays in: a note, a System Exclusive message carrying every data value with
// a clock byte inside it (real-time bytes may come anywhere), and a note off on running status.
Bytes far_end_stream()
{
    Bytes b = {0x90, 0x3C, 0x64, 0xF0, 0x41, 0x10, 0x42, 0x12};
    for (int v = 0; v < 128; ++v) {
        b.push_back(static_cast<uint8_t>(v));
        if (v == 64)
            b.push_back(0xF8);
    }
    b.insert(b.end(), {0xF7, 0x3C, 0x00, 0xFE});
    return b;
}

// What the driver sends out: a dump request, a program change and a message with every data
// value in falling order.
Bytes driver_stream()
{
    Bytes b = {0xF0, 0x43, 0x20, 0x00, 0xF7, 0xC5, 0x10, 0xF0, 0x7D};
    for (int v = 127; v >= 0; --v)
        b.push_back(static_cast<uint8_t>(v));
    b.push_back(0xF7);
    return b;
}

// The handler's record of the bytes the interrupt path handed it. It runs inside that path,
// so it only stores.
uint8_t handled[1024];
size_t handled_count = 0;

void record_byte(int byte)
{
    if (handled_count < sizeof handled)
        handled[handled_count++] = static_cast<uint8_t>(byte);
}

bool write_all(int fd, const uint8_t* data, size_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The far end, in its own process: once told to go, it writes `stream` into the master side,
// then passes on to `report` every byte it reads there until the program side closes the
// cable. Everything it waits for is bounded, so a broken program side cannot leave it behind.
[[noreturn]] void run_peer(int master, int go, int report, const Bytes& stream)
{
    pollfd g{go, POLLIN, 0};
    uint8_t go_byte = 0;
    if (poll(&g, 1, peer_bound_ms) <= 0 || read(go, &go_byte, 1) != 1)
        _exit(2);
    if (!write_all(master, stream.data(), stream.size()))
        _exit(3);
    for (;;) {
        pollfd m{master, POLLIN, 0};
        if (poll(&m, 1, peer_bound_ms) <= 0)
            _exit(4);
        uint8_t buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // the slave side has closed: the cable is unplugged
        if (!write_all(report, buf, static_cast<size_t>(n)))
            _exit(5);
    }
    close(report);
    _exit(0);
}

enum class Reader { handler, ring };

class PtyFarEnd : public ::testing::TestWithParam<Reader> {
protected:
    void SetUp() override
    {
        pc::reset();
        pc::use_real_clock();
        handled_count = 0;

        int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const char* name = ptsname(master);
        ASSERT_NE(name, nullptr);
        slave_path = name;
        int go[2];
        int report[2];
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        // The peer is started before the slave side is opened, so that it holds no copy of
        // it and sees the cable close when the program side lets go.
        const Bytes stream = far_end_stream();
        peer = fork();
        ASSERT_GE(peer, 0);
        if (peer == 0) {
            close(go[1]);
            close(report[0]);
            run_peer(master, go[0], report[1], stream);
        }
        close(master);
        close(go[0]);
        close(report[1]);
        go_fd = go[1];
        report_fd = report[0];
        ASSERT_EQ(fcntl(report_fd, F_SETFL, fcntl(report_fd, F_GETFL) | O_NONBLOCK), 0);
    }

    void TearDown() override
    {
        mcc_close();
        if (card)
            pc::detach(card.get());
        port.reset();
        if (go_fd >= 0)
            close(go_fd);
        if (report_fd >= 0)
            close(report_fd);
        reap_peer();
        pc::reset();
    }

    // The peer ends by itself once the cable closes; one that does not within the bound is
    // ended here, so that no process outlives the test.
    void reap_peer()
    {
        if (peer <= 0)
            return;
        int status = 0;
        for (int i = 0; i < peer_bound_ms / 10; ++i) {
            if (waitpid(peer, &status, WNOHANG) == peer) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "peer status " << status;
                peer = -1;
                return;
            }
            timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
        ADD_FAILURE() << "the peer did not end";
        kill(peer, SIGKILL);
        waitpid(peer, &status, 0);
        peer = -1;
    }

    // Bytes the peer has reported, read as they come while the platform keeps the card going.
    void collect_report(Bytes& got, size_t want, uint64_t deadline)
    {
        while (got.size() < want && pc::now_us() < deadline) {
            pc::wait_until(deadline, report_fd);
            uint8_t buf[256];
            ssize_t n = read(report_fd, buf, sizeof buf);
            if (n > 0)
                got.insert(got.end(), buf, buf + n);
            else if (n == 0)
                return;
        }
    }

    // What else the peer reports until the cable has closed and it has ended its report.
    Bytes rest_of_report()
    {
        Bytes got;
        for (;;) {
            pollfd p{report_fd, POLLIN, 0};
            if (poll(&p, 1, peer_bound_ms) <= 0)
                break;
            uint8_t buf[256];
            ssize_t n = read(report_fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }

    std::string slave_path;
    pid_t peer = -1;
    int go_fd = -1;
    int report_fd = -1;
    std::unique_ptr<instrument::RawPort> port;
    std::unique_ptr<card::Mpu401> card;
};

TEST_P(PtyFarEnd, BytesPassUnchangedBothWays)
{
    std::string error;
    port = instrument::RawPort::open(slave_path, error);
    ASSERT_NE(port, nullptr) << error;
    card = std::make_unique<card::Mpu401>();
    card->connect(port.get());
    pc::attach(card.get());

    ASSERT_EQ(open_mcc(default_card_port), 1);
    ASSERT_EQ(mcc_command(0x3F), 1);  // UART mode
    set_slih(GetParam() == Reader::handler ? record_byte : mcc_receive);
    const uint8_t go_byte = 'g';
    ASSERT_EQ(write(go_fd, &go_byte, 1), 1);

    const Bytes in = far_end_stream();
    Bytes got;
    uint64_t deadline = pc::now_us() + wait_bound_us;
    while (got.size() < in.size() && pc::now_us() < deadline) {
        if (GetParam() == Reader::ring) {
            int byte = mcc_get();
            if (byte >= 0) {
                got.push_back(static_cast<uint8_t>(byte));
                continue;
            }
        } else if (handled_count > got.size()) {
            got.assign(handled, handled + handled_count);
            continue;
        }
        pc::wait_until(deadline);
    }
    EXPECT_EQ(got, in);
    EXPECT_EQ(mcc_ring_dropped(), 0u);

    const Bytes out = driver_stream();
    for (uint8_t b : out)
        ASSERT_EQ(mcc_put(b), 1);
    Bytes sent;
    collect_report(sent, out.size(), pc::now_us() + wait_bound_us);
    EXPECT_EQ(sent, out);

    // Closing the driver and the cable adds nothing to what went out.
    mcc_close();
    pc::detach(card.get());
    port.reset();
    EXPECT_EQ(rest_of_report(), Bytes{});
}

INSTANTIATE_TEST_SUITE_P(Readers, PtyFarEnd, ::testing::Values(Reader::handler, Reader::ring),
                         [](const ::testing::TestParamInfo<Reader>& reader) {
                             return reader.param == Reader::handler ? std::string("Handler")
                                                                    : std::string("Ring");
                         });

}  // namespace
