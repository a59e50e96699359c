// Key decoding for the terminal backend. PC scan codes of the keys with modifiers:
// F1..F10 59..68, Shift 84..93, Ctrl 94..103, Alt 104..113; F11/F12 133/134, with Shift
// 135/136, Ctrl 137/138, Alt 139/140.
#include "ui/terminal_keys.h"

#include <ncurses.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/cp437.h"
#include "ui/keys.h"

namespace ui {

namespace {

struct Mods {
    bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4).
Mods mods_of(int param)
{
    Mods m;
    if (param < 2)
        return m;
    int bits = param - 1;
    m.shift = bits & 1;
    m.alt = bits & 2;
    m.ctrl = bits & 4;
    return m;
}

int function_key(int n, Mods m)
{
    if (n >= 1 && n <= 10) {
        if (m.alt)
            return -(104 + n - 1);
        if (m.ctrl)
            return -(94 + n - 1);
        if (m.shift)
            return -(84 + n - 1);
        return -(59 + n - 1);
    }
    if (n == 11 || n == 12) {
        int i = n - 11;
        if (m.alt)
            return -(139 + i);
        if (m.ctrl)
            return -(137 + i);
        if (m.shift)
            return -(135 + i);
        return -(133 + i);
    }
    return 0;
}

enum Nav { up, down, left, right, home, end, page_up, page_down, insert, del };

// Shift with a cursor key gives the plain key, as on the PC.
int nav_key(Nav k, Mods m)
{
    static const int plain[] = {key::up,  key::down,    key::left,      key::right,  key::home,
                                key::end, key::page_up, key::page_down, key::insert, key::del};
    static const int ctrl[] = {-141, -145, -115, -116, -119, -117, -132, -118, -146, -147};
    static const int alt[] = {-152, -160, -155, -157, -151, -159, -153, -161, -162, -163};
    if (m.alt)
        return alt[k];
    if (m.ctrl)
        return ctrl[k];
    return plain[k];
}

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

struct Parser {
    const std::vector<int>& in;
    std::vector<int> out;
    size_t i = 0;

    bool byte_at(size_t j) const { return j < in.size() && in[j] >= 0 && in[j] < 256; }
    void emit(int code)
    {
        if (code != 0)
            out.push_back(code);
    }

