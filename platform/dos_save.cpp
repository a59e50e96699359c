// A save writes a temporary file beside the target and renames it over the target, because a
// rename within one directory replaces the old file all at once or not at all.
#include "platform/dos_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/dos_files.h"

namespace {

std::string directory_of(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The file the name stands for: through a symbolic link to the file it points at, so that
// the rename replaces that file and not the link.
std::string real_target(const std::string& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr)
        return path;
    return real;
}

// The mode the new file gets: the old file's, or what a plain create would give.
mode_t target_mode(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void sync_directory(const std::string& dir)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    fsync(fd);  // the rename itself reaches the disk; a failure here loses nothing
    close(fd);
}

}  // namespace

bool dos_save_open(dos_save_file& file, const char* name)
{
    file = dos_save_file{};
    if (name == nullptr || *name == '\0')
        return false;
    file.target = real_target(dos_resolve(name));
    // Only a regular file is replaced: the rename would put a patch in the place of a
    // directory, a device such as /dev/null or a pipe.
    struct stat st {};
    if (stat(file.target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    std::string pattern = directory_of(file.target) + "/.kelvo-save-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    fchmod(fd, target_mode(file.target));
    file.stream = fdopen(fd, "wb");
    if (file.stream == nullptr) {
        close(fd);
        unlink(pattern.c_str());
        return false;
    }
    file.temp = pattern;
    return true;
}

bool dos_save_commit(dos_save_file& file)
{
    if (file.stream == nullptr)
        return false;
    bool ok = fflush(file.stream) == 0 && ferror(file.stream) == 0;
    ok = ok && fsync(fileno(file.stream)) == 0;
    ok = fclose(file.stream) == 0 && ok;
    file.stream = nullptr;
    ok = ok && rename(file.temp.c_str(), file.target.c_str()) == 0;
    if (!ok) {
        unlink(file.temp.c_str());
        file.temp.clear();
        return false;
    }
    file.temp.clear();
    sync_directory(directory_of(file.target));
    return true;
}

void dos_save_abort(dos_save_file& file)
{
    if (file.stream != nullptr) {
        fclose(file.stream);
        file.stream = nullptr;
    }
    if (!file.temp.empty()) {
        unlink(file.temp.c_str());
        file.temp.clear();
    }
}
