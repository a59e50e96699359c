// One-byte number entries that hold a bit field: several parameters in one byte, each entry
// reading and writing only its own bits, and a value kept in parts over several bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/codec.h"
#include "patch/patch.h"
#include "tests/patch/hand_template.h"

namespace {

struct bit_case {
    int bits;  // the entry's fourth number: bits of the byte, and from bit 8 the value bit
    int code;  // adjustment
    int operand;
    int before;  // the byte before the store
    int value;   // the field value
    int after;   // the byte after the store, which loads as `value` again
};

const bit_case bit_cases[] = {
    {0x0C, 0, 0, 0x73, 2, 0x7B},  // bits 2-3 of a byte whose other bits are set
    {0x0C, 0, 0, 0x00, 3, 0x0C},
    {0x01, 0, 0, 0x7E, 1, 0x7F},  // one bit
    {0x40, 0, 0, 0x3F, 1, 0x7F},
    {0x70, 2, 1, 0x0F, 8, 0x7F},  // shown 1-8, stored 0-7 in bits 4-6
    {0x70, 2, 1, 0x7F, 1, 0x0F},
    {0x3F, 1, 24, 0x40, -24, 0x40},  // coarse -24..+24 in bits 0-5 beside a switch in bit 6
    {0x3F, 1, 24, 0x40, 24, 0x70},
    {0x1F, 2, 1, 0x20, 32, 0x3F},    // effect 1-32, bit 5 of the byte kept
    {0x701, 2, 1, 0x70, 200, 0x71},  // bit 7 of the stored value (199) in bit 0
    {0x701, 2, 1, 0x71, 100, 0x70},
};

TEST(BitField, EntryWritesOnlyItsBitsAndReadsThemBack)
{
    for (const auto& c : bit_cases) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + " value " + std::to_string(c.value));
        hand_template h(4);
        h.entry(2, "HX", 1, 1, c.code, c.operand, c.bits);
        h.set_image({0x11, 0x22, static_cast<uint8_t>(c.before), 0x33});
        h.field(1).fnum = static_cast<int16_t>(c.value);
        kP_copy_screen_to_patch(&h.t);
        EXPECT_EQ(h.image, (std::vector<uint8_t>{0x11, 0x22, static_cast<uint8_t>(c.after), 0x33}));
        if (c.bits == 0x701)
            continue;  // the part alone is not the value; see the next test
        h.field(1).fnum = 999;
        kP_copy_patch_to_screen(&h.t);
        EXPECT_EQ(h.field(1).fnum, c.value);
    }
}

// A wave number 1-256 kept as its top bit in bit 0 of one byte and its low 7 bits in another:
// the parts are put together before the +1 of the display is added.
TEST(BitField, ValueInPartsIsPutTogether)
{
    const int values[] = {1, 2, 127, 128, 129, 200, 256};
    for (int v : values) {
        SCOPED_TRACE(v);
        hand_template h(3, 2);
        h.entry(0, "HX", 1, 1, 2, 1, 0x701);
        h.entry(0, "HX", 1, 2, 2, 1, 0x70);  // a curve in the same byte
        h.entry(2, "HX", 1, 1, 2, 1, 0x7F);
        h.set_image({0x00, 0x55, 0x00});
        h.field(1).fnum = static_cast<int16_t>(v);
        h.field(2).fnum = 6;
        kP_copy_screen_to_patch(&h.t);
        EXPECT_EQ(h.image[0], ((v - 1) >> 7) | (5 << 4));
        EXPECT_EQ(h.image[1], 0x55);
        EXPECT_EQ(h.image[2], (v - 1) & 0x7F);
        h.field(1).fnum = 0;
        h.field(2).fnum = 0;
        kP_copy_patch_to_screen(&h.t);
        EXPECT_EQ(h.field(1).fnum, v);
        EXPECT_EQ(h.field(2).fnum, 6);
    }
}

// A fourth number whose low 8 bits are 0 names no bits: the entry is the whole byte, as before.
TEST(BitField, NoBitsMeansTheWholeByte)
{
    hand_template h(1);
    h.entry(0, "HX", 1, 1, 0, 0, 0x300);
    h.set_image({0xF5});
    kP_copy_patch_to_screen(&h.t);
    EXPECT_EQ(h.field(1).fnum, -11);
    h.field(1).fnum = 0x42;
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image[0], 0x42);
}

}  // namespace
