#include <gtest/gtest.h>
#include <ncurses.h>

#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/terminal_keys.h"

namespace {

std::vector<int> bytes(const std::string& s)
{
    std::vector<int> out;
    for (char c : s)
        out.push_back(static_cast<unsigned char>(c));
    return out;
}

struct Case {
    const char* what;
    std::vector<int> input;
    std::vector<int> keys;
};

void check(const std::vector<Case>& cases, bool linux_console)
{
    for (const Case& c : cases)
        EXPECT_EQ(ui::decode_keys(c.input, linux_console), c.keys) << c.what;
}

}  // namespace

TEST(TerminalKeys, XtermAndTmuxSequences)
{
    // clang-format off
    check({
              {"plain text", bytes("aZ1 "), {'a', 'Z', '1', ' '}},
              {"Enter as CR, LF, keypad", {13, 10, KEY_ENTER}, {13, 13, 13}},
              {"Backspace three ways", {127, 8, KEY_BACKSPACE}, {8, 8, 8}},
              {"Tab and Shift-Tab", {9, KEY_BTAB}, {9, key::shift_tab}},
              {"Shift-Tab raw", bytes("\x1b[Z"), {key::shift_tab}},
              {"lone Esc", {27}, {key::esc}},
              {"Esc Esc", {27, 27}, {key::esc, key::esc}},
              {"Alt-letters", bytes("\x1bh\x1bQ\x1bx"), {key::alt_h, key::alt_q, key::alt_x}},
              {"8-bit meta Alt-h", {0x80 | 'h'}, {key::alt_h}},
              {"F1..F4 ss3", bytes("\x1bOP\x1bOQ\x1bOR\x1bOS"), {key::f1, key::f2, key::f3, key::f4}},
              {"F5, F9, F10, F11, F12", bytes("\x1b[15~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"),
               {key::f5, key::f9, key::f10, key::f11, key::f12}},
              {"Shift-F1 and Shift-F3", bytes("\x1b[1;2P\x1b[1;2R"), {key::shift_f1, key::shift_f3}},
              {"Shift-F10", bytes("\x1b[21;2~"), {key::shift_f10}},
              {"Ctrl-F1, Ctrl-F10", bytes("\x1b[1;5P\x1b[21;5~"), {key::ctrl_f1, key::ctrl_f10}},
              {"Alt-F9, Alt-F10", bytes("\x1b[20;3~\x1b[21;3~"), {key::alt_f9, key::alt_f10}},
              {"Alt-F1", bytes("\x1b[1;3P"), {key::alt_f1}},
              {"arrows csi and ss3", bytes("\x1b[A\x1b[B\x1bOC\x1bOD"),
               {key::up, key::down, key::right, key::left}},
              {"Home/End", bytes("\x1b[H\x1b[F\x1bOH\x1b[1~\x1b[4~"),
               {key::home, key::end, key::home, key::home, key::end}},
              {"Ins/Del/PgUp/PgDn", bytes("\x1b[2~\x1b[3~\x1b[5~\x1b[6~"),
               {key::insert, key::del, key::page_up, key::page_down}},
              {"Shift-arrow is the arrow", bytes("\x1b[1;2A"), {key::up}},
              {"Ctrl-Left", bytes("\x1b[1;5D"), {-115}},
              {"SGR mouse report is no key", bytes("\x1b[<0;10;5Mx"), {'x'}},
              {"incomplete sequence dropped", bytes("\x1b[1;"), {}},
              {"UTF-8 typed into CP437", bytes("\xc3\xa9\xc3\x9c"), {0x82, 0x9A}},
              {"Ctrl-letters pass", {1, 6}, {1, 6}},
              {"modified key in CSI u form", bytes("\x1b[104;3u"), {key::alt_h}},
          },
          false);
    // clang-format on
}

TEST(TerminalKeys, NcursesKeyCodes)
{
    // clang-format off
    check({
              {"F1..F12", {KEY_F(1), KEY_F(10), KEY_F(11), KEY_F(12)},
               {key::f1, key::f10, key::f11, key::f12}},
              {"xterm Shift-F1, Shift-F3, Shift-F10", {KEY_F(13), KEY_F(15), KEY_F(22)},
               {key::shift_f1, key::shift_f3, key::shift_f10}},
              {"xterm Ctrl-F1", {KEY_F(25)}, {key::ctrl_f1}},
              {"xterm Alt-F1, Alt-F9, Alt-F10", {KEY_F(49), KEY_F(57), KEY_F(58)},
               {key::alt_f1, key::alt_f9, key::alt_f10}},
              {"cursor block", {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END},
               {key::up, key::down, key::left, key::right, key::home, key::end}},
              {"pages, Ins, Del", {KEY_PPAGE, KEY_NPAGE, KEY_IC, KEY_DC},
               {key::page_up, key::page_down, key::insert, key::del}},
              {"Esc before a decoded key", {27, KEY_F(1)}, {key::esc, key::f1}},
          },
          false);
    // clang-format on
}

