// The command: each template loaded with a sink that hears the loader's notes, the checks run
// on the record it loaded, and every finding printed as FILE:LINE: error|warning: text.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check/check.h"
#include "check/check_findings.h"
#include "check/check_lines.h"
#include "template/template_notes.h"
#include "template/template_record.h"

namespace {

const char help_text[] =
    "Usage: kelvo check TEMPLATE...\n"
    "\n"
    "Loads each template as the editor does and reports every problem found in it as\n"
    "  FILE:LINE: error: text     or     FILE:LINE: warning: text\n"
    "with the line of the template file it comes from, then one summary line.\n"
    "A TEMPLATE is a file, or a name the editor's template command finds (DX7 finds DX7.TEM\n"
    "in the working folder or among the shipped templates).\n"
    "\n"
    "Errors are what loses data or cannot work as written:\n"
    "  lines the loader ignores (data before any section, after a misspelt section keyword\n"
    "  or in the wrong form; an offset above 32767; a field or message number out of range;\n"
    "  an unknown or too long directive; a @VALID pair without a name or past 150 pairs; a\n"
    "  line over 98 characters; a Ctrl-Z before the end of the file);\n"
    "  layout entries outside the patch image, over one another, of an unknown type or for a\n"
    "  field that does not exist; a checksum over its own byte, outside the image or before\n"
    "  an entry in its range; .FILE and @LENGTH that disagree; an image that does not start\n"
    "  with 0xF0 and end with 0xF7;\n"
    "  a field off the screen, on the headline, the message line or the key line, or over\n"
    "  another field; a list with no names; a shared list from a field without one;\n"
    "  a blank line or an untitled prompt in the dump request; a request that does not start\n"
    "  with 0xF0 and end with 0xF7, with bytes no entry writes, entries over one another or\n"
    "  outside it, or a checksum over bytes it cannot cover.\n"
    "Warnings are what loads but looks wrong:\n"
    "  blank lines and text before the first section; texts, names, extensions and widths\n"
    "  cut to their limits; a field given twice; fields no layout entry reads or writes;\n"
    "  a field too narrow for its values; literals off the screen's edge or under fields,\n"
    "  brackets or other literals; missing messages and messages longer than the line; a\n"
    "  value list that does not fit where @VALID puts it, scrolls or covers its own field;\n"
    "  a name given twice in a list; list values outside the field's range.\n"
    "\n"
    "Exit status: 0 when no template has an error; 1 when one has, or cannot be read;\n"
    "2 wrong arguments (no template named).\n";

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
        // template.
        struct stat about;
        if (fstat(fileno(file), &about) == 0 && S_ISDIR(about.st_mode)) {
            std::fclose(file);
            std::fprintf(stderr, "%s: error: a folder, not a template file\n", name);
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
    template_module::free_template(t);
    for (const check::finding& f : found.sorted()) {
        const bool error = f.level == check::severity::error;
        std::printf("%s:%d: %s: %s\n", name, f.line, error ? "error" : "warning",
                    f.text.c_str());
        (error ? count.errors : count.warnings)++;
    }
}

const char* plural(int n, const char* one, const char* many) { return n == 1 ? one : many; }

}  // namespace

int check_command(int argc, char** argv)
{
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(help_text, stdout);
            return 0;
        }
    if (argc < 2) {
        std::fputs("kelvo check: name at least one template (kelvo check --help)\n", stderr);
        return 2;
    }
    tally count;
    for (int i = 1; i < argc; i++)
        check_one(argv[i], count);
    std::printf("%d %s checked: %d %s, %d %s\n", count.templates,
                plural(count.templates, "template", "templates"), count.errors,
                plural(count.errors, "error", "errors"), count.warnings,
                plural(count.warnings, "warning", "warnings"));
    return count.errors == 0 ? 0 : 1;
}
