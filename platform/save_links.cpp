// Where a save writes. A patch file reached through a symbolic link is the file the link points
// at: the save replaces that file and leaves the link as it was, so a link kept in a working
// folder keeps pointing at the user's real file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/save_internal.h"

namespace {

// The kernel's own limit on links followed in one path: a longer chain is taken for a loop.
constexpr int most_links = 40;

bool read_link(const std::string& path, std::string& target)
{
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t got = readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (static_cast<size_t>(got) < buffer.size()) {
            target.assign(buffer.data(), static_cast<size_t>(got));
            return !target.empty();
        }
        if (buffer.size() >= 65536)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

// The kernel's rule for links in a sticky folder that anyone may write (/tmp): one that
// neither the user nor the folder's owner made is not followed, so that another user cannot
// plant a link that turns a save into a write over one of the user's own files.
bool may_follow(const struct stat& link, const std::string& folder)
{
    struct stat dir {};
    if (stat(folder.c_str(), &dir) != 0)
        return true;  // the save finds out by itself
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == geteuid() || link.st_uid == dir.st_uid;
}

}  // namespace

std::string directory_of(const std::string& path)
{
    std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool follow_links(std::string& path)
{
    for (int followed = 0;; followed++) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (followed == most_links) {
            errno = ELOOP;
            return false;
        }
        std::string folder = directory_of(path);
        if (!may_follow(st, folder)) {
            errno = EACCES;
            return false;
        }
        std::string target;
        if (!read_link(path, target))
            return false;
        if (target[0] == '/' || path.find('/') == std::string::npos)
            path = target;
        else
            path = (folder == "/" ? "" : folder) + "/" + target;
    }
}