    // ESC [ ... : parameters, then a final byte. An incomplete sequence is dropped.
    void csi(size_t j)
    {
        if (byte_at(j) && in[j] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
            if (byte_at(j + 1) && in[j + 1] >= 'A' && in[j + 1] <= 'E')
                emit(function_key(in[j + 1] - 'A' + 1, Mods{}));
            i = j + 2;
            return;
        }
        if (byte_at(j) && in[j] == 'M') {  // an X10 mouse report ncurses did not take
            i = j + 4;
            return;
        }
        bool private_marker = byte_at(j) && (in[j] == '<' || in[j] == '?' || in[j] == '>');
        if (private_marker)
            ++j;
        int params[4] = {0, 0, 0, 0};
        int count = 0;
        bool digits = false;
        for (; byte_at(j); ++j) {
            int c = in[j];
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
        if (!byte_at(j)) {
            i = in.size();
            return;
        }
        int final = in[j];
        i = j + 1;
        if (private_marker)
            return;  // SGR mouse reports and replies: not keys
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
        if (byte_at(j) && in[j] >= '2' && in[j] <= '8')
            m = mods_of(in[j++] - '0');
        if (!byte_at(j)) {
            i = in.size();
            return;
        }
        emit(letter_final(in[j], m));
        i = j + 1;
    }

    void escape()
    {
        size_t j = i + 1;
        if (!byte_at(j)) {  // Esc alone, or Esc before a key ncurses decoded
            emit(key::esc);
            i = j;
            return;
        }
        int c = in[j];
        if (c == '[')
            return csi(j + 1);
        if (c == 'O' && byte_at(j + 1) && in[j + 1] != 27)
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

    // A byte above 0x7F: a UTF-8 character when the bytes make one, else Alt by the 8-bit
    // meta convention.
    void high_byte()
    {
        int c = in[i];
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
        if (extra > 0 && c <= 0xF4) {
            char32_t u = static_cast<char32_t>(c & (0x3F >> extra));
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                if (!byte_at(i + k) || (in[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                u = (u << 6) | static_cast<char32_t>(in[i + k] & 0x3F);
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

    void run(bool linux_console)
    {
        while (i < in.size()) {
            int c = in[i];
            if (c >= KEY_MIN) {
                emit(curses_key(c, linux_console));
                ++i;
            } else if (c == 27) {
                escape();
            } else if (c >= 0x80 && c < 256) {
                high_byte();
            } else if (c >= 0 && c < 0x80) {
                emit(plain_char(c));
                ++i;
            } else {
                ++i;
            }
        }
    }

    static int curses_key(int c, bool linux_console)
    {
        if (c >= KEY_F(1) && c <= KEY_F(63)) {
            int n = c - KEY_F(0);
            if (n <= 12)
                return function_key(n, Mods{});
            if (linux_console) {
                if (n <= 20) {
                    Mods s;
                    s.shift = true;
                    return function_key(n - 10, s);
                }
                return 0;
            }
            // xterm's numbering: 12 keys each for Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift.
            int group = (n - 1) / 12, k = (n - 1) % 12 + 1;
            Mods m;
            m.shift = group == 1 || group == 3 || group == 5;
            m.ctrl = group == 2 || group == 3;
            m.alt = group == 4 || group == 5;
            return function_key(k, m);
        }
        switch (c) {
        case KEY_UP:
        case KEY_SR: return key::up;
        case KEY_DOWN:
        case KEY_SF: return key::down;
        case KEY_LEFT:
        case KEY_SLEFT: return key::left;
        case KEY_RIGHT:
        case KEY_SRIGHT: return key::right;
        case KEY_HOME:
        case KEY_A1:
        case KEY_SHOME: return key::home;
        case KEY_END:
        case KEY_C1:
        case KEY_LL:
        case KEY_SEND: return key::end;
        case KEY_PPAGE:
        case KEY_A3:
        case KEY_SPREVIOUS: return key::page_up;
        case KEY_NPAGE:
        case KEY_C3:
        case KEY_SNEXT: return key::page_down;
        case KEY_IC:
        case KEY_SIC: return key::insert;
        case KEY_DC:
        case KEY_SDC: return key::del;
        case KEY_BTAB: return key::shift_tab;
        case KEY_ENTER: return key::enter;
        case KEY_BACKSPACE: return key::backspace;
        default: return 0;
        }
    }
};

}  // namespace

std::vector<int> decode_keys(const std::vector<int>& input, bool linux_console)
{
    Parser p{input, {}};
    p.run(linux_console);
    return p.out;
}

namespace {

bool is_byte(int c) { return c >= 0 && c < 256; }

// The unfinished part of an escape sequence that starts at `esc` and runs to the end.
size_t unfinished_escape(const std::vector<int>& in, size_t esc)
{
    size_t n = in.size(), j = esc + 1;
    if (j == n)
        return 0;        // a lone Esc
    if (in[j] == 'O') {  // Alt-O, or SS3 with a modifier still to come
        return j + 2 == n && in[j + 1] >= '2' && in[j + 1] <= '8' ? n - esc : 0;
    }
    if (in[j] != '[')
        return 0;
    ++j;
    if (j == n)
        return n - esc;
    if (in[j] == '[')
        return j + 1 == n ? n - esc : 0;  // the Linux console's F1..F5
    if (in[j] == 'M')
        return n - (j + 1) < 3 ? n - esc : 0;  // an X10 mouse report
    if (in[j] == '<' || in[j] == '?' || in[j] == '>')
        ++j;
    for (; j < n; ++j) {
        int c = in[j];
        if (!(c >= '0' && c <= '9') && c != ';' && c != ':')
            return 0;  // it has its final
    }
    return n - esc;
}

// The lead byte of a UTF-8 character near the end whose continuation bytes have not come.
size_t unfinished_utf8(const std::vector<int>& in)
{
    size_t n = in.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        int c = in[n - back];
        if (!is_byte(c))
            return 0;
        if ((c & 0xC0) == 0x80)
            continue;  // a continuation byte: look further back
        int extra = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
        return extra >= static_cast<int>(back) ? back : 0;
    }
    return 0;
}

}  // namespace

size_t unfinished_tail(const std::vector<int>& input)
{
    // Only the bytes after the last code ncurses decoded can still be waiting for more.
    size_t from = input.size();
    while (from > 0 && is_byte(input[from - 1]))
        --from;
    size_t esc = input.size();
    for (size_t k = input.size(); k > from; --k)
        if (input[k - 1] == 27) {
            esc = k - 1;
            break;
        }
    size_t tail = esc < input.size() ? unfinished_escape(input, esc) : 0;
    return std::max(tail, unfinished_utf8(input));
}

int key_from_extended_name(const char* name)
{
    if (name == nullptr)
        return 0;
    static const struct {
        const char* stem;
        Nav key;
    } stems[] = {{"kUP", up},     {"kDN", down}, {"kLFT", left},    {"kRIT", right},
                 {"kHOM", home},  {"kEND", end}, {"kPRV", page_up}, {"kNXT", page_down},
                 {"kIC", insert}, {"kDC", del}};
    for (const auto& s : stems) {
        size_t len = std::strlen(s.stem);
        if (std::strncmp(name, s.stem, len) != 0)
            continue;
        const char* rest = name + len;
        if (rest[0] < '2' || rest[0] > '8' || rest[1] != '\0')
            return 0;
        return nav_key(s.key, mods_of(rest[0] - '0'));
    }
    return 0;
}

}  // namespace ui
