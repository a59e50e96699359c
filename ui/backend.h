// What the kit needs from the thing that shows its screen and delivers its input.
#pragma once

#include <cstdint>

namespace ui {

struct Cell {
    uint8_t ch;    // code page 437 character
    uint8_t attr;  // PC attribute: background in the high four bits, foreground in the low
};

struct Screen {
    Cell cells[25][80];
    int cursor_row;
    int cursor_col;
    bool cursor_visible;
};

struct InputEvent {
    enum Kind { none, key_press, left_click, right_click } kind = none;
    int key = 0;  // for key: the kit's key code
    int row = 0;  // for clicks: absolute screen cell
    int col = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual void start() = 0;                     // take the display
    virtual void stop() = 0;                      // give it back; safe to call twice
    virtual void show(const Screen& screen) = 0;  // make the display match the screen
    virtual bool poll(InputEvent& event) = 0;     // next input event, without waiting
    virtual int input_fd() const = 0;             // descriptor to wait on for input, -1 for none
    virtual void bell() = 0;
    virtual int display_class() const = 0;  // 0 monochrome, 1 colour
    virtual void suspend() = 0;             // normal terminal mode for a child program
    virtual void resume() = 0;
    virtual int key_no_echo() = 0;  // one key while suspended

    // Told after every change of the kit's screen; a display that shows on demand ignores it.
    virtual void changed(const Screen& screen) { (void)screen; }
    // Mouse reporting on or off (vMouseAutoOn/vMouseAutoOff).
    virtual void mouse(bool on) { (void)on; }
    // The longest the kit may sleep in one wait of a blocking key read; -1 for no limit.
    virtual int wait_cap_ms() const { return -1; }
    // Told when a round of a blocking key read brought no input. A backend that can never
    // get more input (an exhausted script) throws here instead of letting the read hang.
    virtual void starved() {}
};

}  // namespace ui
