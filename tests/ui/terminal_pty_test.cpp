// The terminal backend on a pseudo-terminal: every byte the terminal gets is a byte of the
// backend's own writer, from the start through keys, a click, the command interpreter's turn
// and the end; nothing else writes to it. Keys, a lone Esc and clicks come through as sent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/terminal_child.h"
#include "ui/backend.h"
#include "ui/keys.h"
#include "ui/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

ui::Screen screen_with(const std::string& text, uint8_t attr)
{
    ui::Screen s{};
    for (auto& row : s.cells)
        for (ui::Cell& c : row)
            c = ui::Cell{' ', 0x17};
    for (size_t i = 0; i < text.size(); ++i)
        s.cells[2][10 + i] = ui::Cell{static_cast<uint8_t>(text[i]), attr};
    s.cells[0][0] = ui::Cell{0xC9, 0x1F};  // a frame's corner: a glyph beyond ASCII
    s.cursor_visible = false;
    return s;
}

void report(int fd, const std::string& line)
{
    std::string l = line + "\n";
    ssize_t ignored = write(fd, l.data(), l.size());
    (void)ignored;
}

// The child: the backend on the pseudo-terminal, telling the parent what it gets.
[[noreturn]] void run_backend(const std::string& slave, const char* term, int copy_fd,
                              int report_fd)
{
    kelvo_test::become_terminal_child(slave, term);
    ui::copy_terminal_output_to(copy_fd);
    std::unique_ptr<ui::Backend> backend = ui::make_terminal_backend();
    if (backend == nullptr)
        _exit(121);
    backend->start();
    backend->mouse(true);
    backend->show(screen_with("first", 0x1E));
    report(report_fd, "started");
    auto until = Clock::now() + std::chrono::seconds(20);
    int seen = 0;
    while (seen < 4 && Clock::now() < until) {
        pollfd p{backend->input_fd(), POLLIN, 0};
        ::poll(&p, 1, 20);
        ui::InputEvent e;
        while (backend->poll(e)) {
            if (e.kind == ui::InputEvent::key_press) {
                report(report_fd, "key " + std::to_string(e.key));
                backend->show(screen_with("second", 0x70));
                report(report_fd, "shown");
            } else {
                report(report_fd,
                       std::string(e.kind == ui::InputEvent::left_click ? "left " : "right ") +
                           std::to_string(e.row) + " " + std::to_string(e.col));
            }
            ++seen;
        }
    }
    backend->suspend();
    backend->resume();
    backend->show(screen_with("third", 0x1F));
    backend->bell();
    backend->stop();
    report(report_fd, "stopped");
    _exit(0);
}

struct Terminal {
    const char* term;
    std::string click;         // a left press at row 5, column 10 as the terminal reports it
    std::string enter_screen;  // what the terminal's description takes the screen with
};

void PrintTo(const Terminal& t, std::ostream* os) { *os << t.term; }

class TerminalPty : public testing::TestWithParam<Terminal> {
protected:
    void SetUp() override
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::string slave = ptsname(master);
        slave_fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave_fd, 0);
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ioctl(slave_fd, TIOCSWINSZ, &size);
        int copy[2], told[2];
        ASSERT_EQ(pipe(copy), 0);
        ASSERT_EQ(pipe(told), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(master);
            close(slave_fd);
            close(copy[0]);
            close(told[0]);
            run_backend(slave, GetParam().term, copy[1], told[1]);
        }
        close(copy[1]);
        close(told[1]);
        copy_fd = copy[0];
        report_fd = told[0];
    }

    void TearDown() override
    {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        for (int fd : {master, slave_fd, copy_fd, report_fd})
            if (fd >= 0)
                close(fd);
    }

    // Reads the terminal, the writer's copy and the child's reports until `done` holds or
    // ten seconds have passed.
    template <typename Done>
    bool pump(Done done)
    {
        auto until = Clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (Clock::now() > until)
                return false;
            pollfd p[3] = {{master, POLLIN, 0}, {copy_fd, POLLIN, 0}, {report_fd, POLLIN, 0}};
            if (::poll(p, 3, 20) <= 0)
                continue;
            std::string* into[3] = {&terminal, &written, &reports};
            for (int i = 0; i < 3; ++i) {
                if ((p[i].revents & POLLIN) == 0)
                    continue;
                char buf[4096];
                ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n > 0)
                    into[i]->append(buf, static_cast<size_t>(n));
            }
        }
        return true;
    }

    bool reported(const std::string& line)
    {
        return pump([&] { return reports.find(line + "\n") != std::string::npos; });
    }

    // What the terminal got is what the writer wrote, byte for byte, once it has all come:
    // either side may be read ahead of the other, so the two are read until they agree (or
    // the time is up, and what differs is shown).
    void same_bytes(const char* when)
    {
        pump([&] { return terminal == written; });
        EXPECT_EQ(terminal, written) << when;
    }

    void send(const std::string& bytes) const
    {
        ssize_t ignored = write(master, bytes.data(), bytes.size());
        (void)ignored;
    }

    int master = -1, slave_fd = -1, copy_fd = -1, report_fd = -1;
    pid_t child = -1;
    std::string terminal, written, reports;
};

TEST_P(TerminalPty, EveryByteComesThroughTheWriter)
{
    const Terminal& t = GetParam();
    ASSERT_TRUE(reported("started")) << reports;
    same_bytes("after the start");
    EXPECT_EQ(written.rfind(t.enter_screen, 0), 0u) << written;
    EXPECT_NE(written.find("\033[H\033[2J"), std::string::npos);  // the first frame, whole
    EXPECT_NE(written.find("first"), std::string::npos);

    send("\033[18~");
    ASSERT_TRUE(reported("key " + std::to_string(key::f7))) << reports;
    ASSERT_TRUE(reported("shown")) << reports;
    same_bytes("after a key");
    EXPECT_NE(written.find("second"), std::string::npos);

    send(t.click);
    ASSERT_TRUE(reported("left 5 10")) << reports;
    // A lone Esc is the Esc key once the backend's escape delay has passed with nothing after
    // it; an Esc that starts a sequence is that key.
    send("\033");
    ASSERT_TRUE(reported("key " + std::to_string(key::esc))) << reports;
    send("\033[A");
    ASSERT_TRUE(reported("key " + std::to_string(key::up))) << reports;
    ASSERT_TRUE(reported("stopped")) << reports;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    child = -1;
    pump([&] {
        pollfd p{master, POLLIN, 0};
        return ::poll(&p, 1, 100) <= 0 || (p.revents & POLLIN) == 0;
    });
    same_bytes("at the end");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(written.find("third"), std::string::npos);
    EXPECT_NE(written.find('\a'), std::string::npos);
}

std::string x10_left(int row, int col)
{
    return std::string("\033[M ") + static_cast<char>(33 + col) + static_cast<char>(33 + row);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPty,
                         testing::Values(Terminal{"xterm-256color", "\033[<0;11;6M",
                                                  "\033[?1049h\033[22;0;0t"},
                                         Terminal{"tmux-256color", x10_left(5, 10), "\033[?1049h"},
                                         Terminal{"linux", x10_left(5, 10), ""}),
                         [](const testing::TestParamInfo<Terminal>& p) {
                             std::string name = p.param.term;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
