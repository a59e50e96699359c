/*
 * Turns keys with modifiers into the kit's negative codes. mods_of unpacks the modifier parameter,
 * and function_key and nav_key test the flags in the order Alt, Ctrl, Shift, so the first one held
 * decides and the others are dropped.
 */
#include "ui/terminal_key_codes.h"

#include "ui/keys.h"

namespace ui::key_codes {

Mods mods_of(int param)
{
    Mods m;
    // An absent parameter arrives as 0, which would otherwise give bits of -1 and set all three
    // flags.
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
        // F12 with Ctrl gives i = 1 and so -138.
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

int nav_key(Nav k, Mods m)
{
    // The three tables are indexed by Nav, so their order must follow the enum's.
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

}  // namespace ui::key_codes
