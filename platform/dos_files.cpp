#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos_names.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The real name of `component` (code page 437) inside `dir`, or an empty string when nothing
// matches.
std::string find_ignoring_case(const std::string& dir, const std::string& component)
{
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return std::string();
    std::string best;
    while (struct dirent* e = readdir(d)) {
        std::string entry;
        if (!dos_name_from_host(e->d_name, entry) || !dos_names_match(entry, component))
            continue;
        if (best.empty() || std::string(e->d_name) < best)
            best = e->d_name;
    }
    closedir(d);
    return best;
}

std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string host_mode_of(const char* mode)
{
    std::string host_mode;
    for (const char* m = mode; *m; m++)
        if (*m != 't')
            host_mode += *m;
    return host_mode;
}

// Templates and patches are read to their end, which only a regular file has: a device such as
// /dev/zero never ends, and a pipe or terminal can keep the reader waiting for ever, in the
// open itself for a pipe that has no writer. So the name is looked at before it is opened, and
// opened without waiting, and what was opened is looked at again (the name may have changed in
// between).
FILE* open_regular(const std::string& path, const char* mode)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    const bool update = std::strchr(mode, '+') != nullptr;
    const int fd = open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = why;
        return nullptr;
    }
    FILE* file = fdopen(fd, mode);
    if (file == nullptr) {
        const int why = errno;
        close(fd);
        errno = why;
    }
    return file;
}

FILE* open_host(const std::string& path, const char* mode)
{
    const std::string host_mode = host_mode_of(mode);
    if (!host_mode.empty() && host_mode[0] == 'r')
        return open_regular(path, host_mode.c_str());
    return std::fopen(path.c_str(), host_mode.c_str());
}

}  // namespace

std::string dos_resolve(const char* name) { return dos_resolve_in(std::string(), name); }

std::string dos_resolve_in(const std::string& folder, const char* name)
{
    if (name == nullptr)
        return std::string();
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    bool absolute = !path.empty() && path[0] == '/';
    std::string result = absolute ? "/" : folder.empty() ? "" : folder + "/";
    bool matching = true;  // once a component is missing nothing below it can exist
    for (const std::string& part : split(path)) {
        std::string dir = result;
        std::string chosen = dos_name_to_host(part);
        if (matching && part != "." && part != ".." && !exists(dir + chosen)) {
            std::string real = find_ignoring_case(dir, part);
            if (real.empty())
                matching = false;
            else
                chosen = real;
        }
        result += chosen;
        result += '/';
    }
    if (!result.empty() && result != "/")
        result.pop_back();
    return result;
}

FILE* dos_fopen(const char* name, const char* mode)
{
    return dos_fopen_in(std::string(), name, mode);
}

FILE* dos_fopen_in(const std::string& folder, const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr || *name == '\0')
        return nullptr;
    return open_host(dos_resolve_in(folder, name), mode);
}

FILE* host_fopen(const std::string& path, const char* mode)
{
    if (mode == nullptr || path.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return open_host(path, mode);
}

bool dos_not_regular(int err) { return err == EISDIR || err == EINVAL; }

std::string dos_open_reason(int err)
{
    if (err == EINVAL)
        return "not a regular file";
    return std::strerror(err);
}

std::string dos_with_reason(const std::string& text, int err)
{
    if (err == 0)
        return text;
    std::string sentence = text;
    if (!sentence.empty() && sentence.back() == '.')
        sentence.pop_back();
    return sentence + ": " + dos_open_reason(err);
}
