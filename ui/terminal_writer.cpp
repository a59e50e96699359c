/*
 * Sends each string whole to standard output, then to a second descriptor if one is set.
 */
#include "ui/terminal_writer.h"

#include <unistd.h>

#include <cerrno>

#include "ui/terminal.h"

namespace ui {

namespace {

// Negative means no copy is made.
int copy_fd = -1;

void write_all(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted before any byte was taken, so the same range is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // a terminal gone: its input side ends the program
        // A write may be partial: 60 of 100 bytes taken leaves 40 for the next pass.
        done += static_cast<size_t>(n);
    }
}

}  // namespace

void copy_terminal_output_to(int fd) { copy_fd = fd; }

void write_to_terminal(const std::string& bytes)
{
    write_all(STDOUT_FILENO, bytes);
    if (copy_fd >= 0)
        write_all(copy_fd, bytes);
}

}  // namespace ui
