/*
 * Checks how raw terminal bytes become editor keys and mouse clicks. Most tests are tables of
 * input bytes and expected results, passed to decode_keys for keys alone or to decode_input when
 * mouse events or a terminal's own key table matter. Decoding treats its input as complete, so a
 * lone Esc is the Esc key and a cut-off sequence gives nothing. unfinished_tail is the step before
 * it for input that arrives in pieces: it tells how many bytes at the end to hold back until more
 * come. Key names from a terminal's description are looked up separately.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/terminal_keys.h"

namespace {

// The literal is converted to a string before the call and ends at its first zero byte, so a row
// that needs a NUL in its input must build the string with a length.
std::string bytes(const std::string& s) { return s; }

struct Case {
    const char* what;
    std::string input;
    std::vector<int> keys;
};

// The comparison covers the whole list of keys, so an extra key from a badly consumed sequence
// fails the row as surely as a wrong one.
void check(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(ui::decode_keys(c.input), c.keys) << c.what;
}

}  // namespace

// The number after the semicolon is the modifier: 2 is Shift, 3 Alt, 5 Ctrl, so 21;2~ is F10 with
// Shift. Where the editor has no separate key, the plain one is given, as for Shift-Up. Byte 0xE8
// is 'h' (0x68) with the top bit set and reads as Alt-h when alone, while 0xC3 0xA9 is one UTF-8
// character and becomes its CP437 byte 0x82. When adding rows, remember that a \x escape swallows
// every hex digit after it: Alt-a cannot be written as "\x1ba".
TEST(TerminalKeys, XtermAndTmuxSequences)
{
    // clang-format off
    check({
              {"plain text", bytes("aZ1 "), {'a', 'Z', '1', ' '}},
              {"Enter as CR, LF, keypad", bytes("\r\n\x1bOM"), {13, 13, 13}},
              {"Backspace two ways", bytes("\x7f\x08"), {8, 8}},
              {"Tab and Shift-Tab", bytes("\t\x1b[Z"), {9, key::shift_tab}},
              {"Shift-Tab raw", bytes("\x1b[Z"), {key::shift_tab}},
              {"lone Esc", bytes("\x1b"), {key::esc}},
              {"Esc Esc", bytes("\x1b\x1b"), {key::esc, key::esc}},
              {"Esc before a key", bytes("\x1b\x1bOP"), {key::esc, key::f1}},
              {"Alt-letters", bytes("\x1bh\x1bQ\x1bx"), {key::alt_h, key::alt_q, key::alt_x}},
              {"8-bit meta Alt-h", bytes("\xe8"), {key::alt_h}},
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
              {"Ctrl-letters pass", bytes("\x01\x06"), {1, 6}},
              {"modified key in CSI u form", bytes("\x1b[104;3u"), {key::alt_h}},
          });
    // clang-format on
}

// The keys of a terminal's description by their capability names, xterm's numbering past F12.
TEST(TerminalKeys, CapabilityNames)
{
    struct Named {
        const char* name;
        bool linux_console;
        int key;
    };
    // Without the console flag each modifier takes a block of twelve: kf13 is 13 - 12, Shift-F1;
    // kf25 is 25 - 24, Ctrl-F1; kf57 is 57 - 48, Alt-F9. On the Linux console the shifted keys are
    // offset by ten instead, so kf13 is Shift-F3 and kf20 Shift-F10, while kf11 stays F11. A
    // result of 0 means no key, which is also the answer for a missing number, for zero and for
    // one too large for an int.
    const Named cases[] = {
        {"kf1", false, key::f1},
        {"kf10", false, key::f10},
        {"kf11", false, key::f11},
        {"kf12", false, key::f12},
        {"kf13", false, key::shift_f1},
        {"kf15", false, key::shift_f3},
        {"kf22", false, key::shift_f10},
        {"kf25", false, key::ctrl_f1},
        {"kf49", false, key::alt_f1},
        {"kf57", false, key::alt_f9},
        {"kf58", false, key::alt_f10},
        {"kf64", false, 0},
        {"kf", false, 0},
        {"kf0", false, 0},
        {"kf99999999999", false, 0},
        {"kcuu1", false, key::up},
        {"kcud1", false, key::down},
        {"kcub1", false, key::left},
        {"kcuf1", false, key::right},
        {"khome", false, key::home},
        {"kend", false, key::end},
        {"kpp", false, key::page_up},
        {"knp", false, key::page_down},
        {"kich1", false, key::insert},
        {"kdch1", false, key::del},
        {"kcbt", false, key::shift_tab},
        {"kent", false, key::enter},
        {"kRIT", false, key::right},
        {"kLFT5", false, -115},
        {"kxIN", false, 0},
        {"kf13", true, key::shift_f3},
        {"kf20", true, key::shift_f10},
        {"kf21", true, 0},
        {"kf11", true, key::f11},
    };
    for (const Named& c : cases)
        EXPECT_EQ(ui::key_of_capability(c.name, c.linux_console), c.key)
            << c.name << (c.linux_console ? " on the Linux console" : "");
    EXPECT_EQ(ui::key_of_capability(nullptr, false), 0);
    // Every name offered for reading a description is one it knows.
    for (const std::string& name : ui::key_capability_names())
        EXPECT_NE(ui::key_of_capability(name.c_str(), false), 0) << name;
}

// A sequence of the description's table is its key where the built-in forms make none of it;
// where they make one, theirs stands.
TEST(TerminalKeys, TheDescriptionsKeys)
{
    const ui::KeyTable table = {
        {"\x1b[c", key::right},       // rxvt's Shift-Right
        {"\x1bOz", key::f12},         // a key of a terminal of its own
        {"\x1b[25~", key::shift_f1},  // a name the built-in form reads otherwise
    };
    struct Row {
        const char* what;
        std::string input;
        std::vector<int> keys;
    };
    // The table gives 25~ as Shift-F1, but the built-in reading, Shift-F3, wins. A sequence known
    // to neither is consumed whole, so its final 'y' is not typed as a letter.
    const Row rows[] = {
        {"rxvt Shift-Right", "\x1b[cx", {key::right, 'x'}},
        {"a key of its own", "\x1bOz", {key::f12}},
        {"the built-in form first", "\x1b[25~", {key::shift_f3}},
        {"neither", "\x1b[y", {}},
    };
    for (const Row& r : rows) {
        std::vector<int> keys;
        for (const ui::InputEvent& e : ui::decode_input(r.input, table))
            keys.push_back(e.kind == ui::InputEvent::key_press ? e.key : 1000);
        EXPECT_EQ(keys, r.keys) << r.what;
    }
}

// The decoder is not told which terminal it serves, so these forms must live beside xterm's
// without a clash. F1 to F5 have a second '[' that must not be taken for the end of the sequence.
// 25~ and 34~ are F13 and F20, which this console sends for Shift-F3 and Shift-F10, in line with
// kf13 and kf20 above.
TEST(TerminalKeys, LinuxConsole)
{
    // clang-format off
    check({
              {"F1..F5", bytes("\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"),
               {key::f1, key::f2, key::f3, key::f4, key::f5}},
              {"F6..F10", bytes("\x1b[17~\x1b[21~"), {key::f6, key::f10}},
              {"Shift-F3 as F13, Shift-F10 as F20", bytes("\x1b[25~\x1b[34~"),
               {key::shift_f3, key::shift_f10}},
              {"Home/End", bytes("\x1b[1~\x1b[4~"), {key::home, key::end}},
          });
    // clang-format on
}

TEST(TerminalKeys, ExtendedNames)
{
    // The digit at the end is the same modifier number as in the sequences, so kLFT5 gives the
    // -115 that Ctrl-Left gives as bytes. Shift with an arrow falls back to the arrow, and an
    // unknown or null name gives 0.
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
          });
    // clang-format on
}

// What is held back for the rest of a key that a slow link split: an escape sequence or a
// UTF-8 character cut short, and an Esc alone or Esc O, which wait the shorter escape delay.
TEST(TerminalKeys, UnfinishedTail)
{
    struct Tail {
        const char* what;
        std::string input;
        size_t unfinished;
        bool escape_only;
    };
    // The length counts from the start of the last unfinished key to the end of the input:
    // "x\x1b[1;" holds four bytes and lets the x go. Of two Escs only the second is held, since
    // the first can no longer begin anything longer. An X10 mouse report is six bytes, Esc [ M and
    // three more, so five are still short. 0xC0 cannot start a valid UTF-8 character, and holding
    // it would mean waiting for nothing.
    const Tail cases[] = {
        {"nothing", "", 0, false},
        {"plain text", "ab", 0, false},
        {"lone Esc", "a\x1b", 1, true},
        {"Esc Esc", "\x1b\x1b", 1, true},
        {"Esc O: Alt-O or a key's start", "\x1bO", 2, true},
        {"Alt-h", "\x1bh", 0, false},
        {"CSI alone", "a\x1b[", 2, false},
        {"CSI with parameters", "x\x1b[1;", 4, false},
        {"CSI 15", "\x1b[15", 4, false},
        {"complete CSI", "\x1b[15~", 0, false},
        {"complete CSI then CSI start", "\x1b[A\x1b[", 2, false},
        {"SS3 with modifier, no final", "\x1bO5", 3, false},
        {"SS3 complete", "\x1bOP", 0, false},
        {"Linux console F-key start", "\x1b[[", 3, false},
        {"Linux console F1", "\x1b[[A", 0, false},
        {"X10 mouse report short", "\x1b[M !", 5, false},
        {"X10 mouse report whole", "\x1b[M !!", 0, false},
        {"SGR mouse report open", "\x1b[<0;10", 7, false},
        {"UTF-8 lead byte", "a\xc3", 1, false},
        {"UTF-8 three-byte, one missing", "\xe2\x95", 2, false},
        {"UTF-8 whole", "\xe2\x95\x90", 0, false},
        {"a byte that leads nothing", "\xc0", 0, false},
        {"bytes after a whole key", "\x1bOP\x1b[", 2, false},
    };
    for (const Tail& t : cases) {
        ui::Unfinished u = ui::unfinished_tail(t.input);
        EXPECT_EQ(u.length, t.unfinished) << t.what;
        EXPECT_EQ(u.escape_only, t.escape_only) << t.what;
    }
}

// A split sequence held back and completed decodes as the one key it is.
TEST(TerminalKeys, SplitSequenceRejoined)
{
    std::string first = "a\x1b[21;";
    size_t tail = ui::unfinished_tail(first).length;
    // The tail is copied before first is shortened, as both steps count from its old size. Of six
    // bytes the last five, Esc to the semicolon, are held and "a" remains; with "2~" added they
    // read 21;2~, Shift-F10.
    std::string held = first.substr(first.size() - tail);
    first.resize(first.size() - tail);
    EXPECT_EQ(ui::decode_keys(first), std::vector<int>{'a'});
    EXPECT_EQ(ui::decode_keys(held + "2~"), std::vector<int>{key::shift_f10});
}

// Mouse reports in both of xterm's forms: a press of the left or right button is a click at
// its 0-based cell whatever modifier is held; nothing else of the mouse is input, and the
// keys around a report go on.
TEST(TerminalKeys, MouseReports)
{
    using ui::InputEvent;
    // An X10 report gives button, column and row in that order, each as one byte: the button plus
    // 32, the 0-based cell plus 33. Row 5, column 10 is thus sent as 43, then 38.
    auto x10 = [](int button, int row, int col) {
        return std::string("\x1b[M") + static_cast<char>(32 + button) +
               static_cast<char>(33 + col) + static_cast<char>(33 + row);
    };
    struct Report {
        const char* what;
        std::string input;
        std::vector<InputEvent> events;
    };
    // The key keeps its default here, as the cell does in key_of. The loop compares all four
    // fields, so the decoder must leave the unused ones at their defaults too.
    auto click = [](InputEvent::Kind kind, int row, int col) {
        InputEvent e;
        e.kind = kind;
        e.row = row;
        e.col = col;
        return e;
    };
    auto key_of = [](int k) {
        InputEvent e;
        e.kind = InputEvent::key_press;
        e.key = k;
        return e;
    };
    const InputEvent::Kind left = InputEvent::left_click, right = InputEvent::right_click;
    // The low two bits of the button are 0 for left, 1 for middle, 2 for right and 3 for an X10
    // release. Shift adds 4, Alt 8 and Ctrl 16, so 18 is still a right press; 32 marks movement
    // and 64 the wheel, and neither is a click. SGR reports give the column first, count cells
    // from 1 and end in 'm' for a release: 11;6 is row 5, column 10. A cell of 0 would become -1
    // and is dropped.
    const Report reports[] = {
        {"X10 left press", x10(0, 5, 10), {click(left, 5, 10)}},
        {"X10 right press", x10(2, 24, 79), {click(right, 24, 79)}},
        {"X10 release", x10(3, 5, 10), {}},
        {"X10 middle press", x10(1, 5, 10), {}},
        {"X10 Shift-left press", x10(4, 0, 0), {click(left, 0, 0)}},
        {"X10 Ctrl-right press", x10(2 + 16, 1, 2), {click(right, 1, 2)}},
        {"X10 drag", x10(32, 5, 10), {}},
        {"X10 wheel", x10(64, 5, 10), {}},
        {"X10 press and release", x10(0, 3, 4) + x10(3, 3, 4), {click(left, 3, 4)}},
        {"SGR left press", "\x1b[<0;11;6M", {click(left, 5, 10)}},
        {"SGR left release", "\x1b[<0;11;6m", {}},
        {"SGR right press", "\x1b[<2;1;1M", {click(right, 0, 0)}},
        {"SGR Alt-left press", "\x1b[<8;80;25M", {click(left, 24, 79)}},
        {"SGR wheel", "\x1b[<64;1;1M", {}},
        {"SGR drag", "\x1b[<32;3;3M", {}},
        {"SGR beyond a byte", "\x1b[<0;300;200M", {click(left, 199, 299)}},
        {"SGR cell 0 is no cell", "\x1b[<0;0;0M", {}},
        {"SGR too few numbers", "\x1b[<0;5M", {}},
        {"keys around a report",
         "a" + x10(0, 1, 1) + "b\x1b[<0;2;2Mc",
         {key_of('a'), click(left, 1, 1), key_of('b'), click(left, 1, 1), key_of('c')}},
    };
    for (const Report& r : reports) {
        std::vector<InputEvent> got = ui::decode_input(r.input, {});
        // This must stop the test on a mismatch, because the loop indexes the expected events by
        // the number received.
        ASSERT_EQ(got.size(), r.events.size()) << r.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, r.events[i].kind) << r.what;
            EXPECT_EQ(got[i].key, r.events[i].key) << r.what;
            EXPECT_EQ(got[i].row, r.events[i].row) << r.what;
            EXPECT_EQ(got[i].col, r.events[i].col) << r.what;
        }
    }
}
