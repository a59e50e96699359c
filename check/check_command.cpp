// The command: each template loaded with a sink that hears the loader's notes, the checks run
// on the record it loaded, and every finding printed as FILE:LINE: error|warning: text.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/check_findings.h"
#include "check/check_lines.h"
#include "template/template_notes.h"
#include "template/template_record.h"

namespace {

struct tally {
    int templates = 0;
    int errors = 0;
    int warnings = 0;
};

// The loader's own words when a load by name fails: the last line it would have shown.
std::string load_failure;

void keep_failure(const char* line)
{
    if (line[0] != '\0' && std::strncmp(line, "   ", 3) != 0 &&
        std::strncmp(line, "Allocating", 10) != 0)
        load_failure = line;
}

// Loads `name` into `t`: a file that opens is read as it is; anything else is looked for by
// the loader as the editor's template command would. Returns false after telling why not.
bool load(const char* name, template_struct& t)
{
    std::strcpy(t.patch_file_name, "*NONE");
    if (FILE* file = std::fopen(name, "r")) {
        // A folder opens on Linux and reads as nothing, which would look like an empty
        // template; a device or a pipe cannot be read again from its start for the loader's
        // second pass (and /dev/zero never ends).
        struct stat about;
        if (fstat(fileno(file), &about) == 0 && !S_ISREG(about.st_mode)) {
            std::fclose(file);
            std::fprintf(stderr, "%s: error: %s\n", name,
                         S_ISDIR(about.st_mode)
                             ? "a folder, not a template file"
                             : "not a regular file: a template is read twice from its start");
            return false;
        }
        const int loaded = template_module::load_template_stream(t, file, keep_failure, 1);
        std::fclose(file);
        if (loaded == 1)
            return true;
        std::fprintf(stderr, "%s: error: %s\n", name, load_failure.c_str());
        return false;
    }
    const int why = errno;
    if (std::strchr(name, '/') != nullptr || std::strlen(name) >= sizeof t.template_file_name) {
        std::fprintf(stderr, "%s: error: cannot read it: %s\n", name, std::strerror(why));
        return false;
    }
    std::strcpy(t.template_file_name, name);
    if (template_module::load_template_quietly(t, keep_failure, 1) == 1)
        return true;
    std::fprintf(stderr, "%s: error: %s\n", name, load_failure.c_str());
    return false;
}

void check_one(const char* name, tally& count)
{
    count.templates++;
    template_struct t{};
    check::findings found;
    check::item_lines lines;
    check::line_notes notes{&found, &lines};
    load_failure = "the template cannot be loaded";
    set_template_sink(check::take_notice, &notes);
    const bool loaded = load(name, t);
    set_template_sink(nullptr, nullptr);
    if (!loaded) {
        count.errors++;
        return;
    }
    check::check_image(t, lines, found);
    check::check_screen(t, lines, found);
    check::check_dump_request(t, lines, found);
    check::check_field_bits(t, lines, found);
    check::check_numeric_names(t, lines, found);
    check::check_bank(t, lines, found);
    template_module::free_template(t);
    for (const check::finding& f : found.sorted()) {
        const bool error = f.level == check::severity::error;
        std::printf("%s:%d: %s: %s\n", name, f.line, error ? "error" : "warning", f.text.c_str());
        (error ? count.errors : count.warnings)++;
    }
}

const char* plural(int n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

int check_templates(const std::vector<std::string>& names)
{
    tally count;
    for (const std::string& name : names)
        check_one(name.c_str(), count);
    std::printf("%d %s checked: %d %s, %d %s\n", count.templates,
                plural(count.templates, "template", "templates"), count.errors,
                plural(count.errors, "error", "errors"), count.warnings,
                plural(count.warnings, "warning", "warnings"));
    return count.errors == 0 ? 0 : 1;
}
