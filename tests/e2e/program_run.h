// Running a program other than the editor (a script of the sources, an installed copy of the
// editor) as a user's shell would: its words, the settings it gets and its working folder in;
// its exit status, standard output and standard error out. Standard output may be a
// pseudo-terminal, for what a program does only on a terminal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelvo_e2e {

struct ProgramRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

struct ProgramOptions {
    std::filesystem::path dir;                             // working folder; empty: as is
    std::vector<std::pair<std::string, std::string>> env;  // set for the run
    std::vector<std::string> unset;                        // removed for the run
    bool stdout_tty = false;
};

namespace program_detail {

inline void drain(int fd, std::string& into)
{
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0)
            return;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return;
        into.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace program_detail

// Runs `argv` (its first word the program's path) to its end, five minutes at most.
inline ProgramRun run_program(const std::vector<std::string>& argv, const ProgramOptions& o = {})
{
    ProgramRun r;
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (o.stdout_tty) {
        out[0] = posix_openpt(O_RDWR | O_NOCTTY);
        if (out[0] < 0 || grantpt(out[0]) != 0 || unlockpt(out[0]) != 0)
            return r;
        out[1] = open(ptsname(out[0]), O_RDWR | O_NOCTTY);
        if (out[1] < 0)
            return r;
    } else if (pipe(out) != 0) {
        return r;
    }
    if (pipe(err) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        if (!o.dir.empty() && chdir(o.dir.c_str()) != 0)
            _exit(126);
        for (const auto& [name, value] : o.env)
            setenv(name.c_str(), value.c_str(), 1);
        for (const std::string& name : o.unset)
            unsetenv(name.c_str());
        int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::vector<std::string> words = argv;
        std::vector<char*> args;
        for (std::string& w : words)
            args.push_back(w.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    int status = 0;
    for (int waited_ms = 0;; waited_ms += 5) {
        program_detail::drain(out[0], r.out);
        program_detail::drain(err[0], r.err);
        if (pid < 0 || waitpid(pid, &status, WNOHANG) == pid)
            break;
        if (waited_ms > 300000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(5000);
    }
    program_detail::drain(out[0], r.out);
    program_detail::drain(err[0], r.err);
    close(out[0]);
    close(err[0]);
    if (pid > 0)
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

}  // namespace kelvo_e2e
