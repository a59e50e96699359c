#include "instrument/instrument_templates.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dos_names.h"
#include "template/template_record.h"

namespace instrument {

namespace {

std::string upper(const std::string& s)
{
    std::string u = s;
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool is_template_name(const std::string& name)
{
    if (name.size() < 5 || name.size() >= static_cast<size_t>(name_size))
        return false;
    return upper(name.substr(name.size() - 4)) == ".TEM";
}

// The DOS names (code page 437, as the loader takes them) of the templates in `dir`. Names that
// differ only in case are one DOS name; the first in byte order is the file. A name the code
// page cannot spell is no DOS name.
std::vector<std::string> template_names(DIR* dir)
{
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name;
        if (dos_name_from_host(e->d_name, name) && is_template_name(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> distinct;
    for (const std::string& n : names) {
        auto same = [&n](const std::string& d) { return dos_names_match(d, n); };
        if (std::none_of(distinct.begin(), distinct.end(), same))
            distinct.push_back(n);
    }
    return distinct;
}

// A name that an earlier directory gave already, loaded or refused.
bool known(const std::string& name, const InstrumentTemplates& out,
           const std::vector<std::string>& refused)
{
    for (const auto& t : out)
        if (dos_names_match(t->name, name))
            return true;
    for (const std::string& r : refused)
        if (dos_names_match(r, name))
            return true;
    return false;
}

std::unique_ptr<InstrumentTemplate> load_one(const std::string& file)
{
    auto t = std::make_unique<InstrumentTemplate>();
    template_struct& r = t->record;
    std::strncpy(r.template_file_name, file.c_str(), name_size - 1);
    std::strcpy(r.patch_file_name, "*NONE");
    if (template_module::load_template_quietly(r, nullptr, 1) != 1)
        return nullptr;
    t->name = r.template_file_name;
    return t;
}

}  // namespace

InstrumentTemplate::~InstrumentTemplate() { template_module::free_template(record); }

// The loader opens templates by their DOS name in the working directory, and the name has room
// for a file name only, so the directory is made the working directory while the loads run.
// This happens once, at start-up, before anything else of the program opens a file.
bool load_instrument_templates(const std::string& directory, InstrumentTemplates& out,
                               std::vector<std::string>& refused)
{
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return false;
    std::vector<std::string> names = template_names(dir);
    closedir(dir);
    std::erase_if(names, [&](const std::string& n) { return known(n, out, refused); });
    if (names.empty())
        return true;
    int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int there = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool moved = here >= 0 && there >= 0 && fchdir(there) == 0;
    if (moved) {
        for (const std::string& n : names) {
            if (auto t = load_one(n))
                out.push_back(std::move(t));
            else
                refused.push_back(n);
        }
        if (fchdir(here) != 0)
            moved = false;
    }
    if (here >= 0)
        close(here);
    if (there >= 0)
        close(there);
    return moved;
}

}  // namespace instrument
