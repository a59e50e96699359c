#include "cli/session.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "patch/appendext.h"
#include "patch/patch.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "template/template.h"
#include "ui/kit.h"

namespace cli {

namespace {

// The loader's progress lines of the load under way; the last one says why a load failed.
std::vector<std::string> progress_lines;
void keep_progress(const char* line) { progress_lines.emplace_back(line); }

// The file the patch module is working on, for its failure texts.
std::string file_in_use;
void tell_failure(const char* text) { complain(file_in_use + ": " + text); }

FILE* open_template_path(const std::string& name)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec))
        return nullptr;
    return std::fopen(name.c_str(), "r");
}

// A command line's path in the code page the program's file names are held in; false when
// it holds a character the code page has not.
bool dos_name(const std::string& path, std::string& name)
{
    if (dos_name_from_host(path, name))
        return true;
    complain(path + ": the name holds a character a file name of the program cannot");
    return false;
}

}  // namespace

void complain(const std::string& text) { std::fprintf(stderr, "kelvo: %s\n", text.c_str()); }

std::string utf8(const char* cp437)
{
    std::string out;
    for (const char* c = cp437; *c != '\0'; ++c)
        out += pc::cp437_utf8(static_cast<uint8_t>(*c));
    return out;
}

void headline_name(char (&field)[name_size], const std::string& path, const char* extension)
{
    std::string name;
    std::string base = std::filesystem::path(path).filename().string();
    if (!dos_name_from_host(base, name))
        name = base;
    std::snprintf(field, name_size, "%.*s", name_size - 1, name.c_str());
    if (appendext(field, name_size, extension) == 1)
        return;
    for (char* c = field; *c != '\0'; ++c)
        if (*c >= 'a' && *c <= 'z')
            *c = static_cast<char>(*c - 'a' + 'A');
}

Session::Session()
{
    vSetBackend(&kit_);
    vInit();
    std::snprintf(record_.template_file_name, name_size, "%s", "*NONE");
    std::snprintf(record_.patch_file_name, name_size, "%s", "*NONE");
    kT_init_template(&record_);
}

Session::~Session()
{
    if (record_.template_loaded)
        kT_free_template(&record_);
    vExit();
    vSetBackend(nullptr);
}

int Session::drain_keys()
{
    int keys = 0;
    while (vKeyCheck() != 0) {
        vKeyRead();
        ++keys;
    }
    return keys;
}

bool Session::load_template(const std::string& name)
{
    progress_lines.clear();
    if (FILE* file = open_template_path(name)) {
        headline_name(record_.template_file_name, name, "TEM");
        kT_load_template_stream(&record_, file, keep_progress, v_display_class);
        std::fclose(file);
    } else if (name.size() < static_cast<size_t>(name_size)) {
        std::snprintf(record_.template_file_name, name_size, "%s", name.c_str());
        kT_load_template_quiet(&record_, keep_progress, v_display_class);
    } else {
        progress_lines.emplace_back("Can't open template file " + name + ".");
    }
    if (record_.template_loaded)
        return true;
    std::string reason = "the template did not load.";
    for (const std::string& line : progress_lines)
        if (!line.empty())
            reason = line;
    complain(name + ": " + reason);
    return false;
}

bool Session::open_patch(const std::string& path)
{
    std::string name;
    if (!dos_name(path, name))
        return false;
    file_in_use = path;
    if (kP_open_patch_named(&record_, name.c_str(), tell_failure) != 1)
        return false;
    headline_name(record_.patch_file_name, path, record_.default_extension);
    return true;
}

bool Session::can_name(const std::string& path)
{
    std::string name;
    return dos_name(path, name);
}

bool Session::save_patch(const std::string& path)
{
    std::string name;
    if (!dos_name(path, name))
        return false;
    file_in_use = path;
    return kP_save_patch_named(&record_, name.c_str(), tell_failure) == 1;
}

}  // namespace cli
