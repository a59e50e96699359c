// What the terminal backend writes for each key, against what the key changed on the screen.
// The editor runs in a child process on a pseudo-terminal (xterm-256color, UTF-8), with the
// card and the virtual instrument behind it as the program has them; the parent types the
// keys as a terminal would send them and counts every byte that comes back. A wrapper around
// the real backend tells the parent, at each show, how many cells changed and where the
// cursor must go, so each key's bytes can be set against a budget:
//
//   budget = 2 x changed cells + the cursor moves,
//
// where a cursor move is counted as the bytes of the absolute cursor position sequence to
// its cell (ESC [ row ; col H, 6 to 8 bytes): one for each run of changed cells on a row,
// one for placing the visible cursor at the end when it is not already there, and one for
// showing or hiding it. The goal is bytes <= budget (ratio <= 1) for each measured key. The
// number of shows that wrote anything is given too: one a key, where the program waited.
//
//   bench_terminal_bytes [TERM]   (default xterm-256color)
//
// With KELVO_BENCH_SHOW_BYTES set, each measured key's bytes are shown on standard error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "card/mpu401.h"
#include "instrument/far_end.h"
#include "platform/pc.h"
#include "shell/kelvo.h"
#include "tests/support/example_patch.h"
#include "ui/backend.h"
#include "ui/kit.h"
#include "ui/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

// The figures of one show, as the child reports them: "cells moves move_bytes".
struct Change {
    long cells = 0, moves = 0, move_bytes = 0;
    long shows = 1;  // summed: the shows that had something to write
};

int position_bytes(int row, int col)
{
    return static_cast<int>(
        ("\033[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H").size());
}

// The real backend, with every show measured against the show before it.
class CountingBackend : public ui::Backend {
public:
    CountingBackend(std::unique_ptr<ui::Backend> real, int report_fd)
        : real_(std::move(real)), report_fd_(report_fd)
    {
    }

    void start() override { real_->start(); }
    void stop() override { real_->stop(); }
    void show(const ui::Screen& screen) override
    {
        report(measure(screen));
        real_->show(screen);
        seen_ = screen;
        have_seen_ = true;
    }
    bool poll(ui::InputEvent& event) override { return real_->poll(event); }
    int input_fd() const override { return real_->input_fd(); }
    void bell() override { real_->bell(); }
    int display_class() const override { return real_->display_class(); }
    void suspend() override { real_->suspend(); }
    void resume() override
    {
        real_->resume();
        have_seen_ = false;
    }
    int key_no_echo() override { return real_->key_no_echo(); }
    void changed(const ui::Screen& screen) override { real_->changed(screen); }
    void mouse(bool on) override { real_->mouse(on); }
    int wait_cap_ms() const override { return real_->wait_cap_ms(); }
    void starved() override { real_->starved(); }

private:
    Change measure(const ui::Screen& screen) const
    {
        Change c;
        int end_row = -1, end_col = -1;  // where writing the changed cells leaves the cursor
        for (int r = 0; r < 25; ++r) {
            bool in_run = false;
            for (int col = 0; col < 80; ++col) {
                const ui::Cell& a = screen.cells[r][col];
                const ui::Cell& b = seen_.cells[r][col];
                bool differs = !have_seen_ || a.ch != b.ch || a.attr != b.attr;
                if (differs) {
                    ++c.cells;
                    if (!in_run) {
                        ++c.moves;
                        c.move_bytes += position_bytes(r, col);
                    }
                    end_row = r;
                    end_col = col + 1;
                }
                in_run = differs;
            }
        }
        bool cursor_moved = !have_seen_ || screen.cursor_row != seen_.cursor_row ||
                            screen.cursor_col != seen_.cursor_col || c.cells > 0;
        if (screen.cursor_visible && cursor_moved &&
            !(end_row == screen.cursor_row && end_col == screen.cursor_col)) {
            ++c.moves;
            c.move_bytes += position_bytes(screen.cursor_row, screen.cursor_col);
        }
        if (!have_seen_ || screen.cursor_visible != seen_.cursor_visible) {
            ++c.moves;
            c.move_bytes += 6;  // ESC [ ? 2 5 h or l
        }
        return c;
    }

    void report(const Change& c) const
    {
        if (c.cells == 0 && c.moves == 0)
            return;
        char line[96];
        int n = std::snprintf(line, sizeof line, "%ld %ld %ld\n", c.cells, c.moves, c.move_bytes);
        ssize_t ignored = write(report_fd_, line, static_cast<size_t>(n));
        (void)ignored;
    }

