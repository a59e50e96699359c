// kelvo show TEMPLATE PATCH [--json | --screen]: every field of a patch as the editing screen
// shows it, as a table, as JSON, or as the screen itself.
#include <cstdio>
#include <string>
#include <vector>

#include "check/check.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/field_labels.h"
#include "cli/json_text.h"
#include "cli/session.h"
#include "cli/slot_patch.h"
#include "patch/patch.h"
#include "screen/screen.h"

namespace cli {

namespace {

// The fields a template defines; positions no field line filled have row 0.
bool defined(const template_struct& t, int n) { return t.fsa != nullptr && t.fsa[n].fr != 0; }

std::string trimmed(const std::string& s)
{
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The value the field holds, and what the screen shows for it: a list's name for the value,
// else the value as the field is painted (a number without the blanks that align it).
std::string stored_text(const template_struct& t, int n, const kE_field_view& v)
{
    return v.text ? utf8(t.fsa[n].falp) : std::to_string(t.fsa[n].fnum);
}

std::string shown_text(const kE_field_view& v)
{
    if (v.has_list)
        return utf8(v.value_name);
    return v.text ? utf8(v.value) : trimmed(v.value);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

void print_table(template_struct& t)
{
    std::printf("%5s  %-22s  %-22s  %s\n", "field", "stored", "shown", "help");
    for (int n = 1; n <= t.fcnt; ++n) {
        kE_field_view v;
        if (!defined(t, n) || !kE_view_field(&t, n, &v))
            continue;
        std::string stored = stored_text(t, n, v);
        std::string shown = shown_text(v);
        if (v.text) {
            stored = quoted(stored);
            if (!v.has_list)
                shown = quoted(shown);
        }
        std::printf("%5d  %-22s  %-22s  %s\n", n, stored.c_str(), shown.c_str(),
                    utf8(v.message).c_str());
    }
}

// The field's range as the screen holds values to it; none where both ends are 0.
std::string json_range(const screen_field_struct& f)
{
    if (f.fmn == 0 && f.fmx == 0)
        return "null";
    return "[" + std::to_string(f.fmn) + ", " + std::to_string(f.fmx) + "]";
}

// The names of the field's list with the values they stand for, in the list's order.
std::string json_values(const screen_field_struct& f)
{
    if (f.fv == nullptr || f.fv->vt == nullptr || f.fv->vv == nullptr)
        return "null";
    std::string out = "[";
    for (int i = 0; i < f.fv->vn && f.fv->vt[i] != nullptr; ++i)
        out += std::string(i == 0 ? "" : ", ") + "{\"value\": " + std::to_string(f.fv->vv[i]) +
               ", \"name\": " + json_text(utf8(f.fv->vt[i])) + "}";
    return out + "]";
}

void print_json(Session& s, const std::string& patch)
{
    template_struct& t = s.record();
    const std::vector<field_label> labels = field_labels(t);
    std::printf("{\"template\": %s, \"patch\": %s, \"fields\": [",
                json_text(utf8(t.template_file_name)).c_str(), json_text(patch).c_str());
    const char* separator = "\n";
    for (int n = 1; n <= t.fcnt; ++n) {
        kE_field_view v;
        if (!defined(t, n) || !kE_view_field(&t, n, &v))
            continue;
        const field_label& label = labels[static_cast<size_t>(n)];
        const std::string help = utf8(v.message);
        std::string stored = stored_text(t, n, v);
        std::printf(
            "%s  {\"field\": %d, \"label\": %s, \"name\": %s, \"help\": %s, "
            "\"type\": \"%s\", \"value\": %s, \"shown\": %s, \"range\": %s, "
            "\"values\": %s}",
            separator, n, json_text(label.names_it ? label.text : help).c_str(),
            label.names_it ? json_text(label.text).c_str() : "null", json_text(help).c_str(),
            v.text ? "text" : "number", v.text ? json_text(stored).c_str() : stored.c_str(),
            json_text(shown_text(v)).c_str(), json_range(t.fsa[n]).c_str(),
            json_values(t.fsa[n]).c_str());
        separator = ",\n";
    }
    std::printf("\n]}\n");
}

// The screen as the editor paints it once the patch is open, line by line in UTF-8.
void print_screen(Session& s)
{
    kE_display_literals(&s.record());
    kE_display_fields(&s.record());
    for (const std::string& line : s.kit().lines())
        std::printf("%s\n", line.c_str());
}

}  // namespace

int run_show(const Arguments& a)
{
    if (a.operands.size() != 2)
        return usage_error("show takes a template and a patch file");
    if (a.flags.count("--json") != 0 && a.flags.count("--screen") != 0)
        return usage_error("--json and --screen do not go together");
    Session s;
    if (!s.load_template(a.operands[0]))
        return exit_status::failed;
    // A broken template loads, but what it shows may be nothing or wrong.
    if (int errors = template_errors(a.operands[0], s.template_by_name()); errors > 0) {
        complain(a.operands[0] + ": the template has " + std::to_string(errors) +
                 (errors == 1 ? " error" : " errors") + ", which kelvo check tells");
        return exit_status::failed;
    }
    SlotPatch opened;
    const int failed = open_slot_patch(s, a, opened);
    if (failed >= 0)
        return failed;
    // Shown as it is all the same, as the editor opens it.
    if (kP_wrong_checksums(&s.record()) > 0)
        complain(a.operands[1] + ": " + kP_checksum_wrong_text);
    if (a.flags.count("--screen") != 0)
        print_screen(s);
    else if (a.flags.count("--json") != 0)
        print_json(s, a.operands[1]);
    else
        print_table(s.record());
    return exit_status::ok;
}

}  // namespace cli
