// Running the real program with a subcommand, as a script would: its words, the environment
// it gets and its working folder in, its standard output, standard error and exit status
// out. Standard error (or output) may be a pseudo-terminal instead of a pipe, for what the
// program does only on a terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cli_test {

struct Options {
    std::filesystem::path dir;                             // working folder; empty: as is
    std::vector<std::pair<std::string, std::string>> env;  // set for the run
    bool stdout_tty = false;
    bool stderr_tty = false;
    std::string stdout_file;  // standard output to this file instead (/dev/full, say)
    std::string stdin_file;   // standard input from this file instead of /dev/null
};

struct Result {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// One end of the program's output: a pipe, or the master side of a pseudo-terminal whose
// slave side the program writes to.
struct Sink {
    int read_fd = -1;
    int write_fd = -1;

    bool open(bool tty)
    {
        if (!tty) {
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0)
                return false;
            read_fd = fds[0];
            write_fd = fds[1];
            return true;
        }
        read_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (read_fd < 0 || grantpt(read_fd) != 0 || unlockpt(read_fd) != 0)
            return false;
        write_fd = ::open(ptsname(read_fd), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return write_fd >= 0;
    }
    void close_all()
    {
        if (read_fd >= 0)
            close(read_fd);
        if (write_fd >= 0)
            close(write_fd);
        read_fd = write_fd = -1;
    }
};

// A run that has started; finish() waits for it.
class Run {
public:
    Run(const std::vector<std::string>& args, const Options& o)
    {
        if (!out_.open(o.stdout_tty) || !err_.open(o.stderr_tty))
            return;
        pid_ = fork();
        if (pid_ != 0)
            return;
        if (!o.dir.empty() && chdir(o.dir.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : o.env)
            setenv(name.c_str(), value.c_str(), 1);
        int in = ::open(o.stdin_file.empty() ? "/dev/null" : o.stdin_file.c_str(), O_RDONLY);
        dup2(in, 0);
        if (!o.stdout_file.empty()) {
            int out = ::open(o.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
        } else {
            dup2(out_.write_fd, 1);
        }
        dup2(err_.write_fd, 2);
        signal(SIGINT, SIG_DFL);
        std::vector<char*> argv;
        std::string program = KELVO_BINARY;
        argv.push_back(program.data());
        std::vector<std::string> words = args;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    ~Run()
    {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        out_.close_all();
        err_.close_all();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    bool started() const { return pid_ > 0; }
    void interrupt() const { kill(pid_, SIGINT); }

    // Waits for the program to end (a minute at most; a program that takes longer is ended)
    // and collects what it wrote.
    Result finish()
    {
        Result r;
        if (pid_ <= 0)
            return r;
        close(out_.write_fd);
        close(err_.write_fd);
        out_.write_fd = err_.write_fd = -1;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        for (;;) {
            collect(out_.read_fd, r.out);
            collect(err_.read_fd, r.err);
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        finished_ = true;
        collect(out_.read_fd, r.out);
        collect(err_.read_fd, r.err);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return r;
    }

private:
    // What waits on `fd`, without blocking.
    static void collect(int fd, std::string& into)
    {
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0)
                return;
            char buf[4096];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0)
                return;
            into.append(buf, static_cast<size_t>(n));
        }
    }

    Sink out_;
    Sink err_;
    pid_t pid_ = -1;
    bool finished_ = false;
};

inline Result kelvo(const std::vector<std::string>& args, const Options& o = {})
{
    Run run(args, o);
    return run.finish();
}

}  // namespace cli_test