    std::unique_ptr<ui::Backend> real_;
    int report_fd_;
    ui::Screen seen_{};
    bool have_seen_ = false;
};

// The child: the program as main() wires it, with the counting backend.
[[noreturn]] void run_editor(const std::string& slave, int report_fd, const std::string& dir,
                             const char* term)
{
    setsid();
    int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0)
        _exit(120);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    setenv("TERM", term, 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("KELVO_MIDI", "virtual", 1);
    setenv("KELVO_INSTRUMENT_DIR", dir.c_str(), 1);
    if (chdir(dir.c_str()) != 0)
        _exit(121);

    instrument::FarEnd far = instrument::choose_far_end();
    auto card = std::make_unique<card::Mpu401>(card::Mpu401Settings{});
    card->connect(far.port.get());
    pc::attach(card.get());
    vSetIdle(pc::idle);
    pc::set_wait_hook(vShowChanges);
    std::unique_ptr<ui::Backend> real = ui::make_terminal_backend();
    if (real == nullptr)
        _exit(122);
    CountingBackend counting(std::move(real), report_fd);
    vSetBackend(&counting);
    kelvo_run();
    vExit();
    _exit(0);
}

struct Session {
    int master = -1;
    int reports = -1;
    pid_t child = -1;
    std::string reports_pending;
};

