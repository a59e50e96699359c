// A save that writes into the file itself, for a file a rename would take from the user (see
// save_way.h). Every new byte is in memory before the first old one is overwritten, and the
// room they need is taken first, so a full disk fails the save with the file as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos_save.h"
#include "platform/save_internal.h"

namespace {

bool write_all(int fd, const char* bytes, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Room for `size` bytes. A file system that cannot reserve it says so with EOPNOTSUPP (or
// EINVAL), and the write then finds out by itself.
bool reserve(int fd, size_t size)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    if (size == 0 || static_cast<off_t>(size) <= st.st_size)
        return true;
    int err = posix_fallocate(fd, 0, static_cast<off_t>(size));
    return err == 0 || err == EOPNOTSUPP || err == EINVAL;
}

void release(dos_save_file& file)
{
    if (file.stream != nullptr) {
        std::fclose(file.stream);
        file.stream = nullptr;
    }
    std::free(file.bytes);
    file.bytes = nullptr;
    file.size = 0;
    if (file.in_place >= 0) {
        close(file.in_place);
        file.in_place = -1;
    }
}

}  // namespace

bool open_in_place(dos_save_file& file, const std::string& path, const struct stat& seen)
{
    // Not blocking, so that a pipe put in the file's place since it was looked at cannot hold
    // the save; it is then refused as no longer the same file.
    int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != seen.st_dev ||
        st.st_ino != seen.st_ino) {
        close(fd);
        return false;
    }
    file.in_place = fd;
    file.stream = open_memstream(&file.bytes, &file.size);
    if (file.stream == nullptr) {
        release(file);
        return false;
    }
    file.target = path;
    return true;
}

bool commit_in_place(dos_save_file& file)
{
    bool ok = std::fflush(file.stream) == 0 && std::ferror(file.stream) == 0;
    // Closing the stream leaves its bytes in `bytes`, `size` long.
    ok = std::fclose(file.stream) == 0 && ok;
    file.stream = nullptr;
    ok = ok && reserve(file.in_place, file.size) && write_all(file.in_place, file.bytes, file.size);
    ok = ok && ftruncate(file.in_place, static_cast<off_t>(file.size)) == 0;
    ok = ok && fsync(file.in_place) == 0;
    release(file);
    return ok;
}

void abort_in_place(dos_save_file& file) { release(file); }
