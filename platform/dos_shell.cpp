#include "platform/dos_shell.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

// The child tells the parent why execv failed through a pipe that closes itself on a
// successful exec, so the parent reads either an error number or end of file.
void report_and_exit(int fd, int error)
{
    ssize_t ignored = write(fd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

int wait_for(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

}  // namespace

int dos_run_interpreter(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return ENOENT;

    int report[2];
    if (pipe2(report, O_CLOEXEC) < 0)
        return errno;

    // The terminal sends Ctrl-C to the whole foreground group; the interpreter handles it,
    // the editor waiting behind it must not die of it.
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);

    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        // The editor ignores SIGXFSZ to report a save past the file size limit; an ignored
        // signal stays ignored across exec, and the interpreter is to have its own.
        struct sigaction fall_back {};
        fall_back.sa_handler = SIG_DFL;
        sigemptyset(&fall_back.sa_mask);
        sigaction(SIGXFSZ, &fall_back, nullptr);
        char* const argv[] = {const_cast<char*>(path), nullptr};
        execv(path, argv);
        report_and_exit(report[1], errno);
    }

    int error = 0;
    if (child < 0) {
        error = errno;
    } else {
        close(report[1]);
        report[1] = -1;
        int child_error = 0;
        ssize_t got;
        do {
            got = read(report[0], &child_error, sizeof child_error);
        } while (got < 0 && errno == EINTR);
        int wait_error = wait_for(child);
        if (got == static_cast<ssize_t>(sizeof child_error))
            error = child_error;
        else
            error = wait_error;
    }

    close(report[0]);
    if (report[1] >= 0)
        close(report[1]);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    return error;
}
