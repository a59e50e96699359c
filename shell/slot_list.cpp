#include <cstdio>
#include <string>
#include <vector>

#include "shell/library.h"
#include "ui/kit.h"

// One line a slot: its number from 1, right-aligned to the widest, then its name. The list is
// one column that scrolls, however many slots the file holds, and its title is the file's
// name, so the user sees which file the slots belong to.
int choose_slot(const library_file& lib)
{
    const int count = static_cast<int>(lib.contents.slots.size());
    const int digits = static_cast<int>(std::to_string(count).size());
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, "%*d", digits, k + 1);
        std::string name = shown_slot_name(lib, k);
        lines.push_back(name.empty() ? std::string(number) : std::string(number) + "  " + name);
    }
    std::vector<const char*> names;
    names.reserve(lines.size() + 1);
    for (const std::string& line : lines)
        names.push_back(line.c_str());
    names.push_back(nullptr);
    return vPopMenuSL(-1, -1, names.data(), 1, v_std_esc, lib.name) - 1;
}
