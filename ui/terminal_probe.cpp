// Asking the terminal database about TERM. Only its descriptions are used: nothing here
// writes to the terminal or changes its modes.
#include "ui/terminal_description.h"

// After our headers: term.h defines macros (bell, cursor_visible, lines) that would clash.
#include <ncurses.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

namespace ui {

namespace {

const char* string_capability(const char* name)
{
    const char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

std::string string_of(const char* name) { return without_delays(string_capability(name)); }

// Mouse reports of presses and releases: xterm's own switch where the description names it,
// else the X10-style reports, with the SGR form asked for too where the terminal's keys say
// it reports that way.
void describe_mouse(TerminalDescription& d)
{
    if (const char* xm = string_capability("XM")) {
        d.mouse_on = without_delays(tiparm(xm, 1));
        d.mouse_off = without_delays(tiparm(xm, 0));
        return;
    }
    const char* kmous = string_capability("kmous");
    bool sgr = kmous != nullptr && std::strcmp(kmous, "\033[<") == 0;
    d.mouse_on = sgr ? "\033[?1000h\033[?1006h" : "\033[?1000h";
    d.mouse_off = sgr ? "\033[?1006l\033[?1000l" : "\033[?1000l";
}

}  // namespace

std::string without_delays(const char* capability)
{
    std::string out;
    if (capability == nullptr)
        return out;
    for (const char* p = capability; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close != nullptr) {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// The screen is written with ECMA-48's sequences; a terminal whose cursor positioning is not
// that is not one of the terminals the program can draw on.
bool terminal_usable()
{
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK)
        return false;
    const char* cup = string_capability("cup");
    bool ecma48 = false;
    if (cup != nullptr) {
        const char* moved = tiparm(cup, 4, 9);
        ecma48 = moved != nullptr && std::strcmp(moved, "\033[5;10H") == 0;
    }
    del_curterm(cur_term);
    return ecma48;
}

TerminalDescription describe_terminal(bool linux_console)
{
    TerminalDescription d;
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
        d.mouse_on = "\033[?1000h";
        d.mouse_off = "\033[?1000l";
        return d;
    }
    d.colours = string_capability("setaf") != nullptr ? tigetnum(const_cast<char*>("colors")) : 0;
    d.colours = d.colours > 0 ? d.colours : 0;
    d.repeat = string_capability("rep") != nullptr;
    d.erase_line = tigetflag(const_cast<char*>("bce")) > 0 && string_of("el") == "\033[K";
    d.wraps_at_margin = tigetflag(const_cast<char*>("am")) > 0;
    d.delayed_wrap = tigetflag(const_cast<char*>("xenl")) > 0;
    int h = tigetnum(const_cast<char*>("lines"));
    int w = tigetnum(const_cast<char*>("cols"));
    d.height = h > 0 ? h : 0;
    d.width = w > 0 ? w : 0;
    d.enter_screen = string_of("smcup");
    d.leave_screen = string_of("rmcup");
    d.keypad_on = string_of("smkx");
    d.keypad_off = string_of("rmkx");
    describe_mouse(d);
    for (const std::string& name : key_capability_names()) {
        std::string bytes = string_of(name.c_str());
        int key = key_of_capability(name.c_str(), linux_console);
        if (key != 0 && bytes.size() > 1 && bytes[0] == '\033')
            d.keys.push_back(KeySequence{bytes, key});
    }
    del_curterm(cur_term);
    return d;
}

}  // namespace ui
