// For random templates and images inside the bounds where storing undoes loading exactly,
// unpacking then packing gives back every covered byte and leaves every other byte alone.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "patch/codec.h"
#include "patch/patch.h"
#include "tests/patch/hand_template.h"

namespace {

struct generator {
    std::mt19937 rng;
    explicit generator(unsigned seed) : rng(seed) {}
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
};

// An image value that entry code `code` with `operand` turns into a field value and back.
int exact_value(generator& g, int code, int operand, int lo, int hi)
{
    for (;;) {
        int v = g.between(lo, hi);
        switch (code) {
        case 3:  // field = image / operand: the image must be a multiple
            v -= v % operand;
            break;
        case 4:  // field = image * operand: the product must fit 16 bits
            if (v * operand < -32768 || v * operand > 32767)
                continue;
            break;
        case 5:  // field = image >> operand: no bit may fall off the bottom
            v = v / (1 << operand) * (1 << operand);
            break;
        case 6:  // field = image << operand: no bit may fall off the top
            if (v * (1 << operand) < -32768 || v * (1 << operand) > 32767)
                continue;
            break;
        default: break;
        }
        if (v >= lo && v <= hi)
            return v;
    }
}

TEST(CodecRoundTrip, RandomTemplatesGiveTheImageBack)
{
    generator g(20261222);
    for (int round = 0; round < 2000; ++round) {
        const int size = g.between(1, 160);
        const int field_count = 40;
        hand_template h(size, field_count);
        for (auto& b : h.image)
            b = static_cast<uint8_t>(g.between(0, 255));
        std::vector<bool> covered(size, false);
        int next_field = 1;
        struct checksum_entry {
            int at, kind, first, last, constant;
        };
        std::vector<checksum_entry> checksums;

        auto free_run = [&](int at, int n) {
            if (at + n > size)
                return false;
            for (int i = at; i < at + n; ++i)
                if (covered[i])
                    return false;
            return true;
        };
        const int tries = g.between(0, 30);
        for (int k = 0; k < tries && next_field <= field_count; ++k) {
            const int kind = g.between(0, 7);
            const int at = g.between(0, size - 1);
            if (kind <= 1) {  // A1 / A2
                const int n = g.between(0, max_field_length);
                const int step = kind + 1;
                if (!free_run(at, n * step))
                    continue;
                h.text_field(next_field, n);
                h.entry(at, kind == 0 ? "A1" : "A2", 0, next_field);
                for (int x = 0; x < n * step; ++x) {
                    covered[at + x] = true;
                    if (step == 2 && x % 2 == 1)
                        h.image[at + x] = 0;  // the pad byte is always stored as 0
                }
                ++next_field;
            } else if (kind <= 5) {  // HX / HR, 1 or 2 bytes, any adjustment
                const int bytes = kind <= 3 ? 1 : 2;
                if (!free_run(at, bytes))
                    continue;
                const int code = g.between(0, 7);
                int operand = g.between(-100, 100);
                if (code == 3 || code == 4)
                    operand = g.between(1, 9) * (g.between(0, 1) ? 1 : -1);
                if (code == 5 || code == 6)
                    operand = g.between(0, 6);
                const int lo = bytes == 1 ? -128 : -8192;
                const int hi = bytes == 1 ? 127 : 8191;
                const int v = exact_value(g, code, operand, lo, hi);
                const bool reverse = kind % 2 == 1;
                h.entry(at, reverse ? "HR" : "HX", bytes, next_field, code, operand);
                if (bytes == 1) {
                    h.image[at] = static_cast<uint8_t>(v);
                } else {
                    uint8_t b_hi;
                    uint8_t b_lo;
                    patch_module::split14(static_cast<int16_t>(v), b_hi, b_lo);
                    h.image[at + (reverse ? 1 : 0)] = b_hi;
                    h.image[at + (reverse ? 0 : 1)] = b_lo;
                }
                for (int x = 0; x < bytes; ++x)
                    covered[at + x] = true;
                ++next_field;
            } else if (kind == 6) {  // a constant that matches the image
                if (!free_run(at, 1))
                    continue;
                h.entry(at, "CO", 0, h.image[at] + 256 * g.between(0, 3));
                covered[at] = true;
            } else {  // a checksum over a range that holds no checksum byte
                if (!free_run(at, 1))
                    continue;
                int first = g.between(0, size - 1);
                int last = g.between(first, size - 1);
                bool clash = at >= first && at <= last;
                for (const auto& c : checksums)
                    clash =
                        clash || (c.at >= first && c.at <= last) || (at >= c.first && at <= c.last);
                if (clash)
                    continue;
                checksums.push_back({at, g.between(0, 2), first, last, g.between(0, 200)});
                covered[at] = true;
            }
        }
        // A template lists its checksums after the entries they sum.
        for (const auto& c : checksums)
            h.entry(c.at, "CS", 0, c.kind, c.first, c.last, c.constant);
        // Checksum bytes as the instrument would have sent them. No range holds a checksum
        // byte, so every checksum sees the same bytes whatever the order.
        for (int r = 1; r <= h.t.rcnt; ++r) {
            const record_field_struct& re = h.layout[r];
            if (code_is(re.rt, "CS"))
                h.image[re.ro] =
                    patch_module::checksum_byte(h.image.data(), re.rd2, re.rd3, re.rd1, re.rd4);
        }
        const std::vector<uint8_t> before = h.image;
        kP_copy_patch_to_screen(&h.t);
        std::fill(h.image.begin(), h.image.end(), 0x5A);
        for (int i = 0; i < size; ++i)
            if (!covered[i])
                h.image[i] = before[i];
        kP_copy_screen_to_patch(&h.t);
        for (int i = 0; i < size; ++i)
            ASSERT_EQ(h.image[i], before[i]) << "round " << round << " byte " << i;

        // Storing onto the untouched image changes nothing either.
        kP_copy_screen_to_patch(&h.t);
        ASSERT_EQ(h.image, before) << "round " << round;
    }
}

}  // namespace
