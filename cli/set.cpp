// kelvo set TEMPLATE PATCH FIELD=VALUE... [-o OUT]: values entered into the editing screen as a
// user types them (or picks a name from the field's list), then the patch packed and saved.
// Nothing is written unless every value is taken.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/field_labels.h"
#include "cli/session.h"
#include "cli/slot_patch.h"
#include "screen/screen.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace cli {

namespace {

struct Assignment {
    std::string word;  // FIELD=VALUE as given
    std::string name;  // FIELD when it is no number
    int field = 0;
    std::string value;
};

bool parse_number(const std::string& s, int& number)
{
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoi(s);
    return true;
}

// A number as the screen takes one: an optional minus sign, then digits.
bool number_shaped(const std::string& s)
{
    size_t digits = !s.empty() && s[0] == '-' ? 1 : 0;
    return s.size() > digits && s.find_first_not_of("0123456789", digits) == std::string::npos;
}

std::string lower_trimmed(const std::string& s)
{
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    std::string t = s.substr(first, s.find_last_not_of(' ') - first + 1);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return t;
}

// The position in the list of the name `value` gives: the name exactly as written, else the
// one name it matches ignoring case and the blanks around it. -1 for none or several.
int find_name(const valid_struct& list, const std::string& value)
{
    if (list.vt == nullptr || list.vv == nullptr)
        return -1;
    for (int i = 0; i < list.vn && list.vt[i] != nullptr; ++i)
        if (utf8(list.vt[i]) == value)
            return i;
    int found = -1;
    for (int i = 0; i < list.vn && list.vt[i] != nullptr; ++i) {
        if (lower_trimmed(utf8(list.vt[i])) != lower_trimmed(value))
            continue;
        if (found >= 0 && list.vv[found] != list.vv[i])
            return -1;
        if (found < 0)
            found = i;
    }
    return found;
}

// What the field takes, for the reason of a refusal.
std::string what_field_takes(const screen_field_struct& f, const kE_field_view& v)
{
    if (v.text)
        return "a text of printable ASCII characters";
    std::string takes = "a number";
    if (f.fmn != 0 || f.fmx != 0)
        takes += " from " + std::to_string(f.fmn) + " to " + std::to_string(f.fmx);
    if (f.fv == nullptr || f.fv->vt == nullptr)
        return takes;
    takes += " that its list holds, or one of its names:";
    constexpr int names_told = 24;
    for (int i = 0; i < f.fv->vn && f.fv->vt[i] != nullptr; ++i) {
        if (i == names_told) {
            takes += " ...";
            break;
        }
        takes += (i == 0 ? " \"" : ", \"") + utf8(f.fv->vt[i]) + "\"";
    }
    return takes;
}

// How an entry ended: taken, or refused, with a reason of its own or else (the screen's bell
// says no more) what the field takes.
struct Entry {
    bool taken = false;
    std::string why;
};

Entry refused(const std::string& why = std::string()) { return Entry{false, why}; }

// Types `value` into the field as the keyboard would. The screen refuses with its bell; a
// value longer than the field would fill it and go on into a new entry, so the keys it left
// unread tell that.
Entry type_value(Session& s, int n, const std::string& value)
{
    ui::HeadlessBackend& kit = s.kit();
    int bells = kit.bells();
    s.record().current_field = static_cast<int16_t>(n);
    kit.push_text(value.substr(1));
    kit.push_key(key::enter);
    kE_key_press(&s.record(), static_cast<unsigned char>(value[0]));
    size_t unread = static_cast<size_t>(s.drain_keys());
    if (unread > 1) {
        const size_t most = value.size() - (unread - 1);
        return refused("the field takes " + std::to_string(most) +
                       (most == 1 ? " character" : " characters") + " at most");
    }
    return kit.bells() == bells ? Entry{true, ""} : refused();
}

// The first character of `value` that a number field refuses as it is typed (the screen takes
// a minus sign first and digits), or npos when it takes them all. The screen would sound its
// bell and go on, or end the entry at a refused first key and leave the rest unread, which
// would read as a value too long for the field.
size_t refused_character(const std::string& value)
{
    for (size_t i = 0; i < value.size(); ++i)
        if (!(value[i] >= '0' && value[i] <= '9') && !(value[i] == '-' && i == 0))
            return i;
    return std::string::npos;
}

// Picks entry `index` from the field's list as a user does: F4 opens it, Home goes to its
// first name, Down steps to the one wanted, Enter takes it.
Entry pick_name(Session& s, int n, int index)
{
    ui::HeadlessBackend& kit = s.kit();
    int bells = kit.bells();
    s.record().current_field = static_cast<int16_t>(n);
    kit.push_key(key::home);
    for (int i = 0; i < index; ++i)
        kit.push_key(key::down);
    kit.push_key(key::enter);
    kE_key_press(&s.record(), key::f4);
    int unread = s.drain_keys();
    return unread == 0 && kit.bells() == bells ? Entry{true, ""} : refused();
}

// Only the keys a user types go in: a byte outside printable ASCII would reach the screen as
// some other key (a move, F4).
bool typeable(const std::string& value)
{
    return std::all_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) <= 127;
    });
}