// Reads both sides until `quiet_ms` pass with nothing from either (at most `limit_ms`).
// Returns the bytes the terminal got; adds the reported changes to `sum`. The quiet time is
// well above the silence of a receive while the instrument answers, so that a key's output
// is never cut in two.
std::string settle(Session& s, Change& sum, int quiet_ms = 700, int limit_ms = 10'000)
{
    std::string out;
    auto start = Clock::now();
    auto last = start;
    while (Clock::now() - last < std::chrono::milliseconds(quiet_ms) &&
           Clock::now() - start < std::chrono::milliseconds(limit_ms)) {
        pollfd p[2] = {{s.master, POLLIN, 0}, {s.reports, POLLIN, 0}};
        if (::poll(p, 2, 20) <= 0)
            continue;
        char buf[8192];
        if (p[0].revents & POLLIN) {
            ssize_t n = read(s.master, buf, sizeof buf);
            if (n > 0)
                out.append(buf, static_cast<size_t>(n));
            last = Clock::now();
        }
        if (p[1].revents & POLLIN) {
            ssize_t n = read(s.reports, buf, sizeof buf);
            if (n > 0)
                s.reports_pending.append(buf, static_cast<size_t>(n));
            last = Clock::now();
        }
        if ((p[0].revents | p[1].revents) & (POLLHUP | POLLERR))
            break;
    }
    size_t nl;
    while ((nl = s.reports_pending.find('\n')) != std::string::npos) {
        Change c;
        if (std::sscanf(s.reports_pending.c_str(), "%ld %ld %ld", &c.cells, &c.moves,
                        &c.move_bytes) == 3) {
            sum.cells += c.cells;
            sum.moves += c.moves;
            sum.move_bytes += c.move_bytes;
            sum.shows += c.shows;
        }
        s.reports_pending.erase(0, nl + 1);
    }
    return out;
}

void send(const Session& s, const std::string& keys)
{
    ssize_t ignored = write(s.master, keys.data(), keys.size());
    (void)ignored;
}

// The bytes as text, Esc as \e, for a reader looking for what could be shorter.
void show_bytes(const std::string& name, const std::string& out)
{
    std::fprintf(stderr, "== %s\n", name.c_str());
    for (char ch : out) {
        if (ch == '\033')
            std::fputs("\\e", stderr);
        else
            std::fputc(ch, stderr);
    }
    std::fputc('\n', stderr);
}

// A key that only leads to the keys measured: sent, and its output awaited and dropped.
bool step(Session& s, const std::string& keys, const std::string& expect)
{
    send(s, keys);
    Change ignored;
    std::string out = settle(s, ignored);
    for (int i = 0; i < 10 && !expect.empty() && out.find(expect) == std::string::npos; ++i)
        out += settle(s, ignored);
    if (!expect.empty() && out.find(expect) == std::string::npos) {
        std::fprintf(stderr, "after %s expected \"%s\" on the terminal; it did not come\n",
                     keys == "\r" ? "Enter" : "a key", expect.c_str());
        show_bytes("what came instead", out);
        return false;
    }
    return true;
}

struct Row {
    std::string key;
    size_t bytes;
    Change change;
};

Row measured(Session& s, const std::string& name, const std::string& keys)
{
    send(s, keys);
    Row row{name, 0, {}};
    row.change.shows = 0;
    std::string out = settle(s, row.change);
    if (std::getenv("KELVO_BENCH_SHOW_BYTES") != nullptr)
        show_bytes(name, out);
    row.bytes = out.size();
    return row;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* term = argc > 1 ? argv[1] : "xterm-256color";
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kelvo_bench_terminal_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(KELVO_TEMPLATES_DIR))
        if (e.is_regular_file())
            fs::copy_file(e.path(), dir / e.path().filename());
    {
        std::vector<uint8_t> patch = kelvo_test::example_patch("Brass", 1, 64);
        std::ofstream(dir / "EXAMPLE.SYN", std::ios::binary)
            .write(reinterpret_cast<const char*>(patch.data()), static_cast<long>(patch.size()));
    }

    Session s;
    s.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (s.master < 0 || grantpt(s.master) != 0 || unlockpt(s.master) != 0) {
        std::perror("pseudo-terminal");
        return 1;
    }
    std::string slave = ptsname(s.master);
    int slave_fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(slave_fd, TIOCSWINSZ, &size);
    int report[2];
    if (pipe(report) != 0)
        return 1;
    s.child = fork();
    if (s.child == 0) {
        close(s.master);
        close(report[0]);
        close(slave_fd);
        run_editor(slave, report[1], dir.string(), term);
    }
    // The parent keeps the slave open too, so the master reads no hang-up before the child
    // has opened it.
    close(report[1]);
    s.reports = report[0];

    std::vector<Row> rows;
    bool ok = [&] {
        Change ignored;
        if (settle(s, ignored, 500).find("Generic File Editor") == std::string::npos)
            return false;
        if (!step(s, "\033[18~", "Template name") || !step(s, "example\r", "Press any key") ||
            !step(s, "\r", "EXAMPLE.TEM") || !step(s, "\033[20~", "Patch name") ||
            !step(s, "example\r", "EXAMPLE.SYN"))
            return false;
        // A first receive brings voice 3; the second brings the same patch again.
        if (!step(s, "\033[20;3~", "Voice number") || !step(s, "3\r", "VOICE 003") ||
            !step(s, "\033[20;3~", "Voice number"))
            return false;
        rows.push_back(measured(s, "receive of the same patch", "\r"));
        rows.push_back(measured(s, "Tab", "\t"));
        rows.push_back(measured(s, "F4 (list opens)", "\033OS"));
        rows.push_back(measured(s, "Esc (list closes)", "\033"));
        if (!step(s, "\t", ""))
            return false;
        rows.push_back(measured(s, "typed digit", "5"));
        rows.push_back(measured(s, "Enter", "\r"));
        rows.push_back(measured(s, "Esc (menu bar opens)", "\033"));
        rows.push_back(measured(s, "Esc (menu bar closes)", "\033"));
        // The changed patch is discarded on the way out.
        return step(s, "\033OR", "has changed") && step(s, "D", "Do you want to end") &&
               step(s, "E", "");
    }();

    kill(s.child, SIGTERM);
    waitpid(s.child, nullptr, 0);
    close(slave_fd);
    fs::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "the editor did not get through the keys; no figures\n");
        return 1;
    }

    std::printf(
        "TERM=%s; budget = 2 x changed cells + cursor moves (each as its absolute "
        "position sequence)\n\n",
        term);
    std::printf("%-28s %6s %7s %7s %7s %7s %7s\n", "key", "shows", "bytes", "cells", "moves",
                "budget", "ratio");
    bool met = true;
    for (const Row& r : rows) {
        long budget = 2 * r.change.cells + r.change.move_bytes;
        double ratio = budget > 0 ? static_cast<double>(r.bytes) / static_cast<double>(budget)
                                  : (r.bytes == 0 ? 0.0 : 99.0);
        met = met && ratio <= 1.0;
        std::printf("%-28s %6ld %7zu %7ld %7ld %7ld %7.2f\n", r.key.c_str(), r.change.shows,
                    r.bytes, r.change.cells, r.change.moves, budget, ratio);
    }
    std::printf("\ngoal (every ratio <= 1): %s\n", met ? "met" : "not met");
    return 0;
}
