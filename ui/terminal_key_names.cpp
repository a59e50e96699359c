// The keys of a terminal's description by their capability names. Its function keys past F12
// are those keys with modifiers, numbered the terminal's way.
#include <cstring>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/terminal_key_codes.h"
#include "ui/terminal_keys.h"

namespace ui {

namespace {

using namespace key_codes;

struct Named {
    const char* name;
    int key;
};

// The standard names; Shift with a cursor key (kri, kLFT, ...) is the plain key, as on the PC.
const Named standard_keys[] = {
    {"kcuu1", key::up},      {"kri", key::up},         {"kcud1", key::down},
    {"kind", key::down},     {"kcub1", key::left},     {"kLFT", key::left},
    {"kcuf1", key::right},   {"kRIT", key::right},     {"khome", key::home},
    {"ka1", key::home},      {"kHOM", key::home},      {"kend", key::end},
    {"kc1", key::end},       {"kll", key::end},        {"kEND", key::end},
    {"kpp", key::page_up},   {"ka3", key::page_up},    {"kPRV", key::page_up},
    {"knp", key::page_down}, {"kc3", key::page_down},  {"kNXT", key::page_down},
    {"kich1", key::insert},  {"kIC", key::insert},     {"kdch1", key::del},
    {"kDC", key::del},       {"kcbt", key::shift_tab}, {"kent", key::enter},
    {"kbs", key::backspace},
};

// Each stem takes a modifier digit after it. No stem may be the beginning of another, since the
// lookup stops at the first that matches.
const struct {
    const char* stem;
    Nav key;
} extended_stems[] = {{"kUP", up},     {"kDN", down}, {"kLFT", left},    {"kRIT", right},
                      {"kHOM", home},  {"kEND", end}, {"kPRV", page_up}, {"kNXT", page_down},
                      {"kIC", insert}, {"kDC", del}};

// Bounds both the numbers accepted and the names listed, so the two stay in step.
constexpr int last_function_key = 63;

// Splits a number past F12 into a key and its modifiers. On the Linux console 13 becomes Shift-F3;
// elsewhere 29 falls in group 2 as key 5, which is Ctrl-F5, or -98.
int numbered_function_key(int n, bool linux_console)
{
    if (n <= 12)
        return function_key(n, Mods{});
    if (linux_console) {
        if (n > 20)
            return 0;
        Mods s;
        s.shift = true;
        return function_key(n - 10, s);
    }
    // xterm's numbering: 12 keys each for Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift.
    int group = (n - 1) / 12, k = (n - 1) % 12 + 1;
    Mods m;
    // Group 0 cannot occur here, as numbers up to 12 have already returned. In groups 3 and 5
    // function_key lets Ctrl or Alt win over Shift.
    m.shift = group == 1 || group == 3 || group == 5;
    m.ctrl = group == 2 || group == 3;
    m.alt = group == 4 || group == 5;
    return function_key(k, m);
}

}  // namespace

int key_from_extended_name(const char* name)
{
    if (name == nullptr)
        return 0;
    for (const auto& s : extended_stems) {
        size_t len = std::strlen(s.stem);
        if (std::strncmp(name, s.stem, len) != 0)
            continue;
        const char* rest = name + len;
        // Exactly one digit from 2 to 8 must follow. A bare stem fails on its terminating null,
        // before rest[1] is read.
        if (rest[0] < '2' || rest[0] > '8' || rest[1] != '\0')
            return 0;
        // The digit is xterm's modifier parameter itself: kLFT5 gives 5, hence Ctrl, and -115.
        return nav_key(s.key, mods_of(rest[0] - '0'));
    }
    return 0;
}

int key_of_capability(const char* name, bool linux_console)
{
    if (name == nullptr)
        return 0;
    // The first digit may not be 0, so kf0 and kf01 are no function keys.
    if (name[0] == 'k' && name[1] == 'f' && name[2] >= '1' && name[2] <= '9') {
        int n = 0;
        for (const char* d = name + 2; *d != '\0'; ++d) {
            // Testing n before it grows keeps a long run of digits from overflowing; a last digit
            // that takes it past the limit is caught after the loop.
            if (*d < '0' || *d > '9' || n > last_function_key)
                return 0;
            n = n * 10 + (*d - '0');
        }
        return n <= last_function_key ? numbered_function_key(n, linux_console) : 0;
    }
    // Whole names are compared first, so kLFT is found here while kLFT5 goes on to the stems.
    for (const Named& k : standard_keys)
        if (std::strcmp(name, k.name) == 0)
            return k.key;
    return key_from_extended_name(name);
}

// Builds the list from the same tables and limit the lookup uses, so a key added to a table
// appears in both. It takes no account of the terminal: kf21 to kf63 are listed although the Linux
// console's numbering gives 0 for them.
std::vector<std::string> key_capability_names()
{
    std::vector<std::string> names;
    for (int n = 1; n <= last_function_key; ++n)
        names.push_back("kf" + std::to_string(n));
    for (const Named& k : standard_keys)
        names.emplace_back(k.name);
    for (const auto& s : extended_stems)
        for (char m = '2'; m <= '8'; ++m)
            names.push_back(std::string(s.stem) + m);
    return names;
}

}  // namespace ui
