// The temporary files of saves that never finished. A save that is killed between creating its
// named temporary file and renaming it leaves the file behind; the next save in that folder
// removes it. It must never remove the file of a save still running, in this program or in
// another one saving into the same folder: a save holds a lock on its temporary file from just
// after creating it until it is renamed, and a lock goes with the process that held it. So a
// temporary file is stale when nobody holds its lock and it has not been written for a minute;
// the minute covers the moment between creating and locking, and file systems whose locks do
// not reach other machines. Only regular files of the user's own are taken.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/save_internal.h"

namespace {

constexpr char prefix[] = ".kelvo-save-";
constexpr size_t random_letters = 6;  // as mkstemp's XXXXXX
constexpr time_t stale_after_s = 60;
constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool is_letter_or_digit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Unlinks `name` in the folder `dir_fd` when it is a stale temporary file.
void remove_if_stale(int dir_fd, const char* name, time_t now)
{
    // Looked at before it is opened, so that no device or pipe is ever opened here.
    struct stat seen {};
    if (fstatat(dir_fd, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
        seen.st_uid != geteuid() || now - seen.st_mtime < stale_after_s)
        return;
    int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened {};
    bool same =
        fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino;
    // The lock is held while the name goes, so no save can take the file meanwhile.
    if (same && flock(fd, LOCK_EX | LOCK_NB) == 0)
        unlinkat(dir_fd, name, 0);
    close(fd);
}

}  // namespace

// The name only has to be new in its folder: the caller creates it exclusively and takes
// another on a clash, so the letters need not be unpredictable, only varied.
std::string new_temp_name()
{
    static uint64_t count = 0;
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    uint64_t x = static_cast<uint64_t>(t.tv_nsec) ^ (static_cast<uint64_t>(t.tv_sec) << 30) ^
                 (static_cast<uint64_t>(getpid()) << 16) ^ (++count * 0x9E3779B97F4A7C15ULL);
    // splitmix64's finaliser, so that names made close together differ in every letter.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    std::string name = prefix;
    for (size_t i = 0; i < random_letters; i++) {
        name += letters[x % (sizeof letters - 1)];
        x /= sizeof letters - 1;
    }
    return name;
}

namespace {
std::string (*temp_names)() = nullptr;
}  // namespace

void use_temp_names(std::string (*next)()) { temp_names = next; }

std::string next_temp_name() { return temp_names != nullptr ? temp_names() : new_temp_name(); }

bool is_temp_name(const char* name)
{
    if (std::strncmp(name, prefix, sizeof prefix - 1) != 0)
        return false;
    const char* rest = name + sizeof prefix - 1;
    if (std::strlen(rest) != random_letters)
        return false;
    for (const char* c = rest; *c; c++)
        if (!is_letter_or_digit(*c))
            return false;
    return true;
}

void remove_stale_temps(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    const time_t now = time(nullptr);
    // Removing the entry just read is safe while reading a directory.
    while (struct dirent* e = readdir(d))
        if (is_temp_name(e->d_name))
            remove_if_stale(dirfd(d), e->d_name, now);
    closedir(d);
}
