#include "instrument/raw_port.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iterator>

namespace instrument {

namespace {

// A FIFO whose reader has gone raises SIGPIPE on a write, which would end the program; the
// signal is held back for the write and taken off again if the write raised it. Terminals and
// other character devices raise no such signal, and are written plainly.
ssize_t write_without_sigpipe(int fd, const uint8_t* data, size_t n)
{
    sigset_t pipe_only;
    sigset_t before;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
    ssize_t written = write(fd, data, n);
    int saved_errno = errno;
    if (written < 0 && saved_errno == EPIPE) {
        timespec zero{0, 0};
        sigtimedwait(&pipe_only, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
    return written;
}

// What a file of this kind cannot be as a MIDI port; null when it may be one.
const char* not_a_port(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return "it is a regular file, not a MIDI port";
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    return nullptr;
}

std::string cannot_open(const std::string& path, const char* reason)
{
    return "Cannot open the MIDI port " + path + ": " + reason +
           "; the card has nothing on its cable.";
}

}  // namespace

// A regular file would only be appended to and never answer, so it is refused, as a folder is.
// A FIFO carries bytes one way, and a port that both wrote and read one would read back what
// it sent: it is written when someone reads it, and read otherwise. Every other port (a
// terminal, a device node) has a side for each direction.
std::unique_ptr<RawPort> RawPort::open(const std::string& path, std::string& error)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = cannot_open(path, std::strerror(errno));
        return nullptr;
    }
    if (const char* reason = not_a_port(st)) {
        error = cannot_open(path, reason);
        return nullptr;
    }
    const bool fifo = S_ISFIFO(st.st_mode);
    const int port_modes[] = {O_RDWR, O_WRONLY, O_RDONLY};
    const int fifo_modes[] = {O_WRONLY, O_RDONLY};
    const int* modes = fifo ? fifo_modes : port_modes;
    const size_t mode_count = fifo ? std::size(fifo_modes) : std::size(port_modes);
    int fd = -1;
    int mode = O_RDWR;
    int first_errno = 0;
    for (size_t i = 0; i < mode_count; ++i) {
        fd = ::open(path.c_str(), modes[i] | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            mode = modes[i];
            break;
        }
        if (first_errno == 0 && !(fifo && errno == ENXIO))
            first_errno = errno;
        if (errno != EACCES && errno != EROFS && errno != ENXIO && errno != EISDIR)
            break;
    }
    if (fd < 0) {
        error = cannot_open(path, std::strerror(first_errno != 0 ? first_errno : errno));
        return nullptr;
    }
    // The file opened may not be the one looked at, if it was replaced in between.
    const char* reason = fstat(fd, &st) == 0 ? not_a_port(st) : std::strerror(errno);
    if (reason != nullptr) {
        ::close(fd);
        error = cannot_open(path, reason);
        return nullptr;
    }
    std::unique_ptr<RawPort> port(new RawPort(fd, mode != O_WRONLY, mode != O_RDONLY));
    port->pipe_ = !S_ISCHR(st.st_mode);
    // A terminal would otherwise echo, translate line ends and hold bytes back for lines.
    if (isatty(fd) && tcgetattr(fd, &port->saved_terminal_) == 0) {
        termios raw = port->saved_terminal_;
        cfmakeraw(&raw);
        port->terminal_ = tcsetattr(fd, TCSANOW, &raw) == 0;
    }
    return port;
}

RawPort::RawPort(int fd, bool readable, bool writable)
    : fd_(fd), readable_(readable), writable_(writable)
{
}

RawPort::~RawPort()
{
    flush();
    if (terminal_)
        tcsetattr(fd_, TCSANOW, &saved_terminal_);
    ::close(fd_);
}

// What the port does not take now waits for the next delivery point; a port that has gone
// for good drops it.
void RawPort::flush()
{
    while (writable_ && !out_.empty()) {
        uint8_t chunk[512];
        size_t n = 0;
        for (auto it = out_.begin(); it != out_.end() && n < sizeof chunk; ++it)
            chunk[n++] = *it;
        ssize_t written = pipe_ ? write_without_sigpipe(fd_, chunk, n) : write(fd_, chunk, n);
        if (written > 0) {
            out_.erase(out_.begin(), out_.begin() + written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        dropped_ += out_.size();
        out_.clear();
        return;
    }
}

// The bytes the card delivers in one advance are written together when it has done (flush),
// one write instead of one for each byte.
void RawPort::deliver(uint8_t byte, uint64_t /*t_us*/)
{
    if (!writable_)
        return;
    if (out_.size() >= buffer_limit) {
        ++dropped_;
        return;
    }
    out_.push_back(byte);
}

// The end of a file, or a terminal whose other side has closed, has nothing more to read and
// would wake every wait at once, so the port stops reading it.
void RawPort::read_input(uint64_t t_us)
{
    if (!readable_ || input_ended_)
        return;
    while (in_.size() < buffer_limit) {
        uint8_t chunk[512];
        ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got > 0) {
            if (in_.empty())
                in_since_us_ = t_us;
            in_.insert(in_.end(), chunk, chunk + got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        input_ended_ = true;
        return;
    }
}

bool RawPort::take(uint64_t t_us, uint8_t& byte)
{
    if (in_.empty())
        read_input(t_us);
    if (in_.empty())
        return false;
    byte = in_.front();
    in_.pop_front();
    return true;
}

uint64_t RawPort::next_byte_us() const { return in_.empty() ? UINT64_MAX : in_since_us_; }

// The port reads its descriptor only once the card has taken every byte read before, so
// until then the descriptor is no reason to wake: a far end that keeps sending would
// otherwise make every wait return at once.
int RawPort::wait_fd() const { return readable_ && !input_ended_ && in_.empty() ? fd_ : -1; }

}  // namespace instrument
