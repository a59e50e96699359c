// The text-window kit: a 25 x 80 screen of code page 437 characters and PC attributes,
// windows, pop-ups, the drop-down menu bar, keys and mouse click zones. The program sees only
// these operations; which backend shows the screen (a real terminal or the in-memory one of
// the tests) is chosen once with vSetBackend before vInit.
#pragma once

#include <cstdint>

namespace ui {
class Backend;
}

constexpr int v_rows = 25;
constexpr int v_cols = 80;

// Kit state that callers read.
extern int v_display_class;  // 0 monochrome display, otherwise colour
extern int v_normal;         // attribute on screen at start
extern int v_real_row;       // cursor, absolute
extern int v_real_col;
extern int w_trow;  // top row of the current window
extern int w_lcol;  // its left column, bottom row and right column (absolute)
extern int w_brow;
extern int w_rcol;
extern const int v_std_esc[];  // escape keys of the pop-up lists: Esc alone, 0-terminated

// One item of a drop-down box. Empty text: a separator. Negative mrc: shown, not selectable.
struct v_menudd_box_def {
    const char* text;
    void (*function)();
    int mrc;
};
// One menu of the bar: its title and its box, ended by an entry with a null text.
struct v_menudd_def {
    const char* title;
    const v_menudd_box_def* box;
};

// What the kit does while it waits for input. The program installs a routine that lets the
// emulated PC deliver interrupts, advance its devices and sleep until the next device event,
// until `input_fd` is readable (-1: no descriptor) or until `timeout_ms` has passed (-1: no
// limit; 0: do not sleep). Without one the kit simply waits on its input.
using v_idle_fn = void (*)(int input_fd, int timeout_ms);
void vSetIdle(v_idle_fn idle);

// Backend selection; the kit does not own the backend.
void vSetBackend(ui::Backend* backend);
ui::Backend* vBackend();

void vInit();
void vExit();  // gives the terminal back; safe to call more than once

// Screen and cursor; rows and columns are relative to the current window.
void vClear();
void vClearLine(int row);
void vFillAttrCh(int r1, int c1, int r2, int c2, int attr, int ch);
int vPut(int row, int col, int attr, const char* format, ...) __attribute__((format(printf, 4, 5)));
void vWriteAttrCh(int row, int col, int attr, int ch);
void xLocate(int row, int col);  // absolute
void vLocate(int row, int col);  // window-relative
void vCursorOff();
void vCursorOn();
void vBell();     // the refusal sound
void vRefresh();  // shows the screen now (the kit also does so before waiting)
// Shows the screen if it changed since it was last shown. For the program's own waits (the
// card, the clock): called where it is about to sleep, what it has drawn reaches the display
// whole, never half-way through a repaint.
void vShowChanges();

// Windows. Window 0 is the whole screen and is current after vInit.
void vWindowSetDefaults(int rules);
int vWindowAdd(int top, int left, int bottom, int right);  // window number, 0 on failure
void vWindowSetRules(int w, int rules);                    // 0x8A: double border
void vWindowSetAttr(int w, int attr);  // border and blank inside; v_normal until set
void vWindowGoto(int w);
void vWindowDelete(int w);
void vWindowSave(int w);  // 0: the whole screen and the cursor
void vWindowRest(int w);

// Keys.
int vKeyRead();
int vKeyCheck();  // non-zero when a key waits
void vKeyFlush();

// Pop-ups; row and column -1 centre them.
int vPopGetStr(int row, int col, const char* prompt, char* buf, int max);  // 13 or 27
void vPopMsg(int row, int col, const char* text);
void vPopMsgN(int row, int col, int height, const char* const* lines);
int vPopMsgButtons(int row, int col, const char* text, const char* const* buttons, int first);
int vPopMenuSL(int row, int col, const char* const* names, int initial, const int* esc,
               const char* title);
int vPopMenuRL(int row, int col, const char* const* names, int initial, const int* esc,
               const char* title);
// Where vPopMenuSL (`multi` false) or vPopMenuRL (true) would draw its box for `names` asked
// at (row, col): the absolute corners, included, after the box is kept on the screen, and how
// many rows of names it shows at once of how many it has. For looking at a list unopened.
struct vListBox {
    int top, left, bottom, right;
    int rows_shown, rows;
};
vListBox vPopMenuBox(int row, int col, const char* const* names, const char* title, bool multi);
int vMenuDD(const v_menudd_def* bar, int first);

// Mouse.
using v_zone_fn = int (*)(int id);
void vMouseAutoOn();
void vMouseAutoOff();
void vMouseAddZone(int r1, int c1, int r2, int c2, int id, v_zone_fn callback);
void vMouseClearZone(int r1, int c1, int r2, int c2);

// Leaving the full screen for a child program (the command interpreter) and coming back.
void vSuspend();
void vResume();
int vKeyNoEcho();  // one key read while suspended, without echo
