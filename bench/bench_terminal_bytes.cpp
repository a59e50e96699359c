// What the terminal backend writes for each key, against what plain ncurses writes to make the
// same change. The editor runs in a child process on a pseudo-terminal (xterm-256color, UTF-8),
// with the card and the virtual instrument behind it as the program has them; the parent types
// the keys as a terminal would send them and counts every byte that comes back. A wrapper
// around the real backend sends the parent each screen it is asked to show, and the parent has
// a second child, ncurses on a pseudo-terminal of its own and the same TERM, paint the same
// screens in the same order (see bench_curses_painter.h), counting what its update writes for
// each. A line-drawing glyph is three bytes whoever writes it, so this is the fair measure of
// the way of writing: the goal is the program's bytes at most 1.0 times ncurses' for every
// measured key. The number of shows that wrote anything is given too: one a key, where the
// program waited.
//
//   bench_terminal_bytes [TERM]   (default xterm-256color)
//
// With KELVO_BENCH_SHOW_BYTES set, each measured key's bytes, the program's and ncurses', are
// shown on standard error.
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

#include "bench/bench_curses_painter.h"
#include "card/mpu401.h"
#include "instrument/far_end.h"
#include "platform/pc.h"
#include "shell/kelvo.h"
#include "tests/support/example_patch.h"
#include "tests/support/terminal_child.h"
#include "ui/backend.h"
#include "ui/kit.h"
#include "ui/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

// One show as the child reports it: the cells that changed and the screen itself. One write
// of it is within the size a pipe writes whole.
struct Record {
    long cells = 0;
    ui::Screen screen{};
};
static_assert(sizeof(Record) <= PIPE_BUF);

// The real backend, each show reported with the cells it changed.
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
        report(screen);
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
    void report(const ui::Screen& screen) const
    {
        Record r;
        r.screen = screen;
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col) {
                const ui::Cell& a = screen.cells[row][col];
                const ui::Cell& b = seen_.cells[row][col];
                r.cells += !have_seen_ || a.ch != b.ch || a.attr != b.attr;
            }
        bool cursor_changed = !have_seen_ || screen.cursor_visible != seen_.cursor_visible ||
                              (screen.cursor_visible && (screen.cursor_row != seen_.cursor_row ||
                                                         screen.cursor_col != seen_.cursor_col));
        if (r.cells == 0 && !cursor_changed)
            return;
        ssize_t ignored = write(report_fd_, &r, sizeof r);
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
    kelvo_test::become_terminal_child(slave, term);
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
    std::vector<Record> shown;  // every show reported, in order
};

// ncurses on its own terminal, painting what the editor showed.
struct Reference {
    int master = -1;
    int screens = -1;  // to the painter
    pid_t child = -1;
    size_t painted = 0;  // of Session::shown
};

bool open_terminal(int& master, std::string& slave)
{
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return false;
    slave = ptsname(master);
    return true;
}

// Keeps the slave side open in the parent, so that the master reads no hang-up before the
// child has opened it, and gives it the editor's size.
int hold_slave(const std::string& slave)
{
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(fd, TIOCSWINSZ, &size);
    return fd;
}

// Reads both sides until `quiet_ms` pass with nothing from either (at most `limit_ms`).
// Returns the bytes the terminal got; the shows reported go to `s.shown`. The quiet time is
// well above the silence of a receive while the instrument answers, so that a key's output is
// never cut in two.
std::string settle(Session& s, int quiet_ms = 700, int limit_ms = 10'000)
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
    while (s.reports_pending.size() >= sizeof(Record)) {
        Record r;
        std::memcpy(&r, s.reports_pending.data(), sizeof r);
        s.shown.push_back(r);
        s.reports_pending.erase(0, sizeof r);
    }
    return out;
}

