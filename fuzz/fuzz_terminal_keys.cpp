// Whatever a terminal sends, the key decoder gives only codes the kit can deliver: a
// character 1..255 or the minus of a scan code, never 0 and never a code beyond a byte that
// the editor would take for another key. The first byte says whether the terminal is the
// Linux console; then each byte is a byte of the burst, except 0xFF, which with the next two
// bytes stands for an ncurses key code. The bytes after a 0xFE are also looked up as the name
// of a key with modifiers from the terminal description.
#include <ncurses.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/terminal_keys.h"

namespace {

using fuzz::check;

bool deliverable(int code) { return code != 0 && code >= -255 && code <= 255; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::reader in{data, size};
    const bool linux_console = in.byte() & 1;
    std::vector<int> burst;
    std::string name;
    bool naming = false;
    while (in.size > 0) {
        uint8_t b = in.byte();
        if (naming) {
            name += static_cast<char>(b);
        } else if (b == 0xFE) {
            naming = true;
        } else if (b == 0xFF) {
            int k = in.byte() | ((in.byte() & 1) << 8);
            burst.push_back(KEY_MIN + k);
        } else {
            burst.push_back(b);
        }
    }
    for (int code : ui::decode_keys(burst, linux_console))
        check(deliverable(code));
    if (naming) {
        int code = ui::key_from_extended_name(name.c_str());
        check(code == 0 || deliverable(code));
    }
    return 0;
}
