// The real program in a real terminal: tmux runs it in an 80 x 25 pane, keys go in as a user
// types them, and the pane's text is read back. Each check waits (a bounded number of short
// polls) for the text to appear, since the program runs at its own pace.
#pragma once

#include <unistd.h>

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace kelvo_e2e {

inline std::string sh_quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

inline std::string output_of(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

using kelvo_test::file_bytes;

// A working directory of the test's own, holding copies of the shipped templates, so that
// patch files written by one test never meet another test running at the same time.
class WorkDir : public kelvo_test::TempDir {
public:
    WorkDir() : TempDir("kelvo_e2e")
    {
        for (const std::string& name : kelvo_test::shipped_template_names())
            std::filesystem::copy_file(kelvo_test::shipped_template(name), file(name));
    }
};

// One tmux server of its own per test, so tests never meet each other or the user's tmux.
class Terminal {
public:
    Terminal()
    {
        static int count = 0;
        socket_ = "kelvo_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++count);
        config_ = std::filesystem::temp_directory_path() / (socket_ + ".conf");
        std::ofstream conf(config_);
        // No status line, so the pane is the whole 80 x 25. tmux's own mouse handling stays
        // off, so that mouse reports reach the program as bytes.
        conf << "set -g status off\nset -g mouse off\nset -sg escape-time 0\n";
    }
    ~Terminal()
    {
        tmux("kill-server");
        std::filesystem::remove(config_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Runs the program in `dir` with `midi` at the far end of the card's cable; the virtual
    // instrument reads its templates from `dir` too. After the program the pane's shell tells
    // its exit status and the terminal's line modes, and stays, so that the test can read
    // how the program left the terminal.
    bool start(const std::string& dir = KELVO_TEMPLATES_DIR, const std::string& midi = "virtual")
    {
        return run(program_line(dir, midi) +
                   "; echo \"exit status $?\"; printf 'modes: '; "
                   "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e echo -e -echo | "
                   "tr '\\n' ' '; echo; sleep 60");
    }

    // The shell command line that starts the program in `dir`, its instrument reading the
    // templates there, with the command interpreter given by `interpreter` (environment
    // settings, COMSPEC or SHELL).
    static std::string program_line(const std::string& dir, const std::string& midi = "virtual",
                                    const std::string& interpreter = "COMSPEC=/bin/sh")
    {
        return "cd " + sh_quote(dir) + " && env KELVO_AUDIO=none KELVO_MIDI=" + sh_quote(midi) +
               " KELVO_INSTRUMENT_DIR=" + sh_quote(dir) + " LANG=C.UTF-8 " + interpreter +
               " PS1='dos> ' " + sh_quote(KELVO_BINARY);
    }

    // Runs a shell command line in the 80 x 25 pane.
    bool run(const std::string& line) const
    {
        return tmux("new-session -d -x 80 -y 25 " + sh_quote(line)) == 0;
    }

    int tmux(const std::string& args) const
    {
        std::string line = "tmux -L " + socket_ + " -f " + sh_quote(config_.string()) + " " + args +
                           " >/dev/null 2>&1";
        return std::system(line.c_str());
    }

    void keys(const std::string& names) const { tmux("send-keys -t 0 " + names); }
    void type(const std::string& text) const { tmux("send-keys -t 0 -l " + sh_quote(text)); }

    // A left-button click on a 0-based screen cell, pressed and released. The terminal
    // description inside tmux names X10 mouse reports (ESC [ M, then button, column and row,
    // each plus 32, 1-based), so those are what ncurses asks for and decodes.
    void click(int row, int col) const
    {
        auto report = [&](int button) {
            return std::string("\x1b[M") + static_cast<char>(32 + button) +
                   static_cast<char>(33 + col) + static_cast<char>(33 + row);
        };
        type(report(0) + report(3));
    }

    std::string screen() const
    {
        return output_of("tmux -L " + socket_ + " capture-pane -p -t 0 2>/dev/null");
    }
    // The pane with its colours and attributes, and where the cursor stands.
    std::string screen_exactly() const
    {
        return output_of("tmux -L " + socket_ + " capture-pane -p -e -N -t 0 2>/dev/null") +
               "cursor " + format("#{cursor_x},#{cursor_y} #{cursor_flag}");
    }
    std::string format(const std::string& f) const
    {
        std::string out = output_of("tmux -L " + socket_ + " display-message -p -t 0 " +
                                    sh_quote(f) + " 2>/dev/null");
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    // Row `row` (0-based) of the pane, one glyph (UTF-8 encoded) a column, blank-filled to
    // 80 columns: the frames and the CP437 glyphs take more than a byte but one column.
    std::vector<std::string> cells(int row) const
    {
        std::string s = screen();
        size_t from = 0;
        for (int r = 0; r < row && from != std::string::npos; ++r) {
            from = s.find('\n', from);
            if (from != std::string::npos)
                ++from;
        }
        std::vector<std::string> out;
        if (from != std::string::npos && from <= s.size()) {
            std::string l = s.substr(from, s.find('\n', from) - from);
            for (size_t i = 0; i < l.size();) {
                size_t len = 1;
                while (i + len < l.size() &&
                       (static_cast<unsigned char>(l[i + len]) & 0xC0) == 0x80)
                    ++len;
                out.push_back(l.substr(i, len));
                i += len;
            }
        }
        if (out.size() < 80)
            out.resize(80, " ");
        return out;
    }
    // `n` columns of row `row` from column `col` (0-based).
    std::string text_at(int row, int col, int n) const
    {
        std::vector<std::string> c = cells(row);
        std::string out;
        for (int i = col; i < col + n && i < static_cast<int>(c.size()); ++i)
            out += c[static_cast<size_t>(i)];
        return out;
    }

    // Polls until `pred` holds; at most about ten seconds.
    template <typename Pred>
    bool wait_for(Pred pred) const
    {
        for (int i = 0; i < 200; ++i) {
            if (pred())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool shows(const std::string& text) const
    {
        return wait_for([&] { return screen().find(text) != std::string::npos; });
    }
    bool stops_showing(const std::string& text) const
    {
        return wait_for([&] { return screen().find(text) == std::string::npos; });
    }
    bool shows_at(int row, int col, const std::string& text) const
    {
        int columns = 0;
        for (char c : text)
            columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return wait_for([&] { return text_at(row, col, columns) == text; });
    }
    bool ended() const { return shows("exit status "); }

private:
    std::string socket_;
    std::filesystem::path config_;
};

}  // namespace kelvo_e2e
