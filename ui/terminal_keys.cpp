// Decoding the terminal's input: keys by the forms xterm, tmux, rxvt and the Linux console
// send, then by the terminal's description; mouse reports in xterm's two forms.
#include "ui/terminal_keys.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/cp437.h"
#include "ui/keys.h"
#include "ui/terminal_key_codes.h"

namespace ui {

namespace {

using namespace key_codes;

// A character with Alt held: Alt-letters and Alt-digits have scan codes of their own.
int alt_char(int c)
{
    if (int a = key::alt_of(c); a != 0)
        return a;
    if (c >= '1' && c <= '9')
        return -(120 + c - '1');
    if (c == '0')
        return -129;
    if (c == '-')
        return -130;
    if (c == '=')
        return -131;
    return 0;
}

int plain_char(int c)
{
    if (c == '\r' || c == '\n')
        return key::enter;
    if (c == 127 || c == 8)
        return key::backspace;
    if (c == 0)
        return 0;
    return c;
}

// The number of a "CSI n ~" key: cursor block and function keys. On the Linux console and
// in rxvt, 25..34 are F13..F20, which are Shift-F3..Shift-F10.
int tilde_key(int n, Mods m)
{
    switch (n) {
    case 1:
    case 7: return nav_key(home, m);
    case 2: return nav_key(insert, m);
    case 3: return nav_key(del, m);
    case 4:
    case 8: return nav_key(end, m);
    case 5: return nav_key(page_up, m);
    case 6: return nav_key(page_down, m);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(n - 10, m);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(n - 11, m);
    case 23:
    case 24: return function_key(n - 12, m);
    case 25:
    case 26: {
        Mods s = m;
        s.shift = true;
        return function_key(n - 22, s);
    }
    case 28:
    case 29: {
        Mods s = m;
        s.shift = true;
        return function_key(n - 23, s);
    }
    case 31:
    case 32:
    case 33:
    case 34: {
        Mods s = m;
        s.shift = true;
        return function_key(n - 24, s);
    }
    default: return 0;
    }
}

int letter_final(int final, Mods m)
{
    switch (final) {
    case 'A': return nav_key(up, m);
    case 'B': return nav_key(down, m);
    case 'C': return nav_key(right, m);
    case 'D': return nav_key(left, m);
    case 'H': return nav_key(home, m);
    case 'F': return nav_key(end, m);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return function_key(final - 'P' + 1, m);
    case 'Z': return key::shift_tab;
    case 'M': return key::enter;  // keypad Enter in application mode
    default: return 0;
    }
}

// A key in the "CSI code ; modifiers u" form that some terminals and tmux use for keys
// with modifiers. The code is a Unicode character: beyond ASCII it becomes its code page
// byte, and one the code page lacks is dropped, as a typed UTF-8 character is. Passed on as
// it came, a code above 255 would reach the editor as some other key.
int unicode_final(int code, Mods m)
{
    if (code >= 0x80) {
        int ch = unicode_to_cp437(static_cast<char32_t>(code));
        return !m.alt && ch >= 0x80 ? ch : 0;
    }
    if (m.alt)
        return alt_char(code);
    if (m.ctrl && code >= 'a' && code <= 'z')
        return code - 'a' + 1;
    if (m.ctrl && code >= 'A' && code <= 'Z')
        return code - 'A' + 1;
    if (code == 9 && m.shift)
        return key::shift_tab;
    return plain_char(code);
}

// A mouse report's button byte (without xterm's offset of 32 in the X10 form): the low two
// bits name the button (3 is a release in the X10 form), 4, 8 and 16 are modifiers, 32 motion,
// 64 and up the wheel and further buttons.
InputEvent::Kind press_of(int button)
{
    if (button < 0 || (button & ~0x1C) > 3)
        return InputEvent::none;  // motion, the wheel, buttons past the third
    switch (button & 3) {
    case 0: return InputEvent::left_click;
    case 2: return InputEvent::right_click;
    default: return InputEvent::none;
    }
}

struct Parser {
    const std::string& in;
    const KeyTable& table;
    std::vector<InputEvent> out;
    size_t i = 0;

