#include "template/template_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef KELVO_DEFAULT_TEMPLATES
#define KELVO_DEFAULT_TEMPLATES ""
#endif

namespace {

// The templates an installed program finds beside itself: the install puts the program in
// <prefix>/bin and the templates in KELVO_INSTALLED_TEMPLATES from there, wherever the prefix
// is. A program run where it was built has no such folder; empty then.
std::string installed_templates_folder()
{
#ifdef KELVO_INSTALLED_TEMPLATES
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || program.parent_path().filename() != "bin")
        return {};
    const fs::path folder = (program.parent_path() / KELVO_INSTALLED_TEMPLATES).lexically_normal();
    if (fs::is_directory(folder, ec))
        return folder.string();
#endif
    return {};
}

}  // namespace

std::string shipped_templates_folder()
{
    const char* setting = std::getenv("KELVO_TEMPLATES");
    if (setting != nullptr && *setting != '\0')
        return setting;
    std::string installed = installed_templates_folder();
    if (!installed.empty())
        return installed;
    return KELVO_DEFAULT_TEMPLATES;
}