// ncurses paints every show not painted yet; what its terminal got for them, the end marks
// left out. Empty with `ok` false when it does not answer.
std::string paint_reference(const Session& s, Reference& ref, bool& ok)
{
    std::string bytes;
    for (; ref.painted < s.shown.size(); ++ref.painted) {
        const ui::Screen& screen = s.shown[ref.painted].screen;
        if (write(ref.screens, &screen, sizeof screen) != static_cast<ssize_t>(sizeof screen)) {
            ok = false;
            return bytes;
        }
        std::string got;
        auto until = Clock::now() + std::chrono::seconds(10);
        while (got.find(bench::curses_done) == std::string::npos) {
            if (Clock::now() > until) {
                ok = false;
                return bytes;
            }
            pollfd p{ref.master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char buf[8192];
            ssize_t n = read(ref.master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, static_cast<size_t>(n));
        }
        bytes += got.substr(0, got.find(bench::curses_done));
    }
    return bytes;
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

// A key that only leads to the keys measured: sent, its output awaited, and its screens
// painted by the reference too, uncounted.
bool step(Session& s, Reference& ref, const std::string& keys, const std::string& expect)
{
    send(s, keys);
    std::string out = settle(s);
    for (int i = 0; i < 10 && !expect.empty() && out.find(expect) == std::string::npos; ++i)
        out += settle(s);
    if (!expect.empty() && out.find(expect) == std::string::npos) {
        std::fprintf(stderr, "after %s expected \"%s\" on the terminal; it did not come\n",
                     keys == "\r" ? "Enter" : "a key", expect.c_str());
        show_bytes("what came instead", out);
        return false;
    }
    bool ok = true;
    paint_reference(s, ref, ok);
    if (!ok)
        std::fprintf(stderr, "the ncurses reference did not paint\n");
    return ok;
}

struct Row {
    std::string key;
    size_t bytes = 0;
    size_t curses_bytes = 0;
    long cells = 0;
    long shows = 0;
};

bool measured(Session& s, Reference& ref, std::vector<Row>& rows, const std::string& name,
              const std::string& keys)
{
    send(s, keys);
    size_t before = s.shown.size();
    Row row{name};
    std::string out = settle(s);
    for (size_t i = before; i < s.shown.size(); ++i) {
        row.cells += s.shown[i].cells;
        ++row.shows;
    }
    bool ok = true;
    std::string curses = paint_reference(s, ref, ok);
    if (std::getenv("KELVO_BENCH_SHOW_BYTES") != nullptr) {
        show_bytes(name, out);
        show_bytes(name + " (ncurses)", curses);
    }
    row.bytes = out.size();
    row.curses_bytes = curses.size();
    rows.push_back(row);
    if (!ok)
        std::fprintf(stderr, "the ncurses reference did not paint\n");
    return ok;
}

void end_child(pid_t child)
{
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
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
    Reference ref;
    std::string slave, ref_slave;
    if (!open_terminal(s.master, slave) || !open_terminal(ref.master, ref_slave)) {
        std::perror("pseudo-terminal");
        return 1;
    }
    int slave_fd = hold_slave(slave);
    int ref_slave_fd = hold_slave(ref_slave);
    int report[2], screens[2];
    if (pipe(report) != 0 || pipe(screens) != 0)
        return 1;
    s.child = fork();
    if (s.child == 0) {
        close(s.master);
        close(ref.master);
        close(report[0]);
        close(screens[0]);
        close(screens[1]);
        close(slave_fd);
        close(ref_slave_fd);
        run_editor(slave, report[1], dir.string(), term);
    }
    close(report[1]);
    s.reports = report[0];
    ref.child = fork();
    if (ref.child == 0) {
        close(s.master);
        close(ref.master);
        close(report[0]);
        close(screens[1]);
        close(slave_fd);
        close(ref_slave_fd);
        bench::run_curses_painter(ref_slave, screens[0], term);
    }
    close(screens[0]);
    ref.screens = screens[1];
    signal(SIGPIPE, SIG_IGN);

    std::vector<Row> rows;
    bool ok = [&] {
        if (settle(s, 500).find("Generic File Editor") == std::string::npos)
            return false;
        bool painted = true;
        paint_reference(s, ref, painted);
        if (!painted)
            return false;
        if (!step(s, ref, "\033[18~", "Template name") ||
            !step(s, ref, "example\r", "Press any key") || !step(s, ref, "\r", "EXAMPLE.TEM") ||
            !step(s, ref, "\033[20~", "Patch name") || !step(s, ref, "example\r", "EXAMPLE.SYN"))
            return false;
        // A first receive brings voice 3; the second brings the same patch again.
        if (!step(s, ref, "\033[20;3~", "Voice number") || !step(s, ref, "3\r", "VOICE 003") ||
            !step(s, ref, "\033[20;3~", "Voice number"))
            return false;
        bool all = measured(s, ref, rows, "receive of the same patch", "\r") &&
                   measured(s, ref, rows, "Tab", "\t") &&
                   measured(s, ref, rows, "F4 (list opens)", "\033OS") &&
                   measured(s, ref, rows, "Esc (list closes)", "\033") && step(s, ref, "\t", "") &&
                   measured(s, ref, rows, "typed digit", "5") &&
                   measured(s, ref, rows, "Enter", "\r") &&
                   measured(s, ref, rows, "Esc (menu bar opens)", "\033") &&
                   measured(s, ref, rows, "Esc (menu bar closes)", "\033");
        // The changed patch is discarded on the way out.
        return all && step(s, ref, "\033OR", "has changed") &&
               step(s, ref, "D", "Do you want to end") && step(s, ref, "E", "");
    }();

    end_child(s.child);
    close(ref.screens);
    end_child(ref.child);
    close(slave_fd);
    close(ref_slave_fd);
    fs::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "the editor did not get through the keys; no figures\n");
        return 1;
    }

    std::printf("TERM=%s; each key's bytes against plain ncurses making the same change\n\n", term);
    std::printf("%-28s %6s %7s %7s %8s %7s\n", "key", "shows", "cells", "bytes", "ncurses",
                "ratio");
    bool met = true;
    for (const Row& r : rows) {
        double ratio = r.curses_bytes > 0
                           ? static_cast<double>(r.bytes) / static_cast<double>(r.curses_bytes)
                           : (r.bytes == 0 ? 0.0 : 99.0);
        met = met && ratio <= 1.0;
        std::printf("%-28s %6ld %7ld %7zu %8zu %7.2f\n", r.key.c_str(), r.shows, r.cells, r.bytes,
                    r.curses_bytes, ratio);
    }
    std::printf("\ngoal (the program's bytes at most 1.0 x ncurses' on every key): %s\n",
                met ? "met" : "not met");
    return 0;
}