TEST(TerminalKeys, LinuxConsole)
{
    // clang-format off
    check({
              {"F1..F5", bytes("\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"),
               {key::f1, key::f2, key::f3, key::f4, key::f5}},
              {"F6..F10", bytes("\x1b[17~\x1b[21~"), {key::f6, key::f10}},
              {"Shift-F3 as F13, Shift-F10 as F20", bytes("\x1b[25~\x1b[34~"),
               {key::shift_f3, key::shift_f10}},
              {"ncurses F13 is Shift-F3 there", {KEY_F(13), KEY_F(20)},
               {key::shift_f3, key::shift_f10}},
              {"Home/End", bytes("\x1b[1~\x1b[4~"), {key::home, key::end}},
          },
          true);
    // clang-format on
}

TEST(TerminalKeys, ExtendedNames)
{
    EXPECT_EQ(ui::key_from_extended_name("kLFT5"), -115);
    EXPECT_EQ(ui::key_from_extended_name("kRIT5"), -116);
    EXPECT_EQ(ui::key_from_extended_name("kUP2"), key::up);
    EXPECT_EQ(ui::key_from_extended_name("kDC3"), -163);
    EXPECT_EQ(ui::key_from_extended_name("kxIN"), 0);
    EXPECT_EQ(ui::key_from_extended_name(nullptr), 0);
}

// A CSI u code is a Unicode character: one the code page has is its code-page byte, one it
// lacks is dropped; no code reaches the editor as another key by its low eight bits.
TEST(TerminalKeys, CsiUCodesBeyondAscii)
{
    // clang-format off
    check({
              {"432 (0x1B0) is not Down", bytes("\x1b[432u"), {}},
              {"305 (0x131) does not type 1", bytes("\x1b[305u"), {}},
              {"e acute is its code-page byte", bytes("\x1b[233u"), {0x82}},
              {"Latin-1 code below 256 is Unicode, not CP437", bytes("\x1b[201u"), {0x90}},
              {"box drawing character", bytes("\x1b[9552u"), {0xCD}},
              {"with Shift", bytes("\x1b[220;2u"), {0x9A}},
              {"with Alt dropped", bytes("\x1b[233;3u"), {}},
              {"a private-use key code dropped", bytes("\x1b[57399u"), {}},
              {"the largest code read", bytes("\x1b[9999999u"), {}},
              {"ASCII unchanged", bytes("\x1b[97u\x1b[13u"), {'a', key::enter}},
              {"keys after it go on", bytes("\x1b[432ux"), {'x'}},
          },
          false);
    // clang-format on
}

// What is held back for the rest of a key that a slow link split: an escape sequence or a
// UTF-8 character cut short. A lone Esc and Esc O (Alt-O) are whole keys.
TEST(TerminalKeys, UnfinishedTail)
{
    struct Tail {
        const char* what;
        std::vector<int> input;
        size_t unfinished;
    };
    const Tail cases[] = {
        {"nothing", {}, 0},
        {"plain text", bytes("ab"), 0},
        {"lone Esc", bytes("a\x1b"), 0},
        {"Alt-O", bytes("\x1bO"), 0},
        {"Alt-h", bytes("\x1bh"), 0},
        {"CSI alone", bytes("a\x1b["), 2},
        {"CSI with parameters", bytes("x\x1b[1;"), 4},
        {"CSI 15", bytes("\x1b[15"), 4},
        {"complete CSI", bytes("\x1b[15~"), 0},
        {"complete CSI then CSI start", bytes("\x1b[A\x1b["), 2},
        {"SS3 with modifier, no final", bytes("\x1bO5"), 3},
        {"SS3 complete", bytes("\x1bOP"), 0},
        {"Linux console F-key start", bytes("\x1b[["), 3},
        {"Linux console F1", bytes("\x1b[[A"), 0},
        {"X10 mouse report short", bytes("\x1b[M !"), 5},
        {"X10 mouse report whole", bytes("\x1b[M !!"), 0},
        {"SGR mouse report open", bytes("\x1b[<0;10"), 7},
        {"UTF-8 lead byte", bytes("a\xc3"), 1},
        {"UTF-8 three-byte, one missing", bytes("\xe2\x95"), 2},
        {"UTF-8 whole", bytes("\xe2\x95\x90"), 0},
        {"a byte that leads nothing", bytes("\xc0"), 0},
        {"after an ncurses key code", {27, '[', KEY_F(1)}, 0},
        {"bytes after an ncurses key code", {KEY_F(1), 27, '['}, 2},
    };
    for (const Tail& t : cases)
        EXPECT_EQ(ui::unfinished_tail(t.input), t.unfinished) << t.what;
}

// A split sequence held back and completed decodes as the one key it is.
TEST(TerminalKeys, SplitSequenceRejoined)
{
    std::vector<int> first = bytes("a\x1b[21;");
    size_t tail = ui::unfinished_tail(first);
    std::vector<int> held(first.end() - static_cast<long>(tail), first.end());
    first.resize(first.size() - tail);
    EXPECT_EQ(ui::decode_keys(first, false), std::vector<int>{'a'});
    for (int c : bytes("2~"))
        held.push_back(c);
    EXPECT_EQ(ui::decode_keys(held, false), std::vector<int>{key::shift_f10});
}
