// The entry pop-up: a prompt and a one-line field holding the caller's text. The text starts
// selected, so that typing replaces it and Enter alone keeps it.
#include <algorithm>
#include <cstring>
#include <string>

#include "ui/keys.h"
#include "ui/kit.h"
#include "ui/kit_internal.h"

using namespace ui::kit;

namespace {

// Widest field on the screen; longer texts scroll inside it.
constexpr int max_field = v_cols - 6;

bool printable(int k) { return (k >= 32 && k < 127) || (k >= 128 && k < key::field_click); }

// The cursor stays between 0 and the text's length, and the length never exceeds `max`; vPopGetStr
// relies on the latter when it copies the text back.
struct Entry {
    std::string text;
    size_t cursor = 0;
    bool selected = true;
    size_t max = 0;
};

// Returns false for keys the field does not take.
bool edit(Entry& e, int k)
{
    if (printable(k)) {
        // The first typed character replaces the selected text, even when `max` is 0 and the
        // character itself is then refused.
        if (e.selected) {
            e.text.clear();
            e.cursor = 0;
        }
        e.selected = false;
        if (e.text.size() >= e.max)
            return false;
        // Typing inserts: "ac" with the cursor at 1 becomes "abc" with the cursor at 2.
        e.text.insert(e.cursor++, 1, static_cast<char>(k));
        return true;
    }
    if ((k == key::backspace || k == key::del) && e.selected) {
        e.text.clear();
        e.cursor = 0;
        e.selected = false;
        return true;
    }
    // From here on the text is kept, and even a key the field refuses ends the selection.
    e.selected = false;
    switch (k) {
    case key::backspace:
        if (e.cursor == 0)
            return false;
        e.text.erase(--e.cursor, 1);
        return true;
    case key::del:
        if (e.cursor >= e.text.size())
            return false;
        e.text.erase(e.cursor, 1);
        return true;
    case key::left:
        // At either end the arrows do nothing but still count as taken, so they do not ring the
        // bell as Backspace at the start does.
        if (e.cursor > 0)
            --e.cursor;
        return true;
    case key::right:
        if (e.cursor < e.text.size())
            ++e.cursor;
        return true;
    case key::home: e.cursor = 0; return true;
    case key::end: e.cursor = e.text.size(); return true;
    default: return false;
    }
}

// The offset is the first character shown. It belongs to the caller and changes only when the
// cursor leaves the visible part: with a width of 74, a cursor at 80 moves it from 0 to 7 and
// shows the cursor in the last cell.
void draw_field(const Entry& e, int row, int col, int width, size_t& offset)
{
    if (e.cursor < offset)
        offset = e.cursor;
    if (e.cursor >= offset + static_cast<size_t>(width))
        offset = e.cursor - width + 1;
    const Palette& pal = palette();
    for (int i = 0; i < width; ++i) {
        size_t at = offset + i;
        // The cast keeps characters from 128 up from turning into negative codes.
        int ch = at < e.text.size() ? static_cast<unsigned char>(e.text[at]) : ' ';
        int attr = (e.selected && at < e.text.size()) ? pal.selection : pal.field;
        set_cell(row, col + i, ch, attr);
    }
    set_cursor(row, col + static_cast<int>(e.cursor - offset));
    screen.cursor_visible = true;
    changed();
}

}  // namespace

// `buf` needs room for max + 1 bytes, because the closing zero may land at buf[max]. It is written
// only on Enter; Esc leaves the caller's text as it was.
int vPopGetStr(int row, int col, const char* prompt, char* buf, int max)
{
    if (buf == nullptr || max < 0)
        return key::esc;
    Entry e;
    e.max = static_cast<size_t>(max);
    // At most `max` bytes are read, so a longer text is cut to the limit.
    e.text.assign(buf, strnlen(buf, e.max));
    e.cursor = e.text.size();

    // The extra cell gives the cursor a place after the last character of a full field.
    int field = std::min(max + 1, max_field);
    int inner = std::max(text_width(prompt), field);
    Popup p = popup_open(row, col, 4, inner + 4, nullptr);
    int top = p.frame.top, left = p.frame.left + 2;
    put_text(top + 1, left, p.frame.right - 2, palette().text, prompt);
    size_t offset = 0;

    int result = 0;
    while (result == 0) {
        draw_field(e, top + 2, left, field, offset);
        Input in = read_input();
        // Captured clicks are ignored without the bell.
        if (in.click)
            continue;
        if (in.code == key::enter) {
            std::memcpy(buf, e.text.data(), e.text.size());
            buf[e.text.size()] = '\0';
            result = key::enter;
        } else if (in.code == key::esc) {
            result = key::esc;
        } else if (!edit(e, in.code)) {
            vBell();
        }
    }
    // Closing also returns the cursor that draw_field moved and made visible.
    popup_close(p);
    return result;
}