    bool has(size_t j) const { return j < in.size(); }
    int at(size_t j) const { return static_cast<unsigned char>(in[j]); }

    void emit(int code)
    {
        if (code == 0)
            return;
        InputEvent e;
        e.kind = InputEvent::key_press;
        e.key = code;
        out.push_back(e);
    }

    void click(InputEvent::Kind kind, int row, int col)
    {
        if (kind == InputEvent::none || row < 0 || col < 0)
            return;
        InputEvent e;
        e.kind = kind;
        e.row = row;
        e.col = col;
        out.push_back(e);
    }

    // ESC [ M b x y: each byte 32 more than its value, the cell 1-based.
    void x10_mouse(size_t j)
    {
        if (!has(j + 2)) {
            i = in.size();
            return;
        }
        click(press_of(at(j) - 32), at(j + 2) - 33, at(j + 1) - 33);
        i = j + 3;
    }

    // ESC [ ... : parameters, then a final byte. An incomplete sequence is dropped.
    void csi(size_t j)
    {
        if (has(j) && at(j) == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
            if (has(j + 1) && at(j + 1) >= 'A' && at(j + 1) <= 'E')
                emit(function_key(at(j + 1) - 'A' + 1, Mods{}));
            i = j + 2;
            return;
        }
        if (has(j) && at(j) == 'M')
            return x10_mouse(j + 1);
        int marker = has(j) && (at(j) == '<' || at(j) == '?' || at(j) == '>') ? at(j) : 0;
        if (marker != 0)
            ++j;
        int params[4] = {0, 0, 0, 0};
        int count = 0;
        bool digits = false;
        for (; has(j); ++j) {
            int c = at(j);
            if (c >= '0' && c <= '9') {
                if (count < 4 && params[count] < 100000)
                    params[count] = params[count] * 10 + c - '0';
                digits = true;
            } else if (c == ';' || c == ':') {
                if (count < 4)
                    ++count;
            } else {
                break;
            }
        }
        if (!has(j)) {
            i = in.size();
            return;
        }
        int final = at(j);
        i = j + 1;
        if (marker == '<' && (final == 'M' || final == 'm')) {  // an SGR mouse report
            if (final == 'M' && count == 2)
                click(press_of(params[0]), params[2] - 1, params[1] - 1);
            return;
        }
        if (marker != 0)
            return;  // the terminal's replies: not keys
        int n = count + (digits || count > 0 ? 1 : 0);
        Mods m = mods_of(n >= 2 ? params[1] : 0);
        switch (final) {
        case '~': emit(tilde_key(params[0], m)); break;
        case '$':
            m.shift = true;
            emit(tilde_key(params[0], m));
            break;  // rxvt
        case '^':
            m.ctrl = true;
            emit(tilde_key(params[0], m));
            break;
        case '@':
            m.ctrl = m.shift = true;
            emit(tilde_key(params[0], m));
            break;
        case 'u': emit(unicode_final(params[0], m)); break;
        default: emit(letter_final(final, m)); break;
        }
    }

    // ESC O [modifier] final: xterm's application keys and F1..F4.
    void ss3(size_t j)
    {
        Mods m;
        if (has(j) && at(j) >= '2' && at(j) <= '8')
            m = mods_of(at(j++) - '0');
        if (!has(j)) {
            i = in.size();
            return;
        }
        emit(letter_final(at(j), m));
        i = j + 1;
    }

    void escape()
    {
        size_t j = i + 1;
        if (!has(j)) {  // Esc alone
            emit(key::esc);
            i = j;
            return;
        }
        int c = at(j);
        if (c == '[')
            return csi(j + 1);
        if (c == 'O' && has(j + 1) && at(j + 1) != 27)
            return ss3(j + 1);
        if (c == 27) {
            emit(key::esc);
            i = j;
            return;
        }
        int alt = alt_char(c);
        if (alt != 0) {
            emit(alt);
        } else {
            emit(key::esc);
            emit(plain_char(c));
        }
        i = j + 1;
    }