// Enters one value; empty when the screen took it, else why not.
std::string enter_value(Session& s, const Assignment& a)
{
    template_struct& t = s.record();
    kE_field_view v;
    if (a.field < 1 || a.field > t.fcnt || t.fsa[a.field].fr == 0 ||
        !kE_view_field(&t, a.field, &v))
        return "the template has no field " + std::to_string(a.field);
    const screen_field_struct& f = t.fsa[a.field];
    Entry entry;
    if (a.value.empty()) {
        entry = refused("an empty value");
    } else if (!v.text && f.fv != nullptr && !number_shaped(a.value)) {
        // A name is picked from the list, not typed: it may hold any character of the list.
        int index = find_name(*f.fv, a.value);
        entry = index < 0 ? refused() : pick_name(s, a.field, index);
    } else if (!typeable(a.value)) {
        entry = refused();
    } else if (size_t at = v.text ? std::string::npos : refused_character(a.value);
               at != std::string::npos) {
        entry = refused(std::string(a.value[at] == '-' ? "a minus sign stands first only"
                                    : a.value[at] == '+'
                                        ? "a number takes no '+' sign"
                                        : "'" + a.value.substr(at, 1) + "' is no digit") +
                        "; the field takes " + what_field_takes(f, v));
    } else {
        entry = type_value(s, a.field, a.value);
    }
    if (entry.taken)
        return std::string();
    std::string why = entry.why.empty() ? "the field takes " + what_field_takes(f, v) : entry.why;
    return "field " + std::to_string(a.field) + " (" + utf8(v.message) + ") does not take \"" +
           a.value + "\": " + why;
}

// The field a name stands for: the one field whose screen label it is, ignoring case and the
// blanks around and inside it (show --json gives each field's name). A name that is only the
// part of several labels beside their fields (a grid's rows, the same word in two blocks) is
// told with the names that tell them apart. Empty when found, else why not.
std::string find_field(const std::vector<field_label>& labels, Assignment& change)
{
    const std::string key = label_key(change.name);
    std::vector<int> found, near;
    for (size_t n = 1; n < labels.size(); ++n) {
        if (labels[n].from_screen && label_key(labels[n].text) == key)
            found.push_back(static_cast<int>(n));
        if (labels[n].from_screen && label_key(labels[n].row) == key)
            near.push_back(static_cast<int>(n));
    }
    if (found.size() == 1) {
        change.field = found[0];
        return std::string();
    }
    if (found.empty() && near.empty())
        return "\"" + change.word + "\": no field is labelled \"" + change.name +
               "\" (kelvo show --json gives each field's name)";
    const std::vector<int>& fields = found.empty() ? near : found;
    std::string listed;
    for (size_t i = 0; i < fields.size(); ++i) {
        const field_label& label = labels[static_cast<size_t>(fields[i])];
        listed += (i == 0                   ? ""
                   : i + 1 == fields.size() ? " or "
                                            : ", ") +
                  std::to_string(fields[i]) +
                  (label.names_it ? " (\"" + label.text + "\")" : std::string());
    }
    return "\"" + change.word + "\": \"" + change.name + "\" may be field " + listed +
           ": give the name or the number of one";
}

}  // namespace

int run_set(const Arguments& a)
{
    if (a.operands.size() < 2)
        return usage_error("set takes a template, a patch file and FIELD=VALUE changes");
    std::vector<Assignment> changes;
    for (size_t i = 2; i < a.operands.size(); ++i) {
        const std::string& word = a.operands[i];
        size_t equals = word.find('=');
        Assignment change;
        change.word = word;
        if (equals == std::string::npos || equals == 0)
            return usage_error("\"" + word + "\" is not FIELD=VALUE with a field's number or name");
        if (!parse_number(word.substr(0, equals), change.field))
            change.name = word.substr(0, equals);
        change.value = word.substr(equals + 1);
        changes.push_back(change);
    }
    auto out = a.values.find("-o");
    const std::string& target = out != a.values.end() ? out->second : a.operands[1];

    Session s;
    if (!s.load_template(a.operands[0]))
        return exit_status::failed;
    const std::vector<field_label> labels = field_labels(s.record());
    for (Assignment& change : changes)
        if (!change.name.empty())
            if (std::string why = find_field(labels, change); !why.empty())
                return usage_error(why);
    SlotPatch opened;
    const int failed = open_slot_patch(s, a, opened);
    if (failed >= 0)
        return failed;
    kE_display_literals(&s.record());
    kE_display_fields(&s.record());
    bool refused = false;
    for (const Assignment& change : changes) {
        std::string why = enter_value(s, change);
        if (!why.empty()) {
            complain(why);
            refused = true;
        }
    }
    if (refused)
        return exit_status::refused;
    return save_slot_patch(s, target, opened) ? exit_status::ok : exit_status::failed;
}

}  // namespace cli
