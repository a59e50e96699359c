#include "cli/session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "patch/appendext.h"
#include "patch/patch.h"
#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "template/template.h"
#include "ui/kit.h"

namespace cli {

namespace {

// The loader's progress lines of the load under way; the last one says why a load failed.
std::vector<std::string> progress_lines;
void keep_progress(const char* line) { progress_lines.emplace_back(line); }

// The file the patch module is working on, for its failure texts, which end with the
// system's reason: errno is cleared before each call into the patch module.
std::string file_in_use;
void tell_failure(const char* text)
{
    const int why = errno;
    complain(file_in_use + ": " + dos_with_reason(text, why));
}

// A command line's "-" for a patch: standard input to read, standard output to write.
bool standard_stream(const std::string& path) { return path == "-"; }

// A name in code page 437 for the headline, where the host name has characters the code page
// has not: each of those is shown as '?'.
std::string marked_name(const std::string& host)
{
    std::string name;
    for (unsigned char c : host)
        if (c < 0x80)
            name += static_cast<char>(c);
        else if (c >= 0xC0)
            name += '?';
    return name;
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
        name = marked_name(base);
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
    if (standard_stream(name)) {
        complain("-: a template is read twice from its start, which standard input cannot be");
        return false;
    }
    int open_error = 0;
    if (FILE* file = host_fopen(name, "r")) {
        headline_name(record_.template_file_name, name, "TEM");
        kT_load_template_stream(&record_, file, keep_progress, v_display_class);
        std::fclose(file);
    } else if (name.size() < static_cast<size_t>(name_size) &&
               (errno == ENOENT || name.find('/') == std::string::npos)) {
        std::snprintf(record_.template_file_name, name_size, "%s", name.c_str());
        template_by_name_ = true;
        kT_load_template_quiet(&record_, keep_progress, v_display_class);
        open_error = kT_open_error();
    } else {
        open_error = errno;
        progress_lines.emplace_back("Can't open template file " + name + ".");
    }
    if (record_.template_loaded)
        return true;
    std::string reason = "the template did not load.";
    for (const std::string& line : progress_lines)
        if (!line.empty())
            reason = line;
    complain(name + ": " + dos_with_reason(reason, open_error));
    return false;
}

bool Session::open_patch(const std::string& path)
{
    errno = 0;
    int opened;
    if (standard_stream(path)) {
        file_in_use = "standard input";
        opened = kP_read_patch_stream(&record_, stdin, tell_failure);
    } else {
        file_in_use = path;
        opened = kP_open_patch_named(&record_, path.c_str(), tell_failure);
    }
    if (opened != 1)
        return false;
    if (!standard_stream(path))
        headline_name(record_.patch_file_name, path, record_.default_extension);
    return true;
}

bool Session::can_name(const std::string& path)
{
    if (standard_stream(path))
        return true;
    // The save makes its new file in the target's folder and renames it over the target.
    std::error_code ec;
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    int why = 0;
    if (path.empty())
        why = ENOENT;
    else if (!std::filesystem::is_directory(folder, ec))
        why = std::filesystem::exists(folder, ec) ? ENOTDIR : ENOENT;
    else if (std::filesystem::exists(target, ec) && !std::filesystem::is_regular_file(target, ec))
        why = std::filesystem::is_directory(target, ec) ? EISDIR : EINVAL;
    if (why == 0)
        return true;
    complain(path + ": " + dos_with_reason("Unable to open patch file.", why));
    return false;
}

bool Session::save_patch(const std::string& path)
{
    errno = 0;
    if (standard_stream(path)) {
        file_in_use = "standard output";
        return kP_write_patch_stream(&record_, stdout, tell_failure) == 1;
    }
    file_in_use = path;
    return kP_save_patch_named(&record_, path.c_str(), tell_failure) == 1;
}

}  // namespace cli