    // The longest sequence of the table that the input holds at `i`; null for none.
    const KeySequence* table_match() const
    {
        const KeySequence* best = nullptr;
        for (const KeySequence& k : table)
            if (k.bytes.size() > 1 && in.compare(i, k.bytes.size(), k.bytes) == 0 &&
                (best == nullptr || k.bytes.size() > best->bytes.size()))
                best = &k;
        return best;
    }

    // A sequence the built-in forms make nothing of is the table's key where it has one.
    void escape_or_table()
    {
        size_t from = i, made = out.size();
        escape();
        if (out.size() != made || table.empty())
            return;
        size_t after = i;
        i = from;
        if (const KeySequence* k = table_match()) {
            emit(k->key);
            i = from + k->bytes.size();
        } else {
            i = after;
        }
    }

    // A byte above 0x7F: a UTF-8 character when the bytes make one, else Alt by the 8-bit
    // meta convention.
    void high_byte()
    {
        int c = at(i);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
        if (extra > 0 && c <= 0xF4) {
            char32_t u = static_cast<char32_t>(c & (0x3F >> extra));
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                if (!has(i + k) || (at(i + k) & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                u = (u << 6) | static_cast<char32_t>(at(i + k) & 0x3F);
            }
            if (ok) {
                int ch = unicode_to_cp437(u);
                if (ch >= 0x80)
                    emit(ch);
                i += static_cast<size_t>(extra) + 1;
                return;
            }
        }
        emit(alt_char(c & 0x7F));
        ++i;
    }

    void run()
    {
        while (i < in.size()) {
            int c = at(i);
            if (c == 27) {
                escape_or_table();
            } else if (c >= 0x80) {
                high_byte();
            } else {
                emit(plain_char(c));
                ++i;
            }
        }
    }
};

// The unfinished part of an escape sequence that starts at `esc` and runs to the end.
Unfinished unfinished_escape(const std::string& in, size_t esc)
{
    auto at = [&](size_t j) { return static_cast<unsigned char>(in[j]); };
    size_t n = in.size(), j = esc + 1;
    if (j == n)
        return {1, true};  // a lone Esc
    if (at(j) == 'O') {    // Alt-O, or SS3 with its final or a modifier still to come
        if (j + 1 == n)
            return {2, true};
        return j + 2 == n && at(j + 1) >= '2' && at(j + 1) <= '8' ? Unfinished{n - esc, false}
                                                                  : Unfinished{};
    }
    if (at(j) != '[')
        return {};
    ++j;
    if (j == n)
        return {n - esc, false};
    if (at(j) == '[')
        return j + 1 == n ? Unfinished{n - esc, false} : Unfinished{};  // Linux F1..F5
    if (at(j) == 'M')
        return n - (j + 1) < 3 ? Unfinished{n - esc, false} : Unfinished{};  // X10 mouse
    if (at(j) == '<' || at(j) == '?' || at(j) == '>')
        ++j;
    for (; j < n; ++j) {
        int c = at(j);
        if (!(c >= '0' && c <= '9') && c != ';' && c != ':')
            return {};  // it has its final
    }
    return {n - esc, false};
}

// The lead byte of a UTF-8 character near the end whose continuation bytes have not come.
size_t unfinished_utf8(const std::string& in)
{
    size_t n = in.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        int c = static_cast<unsigned char>(in[n - back]);
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
        return extra >= static_cast<int>(back) ? back : 0;
    }
    return 0;
}

}  // namespace

std::vector<InputEvent> decode_input(const std::string& input, const KeyTable& table)
{
    Parser p{input, table, {}};
    p.run();
    return p.out;
}

std::vector<int> decode_keys(const std::string& input)
{
    std::vector<int> keys;
    for (const InputEvent& e : decode_input(input, {}))
        if (e.kind == InputEvent::key_press)
            keys.push_back(e.key);
    return keys;
}

Unfinished unfinished_tail(const std::string& input)
{
    size_t esc = input.rfind('\033');
    Unfinished tail = esc != std::string::npos ? unfinished_escape(input, esc) : Unfinished{};
    size_t utf8 = unfinished_utf8(input);
    if (utf8 > tail.length)
        return {utf8, false};
    return tail;
}

}  // namespace ui
