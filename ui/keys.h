// Key codes as the kit delivers them: a character key gives its character code, an extended
// key the negative of its PC keyboard scan code, a click on a field zone 254.
#pragma once

namespace key {
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int enter = 13;
constexpr int esc = 27;
constexpr int field_click = 254;
// What a field zone's callback returns for a click; the kit queues it as field_click.
constexpr int field_zone = -2;

constexpr int shift_tab = -15;
constexpr int f1 = -59, f2 = -60, f3 = -61, f4 = -62, f5 = -63;
constexpr int f6 = -64, f7 = -65, f8 = -66, f9 = -67, f10 = -68;
constexpr int home = -71, up = -72, page_up = -73, left = -75, right = -77;
constexpr int end = -79, down = -80, page_down = -81, insert = -82, del = -83;
constexpr int shift_f1 = -84, shift_f3 = -86, shift_f10 = -93;
constexpr int ctrl_f1 = -94, ctrl_f10 = -103;
constexpr int alt_f1 = -104, alt_f9 = -112, alt_f10 = -113;
constexpr int f11 = -133, f12 = -134;

// Alt-letters: minus the letter's scan code.
constexpr int alt_q = -16, alt_w = -17, alt_e = -18, alt_r = -19, alt_t = -20, alt_y = -21;
constexpr int alt_u = -22, alt_i = -23, alt_o = -24, alt_p = -25;
constexpr int alt_a = -30, alt_s = -31, alt_d = -32, alt_f = -33, alt_g = -34, alt_h = -35;
constexpr int alt_j = -36, alt_k = -37, alt_l = -38;
constexpr int alt_z = -44, alt_x = -45, alt_c = -46, alt_v = -47, alt_b = -48, alt_n = -49;
constexpr int alt_m = -50;

// The Alt code of a letter 'a'..'z' (either case); 0 for anything else.
int alt_of(int letter);
}  // namespace key
