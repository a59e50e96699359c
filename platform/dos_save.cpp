// A save writes a temporary file beside the target and renames it over the target, because a
// rename within one directory replaces the old file all at once or not at all; where a rename
// would take the file from the user, the save is written in place (save_way.h).
#include "platform/dos_save.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_files.h"
#include "platform/save_internal.h"
#include "platform/save_way.h"

namespace {

bool unnamed_allowed = true;

// Fresh names tried before the folder is taken to be unable to give one.
constexpr int name_tries = 100;

// What a plain create would give a new file.
mode_t created_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The new file takes the old one's owner and group, then its mode: a change of owner clears
// the set-user and set-group bits, which the mode then puts back. False when the owner or the
// group cannot be given to it.
bool take_over(int fd, const struct stat* old)
{
    if (old == nullptr) {
        fchmod(fd, created_mode());
        return true;
    }
    struct stat now {};
    if (fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0)
        return false;
    fchmod(fd, old->st_mode & 07777);
    return true;
}

void sync_directory(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);  // the rename itself reaches the disk; a failure here loses nothing
    close(fd);
}

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// An unnamed file in `dir` (O_TMPFILE), or -1 where the file system has none. It gets its name
// through /proc once it is complete, so it is not taken where /proc is missing.
int open_unnamed(const std::string& dir)
{
    if (!unnamed_allowed)
        return -1;
    int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (stat(proc_path(fd).c_str(), &st) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A new hidden file in `dir`, its path in `temp`; -1 when the folder cannot take one.
int open_named(const std::string& dir, std::string& temp)
{
    for (int i = 0; i < name_tries; i++) {
        temp = dir + "/" + next_temp_name();
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the unnamed file `fd` the name `path`; errno is EEXIST when the name is taken.
bool link_unnamed(int fd, const std::string& path)
{
    if (linkat(AT_FDCWD, proc_path(fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // Without /proc's help only a privileged process may name it from the descriptor itself.
    return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

bool rename_over(dos_save_file& file)
{
    if (rename(file.temp.c_str(), file.target.c_str()) != 0)
        return false;
    file.temp.clear();
    return true;
}

// Puts the complete unnamed file in place. A new file gets its name at once; an existing one
// can only be replaced by a rename, so the file is named beside it first.
bool name_unnamed(dos_save_file& file)
{
    const int fd = fileno(file.stream);
    if (link_unnamed(fd, file.target))
        return true;
    if (errno != EEXIST)
        return false;
    const std::string dir = directory_of(file.target);
    for (int i = 0; i < name_tries; i++) {
        std::string temp = dir + "/" + next_temp_name();
        if (link_unnamed(fd, temp)) {
            file.temp = temp;
            return rename_over(file);
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}  // namespace

bool dos_save_open(dos_save_file& file, const char* name)
{
    file = dos_save_file{};
    if (name == nullptr || *name == '\0')
        return false;
    return dos_save_open_host(file, dos_resolve(name));
}

bool dos_save_open_host(dos_save_file& file, const std::string& path)
{
    file = dos_save_file{};
    std::string target = path;
    if (target.empty()) {
        errno = ENOENT;
        return false;
    }
    if (!follow_links(target))
        return false;
    // Only a regular file is replaced: the rename would put a patch in the place of a
    // directory, a device such as /dev/null or a pipe.
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && choose_save_way(facts_of(target, st)) == save_way::in_place)
        return open_in_place(file, target, st);
    const std::string dir = directory_of(target);
    remove_stale_temps(dir);
    std::string temp;
    int fd = open_unnamed(dir);
    const bool unnamed = fd >= 0;
    if (!unnamed)
        fd = open_named(dir, temp);
    if (fd < 0)
        return false;
    // Held until the file is closed: it tells a later save in this folder, of this program or
    // another, that the file is a live save's (save_leftovers.cpp). Where the file system has
    // no locks the save goes on, and only the age of a leftover tells.
    flock(fd, LOCK_EX | LOCK_NB);
    if (!take_over(fd, exists ? &st : nullptr)) {
        // The new file could not be given the old one's owner or group after all (a file
        // system that refuses it): the old file is written in place and keeps its own.
        close(fd);
        if (!unnamed)
            unlink(temp.c_str());
        return open_in_place(file, target, st);
    }
    file.stream = fdopen(fd, "wb");
    if (file.stream == nullptr) {
        close(fd);
        if (!unnamed)
            unlink(temp.c_str());
        return false;
    }
    file.target = target;
    file.temp = temp;
    file.unnamed = unnamed;
    return true;
}

bool dos_save_commit(dos_save_file& file)
{
    if (file.stream == nullptr)
        return false;
    if (file.in_place >= 0)
        return commit_in_place(file);
    bool ok = fflush(file.stream) == 0 && ferror(file.stream) == 0;
    ok = ok && fsync(fileno(file.stream)) == 0;
    ok = ok && (file.unnamed ? name_unnamed(file) : rename_over(file));
    // Closed only now, so that the lock covers the file for as long as it has a temporary
    // name. Every byte is on the disk already, so the close has nothing left to report.
    fclose(file.stream);
    file.stream = nullptr;
    if (!ok) {
        if (!file.temp.empty())
            unlink(file.temp.c_str());
        file.temp.clear();
        return false;
    }
    sync_directory(directory_of(file.target));
    return true;
}

void dos_save_abort(dos_save_file& file)
{
    if (file.in_place >= 0) {
        abort_in_place(file);
        return;
    }
    if (file.stream != nullptr) {
        fclose(file.stream);
        file.stream = nullptr;
    }
    if (!file.temp.empty()) {
        unlink(file.temp.c_str());
        file.temp.clear();
    }
}

void dos_save_allow_unnamed(bool allowed) { unnamed_allowed = allowed; }
