// A child process started in a pseudo-terminal, as a program started in a terminal finds
// itself: its own session with the slave side as the controlling terminal, standard input and
// output on it, standard error thrown away, TERM and a UTF-8 locale set.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace kelvo_test {

// Exits with 120 when the slave side cannot be opened.
inline void become_terminal_child(const std::string& slave, const char* term)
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
}

}  // namespace kelvo_test
