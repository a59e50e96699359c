// The choice between replacing a file and writing it in place, and what it looks at.
#include "platform/save_way.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/save_internal.h"

namespace {

bool in_group(gid_t gid)
{
    if (gid == getegid())
        return true;
    int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    n = getgroups(n, groups.data());
    for (int i = 0; i < n; i++)
        if (groups[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

// Only a privileged user gives a file away; anyone may give a file of their own to one of
// their groups.
bool can_give(uid_t uid, gid_t gid)
{
    if (geteuid() == 0)
        return true;
    return uid == geteuid() && in_group(gid);
}

}  // namespace

save_way choose_save_way(const save_facts& facts)
{
    if (!facts.exists)
        return save_way::replace;
    if (!facts.folder_writable || facts.links > 1 || !facts.owner_kept)
        return save_way::in_place;
    return save_way::replace;
}

save_facts facts_of(const std::string& path, const struct stat& st)
{
    save_facts facts;
    facts.exists = true;
    facts.links = st.st_nlink;
    // As the effective user, who makes the new file and the rename.
    facts.folder_writable =
        faccessat(AT_FDCWD, directory_of(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    facts.owner_kept = can_give(st.st_uid, st.st_gid);
    return facts;
}
