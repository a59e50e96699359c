// Whatever a terminal sends, the input decoder gives only what the kit can deliver: keys that
// are a character 1..255 or the minus of a scan code, never 0 and never a code beyond a byte
// that the editor would take for another key, and clicks at cells that exist (not below 0).
// The first byte says whether the terminal is the Linux console; then each byte is a byte of
// the terminal's input, except 0xFD, after which the key reader looks again 0 to 255 ms later
// (the next byte). The bytes after a 0xFE are looked up as a key capability's name.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ui/terminal_key_reader.h"
#include "ui/terminal_keys.h"

namespace {

using fuzz::check;

bool deliverable(int code) { return code != 0 && code >= -255 && code <= 255; }

void check_events(const std::vector<ui::InputEvent>& events)
{
    for (const ui::InputEvent& e : events) {
        if (e.kind == ui::InputEvent::key_press)
            check(deliverable(e.key));
        else
            check(e.kind != ui::InputEvent::none && e.row >= 0 && e.col >= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::reader in{data, size};
    const bool linux_console = in.byte() & 1;
    const ui::KeyTable table = {{"\033[c", -77}, {"\033Oz", -134}};
    ui::KeyReader reader(table);
    ui::KeyReader::Clock::time_point now{};
    std::vector<ui::InputEvent> read;
    std::string all, burst, name;
    bool naming = false;
    while (in.size > 0) {
        uint8_t b = in.byte();
        if (naming) {
            name += static_cast<char>(b);
        } else if (b == 0xFE) {
            naming = true;
        } else if (b == 0xFD) {
            reader.take(burst, now, read);
            burst.clear();
            now += std::chrono::milliseconds(in.byte());
        } else {
            burst += static_cast<char>(b);
            all += static_cast<char>(b);
        }
    }
    reader.take(burst, now, read);
    reader.take("", now + std::chrono::seconds(1), read);
    check(!reader.holding());
    check_events(read);
    check_events(ui::decode_input(all, table));
    check(ui::unfinished_tail(all).length <= all.size());
    if (naming) {
        int code = ui::key_of_capability(name.c_str(), linux_console);
        check(code == 0 || deliverable(code));
    }
    return 0;
}
