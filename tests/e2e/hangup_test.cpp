// A terminal that goes away ends the program, also when no hang-up signal comes (the terminal
// was not the program's controlling terminal): it must not wait for ever on a descriptor that
// is ready but gives nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Reads what the program writes until `text` has appeared or `seconds` have passed.
bool wait_for_output(int master, const std::string& text, int seconds)
{
    std::string seen;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) != 1)
            continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen.append(buf, static_cast<size_t>(n));
        if (seen.find(text) != std::string::npos)
            return true;
    }
    return false;
}

TEST(Hangup, ATerminalClosedWithoutASignalEndsTheProgram)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A session of its own with no controlling terminal: closing the master sends no
        // hang-up signal to it.
        setsid();
        int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0)
            _exit(120);
        ioctl(fd, TIOCSWINSZ, &size);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        close(master);
        setenv("TERM", "xterm", 1);
        setenv("KELVO_MIDI", "none", 1);
        if (chdir(KELVO_TEMPLATES_DIR) != 0)
            _exit(121);
        execl(KELVO_BINARY, KELVO_BINARY, static_cast<char*>(nullptr));
        _exit(122);
    }

    EXPECT_TRUE(wait_for_output(master, "Generic File Editor", 10));
    close(master);

    int status = 0;
    pid_t done = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done == 0 && std::chrono::steady_clock::now() < until) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the program kept running after its terminal went away";
    }
    EXPECT_TRUE(WIFSIGNALED(status) || WIFEXITED(status));
}

}  // namespace
