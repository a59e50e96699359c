// The command: each template loaded with a sink that hears the loader's notes, the checks run
// on the record it loaded, and every finding printed as FILE:LINE: error|warning: text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/check_findings.h"
#include "check/check_lines.h"
#include "platform/dos_files.h"
#include "template/template.h"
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

// Loads `name` into `t`: a file that opens is read as it is; a name that is not there is looked
// for by the loader as the editor's template command would. Returns an empty text, or why the
// template did not load.
std::string load(const char* name, template_struct& t, bool by_name)
{
    std::strcpy(t.patch_file_name, "*NONE");
    if (std::strcmp(name, "-") == 0)
        return "a template is read twice from its start, which standard input cannot be";
    // Opened without waiting: a pipe with no writer would keep a plain open waiting for ever.
    if (FILE* file = by_name ? nullptr : host_fopen(name, "r")) {
        const int loaded = template_module::load_template_stream(t, file, keep_failure, 1);
        std::fclose(file);
        return loaded == 1 ? std::string() : load_failure;
    }
    const int why = by_name ? ENOENT : errno;
    // A folder reads as nothing, which would look like an empty template; a device or a pipe
    // cannot be read again from its start for the loader's second pass (and /dev/zero never
    // ends).
    if (dos_not_regular(why))
        return why == EISDIR ? "a folder, not a template file"
                             : "not a regular file: a template is read twice from its start";
    if (std::strchr(name, '/') != nullptr || std::strlen(name) >= sizeof t.template_file_name)
        return std::string("cannot read it: ") + std::strerror(why);
    std::strcpy(t.template_file_name, name);
    if (template_module::load_template_quietly(t, keep_failure, 1) == 1)
        return std::string();
    return dos_with_reason(load_failure, kT_open_error());
}

// What the checks find in one template; `failure` tells why it did not load, when it did not.
struct checked {
    std::string failure;
    std::vector<check::finding> found;
};

checked check_one(const char* name, bool by_name)
{
    checked result;
    template_struct t{};
    check::findings found;
    check::item_lines lines;
    check::line_notes notes{&found, &lines};
    load_failure = "the template cannot be loaded";
    set_template_sink(check::take_notice, &notes);
    result.failure = load(name, t, by_name);
    set_template_sink(nullptr, nullptr);
    if (!result.failure.empty())
        return result;
    check::check_image(t, lines, found);
    check::check_screen(t, lines, found);
    check::check_dump_request(t, lines, found);
    check::check_field_bits(t, lines, found);
    check::check_numeric_names(t, lines, found);
    check::check_bank(t, lines, found);
    template_module::free_template(t);
    result.found = found.sorted();
    return result;
}

void print_one(const char* name, tally& count)
{
    count.templates++;
    const checked c = check_one(name, false);
    if (!c.failure.empty()) {
        std::fprintf(stderr, "%s: error: %s\n", name, c.failure.c_str());
        count.errors++;
        return;
    }
    for (const check::finding& f : c.found) {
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
        print_one(name.c_str(), count);
    std::printf("%d %s checked: %d %s, %d %s\n", count.templates,
                plural(count.templates, "template", "templates"), count.errors,
                plural(count.errors, "error", "errors"), count.warnings,
                plural(count.warnings, "warning", "warnings"));
    return count.errors == 0 ? 0 : 1;
}

int template_errors(const std::string& name, bool by_name)
{
    const checked c = check_one(name.c_str(), by_name);
    if (!c.failure.empty())
        return 1;
    int errors = 0;
    for (const check::finding& f : c.found)
        errors += f.level == check::severity::error ? 1 : 0;
    return errors;
}
