// Layout entries of an instrument that sends every data byte as two nibbles, low nibble first:
// a number ("NR"), a text ("AN") and a checksum of the data bytes ("CN"); and the adjustment
// that keeps a value inverted (code 7, the operand less the value).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "patch/codec.h"
#include "patch/patch.h"
#include "patch/sysex_arith.h"
#include "tests/patch/hand_template.h"

namespace {

struct number_case {
    int bits;  // the entry's fourth number, 0 for the whole data byte
    int code;  // adjustment and operand
    int operand;
    std::vector<uint8_t> before;  // the pair before the store
    int value;                    // the field value
    std::vector<uint8_t> after;   // the pair after it, which loads as `value` again
};

const number_case number_cases[] = {
    {0, 0, 0, {0x0E, 0x0E}, 5, {0x05, 0x00}},
    {0, 0, 0, {0x0E, 0x0E}, -11, {0x05, 0x0F}},  // a signed detune: 0xF5
    {0, 0, 0, {0x00, 0x00}, 127, {0x0F, 0x07}},
    {0, 0, 0, {0x00, 0x00}, -128, {0x00, 0x08}},
    {0, 1, 64, {0x00, 0x00}, -63, {0x01, 0x00}},  // stored as value + 64
    {0x03, 0, 0, {0x0C, 0x0F}, 2, {0x0E, 0x0F}},  // bits 0-1 of the data byte, the others kept
    {0x30, 0, 0, {0x0F, 0x0C}, 3, {0x0F, 0x0F}},  // bits 4-5: in the high nibble
    {0x18, 0, 0, {0x07, 0x0E}, 3, {0x0F, 0x0F}},  // bits 3-4: across the two nibbles
    {0x18, 0, 0, {0x0F, 0x0F}, 0, {0x07, 0x0E}},
    {0x03, 7, 3, {0x00, 0x00}, 0, {0x03, 0x00}},  // a position kept inverted: 3 - position
    {0x03, 7, 3, {0x03, 0x00}, 3, {0x00, 0x00}},
    {0x03, 7, 3, {0x0C, 0x01}, 1, {0x0E, 0x01}},
};

TEST(Nibbles, NumberIsALowFirstPairOfOneDataByte)
{
    for (const auto& c : number_cases) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + " value " + std::to_string(c.value));
        hand_template h(5);
        h.entry(2, "NR", 1, 1, c.code, c.operand, c.bits);
        h.set_image({0x11, 0x22, c.before[0], c.before[1], 0x33});
        h.field(1).fnum = static_cast<int16_t>(c.value);
        kP_copy_screen_to_patch(&h.t);
        EXPECT_EQ(h.image, (std::vector<uint8_t>{0x11, 0x22, c.after[0], c.after[1], 0x33}));
        h.field(1).fnum = 999;
        kP_copy_patch_to_screen(&h.t);
        EXPECT_EQ(h.field(1).fnum, c.value);
    }
}

// Only the low nibble of each byte of a pair is data.
TEST(Nibbles, HighBitsOfAPairByteAreNoData)
{
    hand_template h(2);
    h.entry(0, "NR", 1, 1);
    h.set_image({0x75, 0x4F});
    kP_copy_patch_to_screen(&h.t);
    EXPECT_EQ(h.field(1).fnum, -11);
}

TEST(Nibbles, NibbleNumberOfAnotherLengthDoesNothing)
{
    hand_template h(4);
    h.entry(0, "NR", 2, 1);
    h.set_image({1, 2, 3, 4});
    h.field(1).fnum = 77;
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image, (std::vector<uint8_t>{1, 2, 3, 4}));
    kP_copy_patch_to_screen(&h.t);
    EXPECT_EQ(h.field(1).fnum, 77);
}

TEST(Nibbles, TextIsOneCharacterAPair)
{
    hand_template h(10);
    h.text_field(1, 4);
    h.entry(1, "AN", 4, 1);
    h.set_image({0x66, 0x02, 0x04, 0x0E, 0x04, 0x0B, 0x04, 0x04, 0x03, 0x66});
    kP_copy_patch_to_screen(&h.t);
    EXPECT_STREQ(h.field(1).falp, "BNK4");
    std::strcpy(h.field(1).falp, "Pad!");
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image,
              (std::vector<uint8_t>{0x66, 0x00, 0x05, 0x01, 0x06, 0x04, 0x06, 0x01, 0x02, 0x66}));
}

// A text that does not fit the image is neither read nor written.
TEST(Nibbles, TextPastTheImageIsSkipped)
{
    hand_template h(6);
    h.text_field(1, 3);
    h.entry(1, "AN", 3, 1);
    h.set_image({9, 9, 9, 9, 9, 9});
    std::strcpy(h.field(1).falp, "abc");
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image, (std::vector<uint8_t>(6, 9)));
}

struct checksum_case {
    std::vector<uint8_t> pairs;  // the summed range
    int kind;
    int constant;
    int checksum;
};

const checksum_case checksum_cases[] = {
    {{0x05, 0x0F}, 0, 0, 0x75},                          // 0xF5 counts 245, not -11
    {{0x05, 0x0F, 0x0B, 0x00}, 0, 0, 0x00},              // 245 + 11 = 256
    {{0x0F, 0x0F, 0x0F, 0x0F, 0x01, 0x00}, 0, 0, 0x7F},  // 255 + 255 + 1 = 511
    {{0x01, 0x00, 0x02, 0x00}, 1, 10, 13},
    {{0x01, 0x00, 0x02, 0x00}, 2, 128, 125},
    {{0x03, 0x00, 0x07}, 0, 0, 3},  // an odd byte at the end is no pair's
};

TEST(Nibbles, ChecksumSumsTheDataBytesOfTheRange)
{
    for (const auto& c : checksum_cases) {
        SCOPED_TRACE(c.checksum);
        const int n = static_cast<int>(c.pairs.size());
        hand_template h(n + 3);
        h.entry(n + 1, "CN", 1, c.kind, 1, n, c.constant);
        for (int i = 0; i < n; ++i)
            h.image[static_cast<size_t>(i + 1)] = c.pairs[static_cast<size_t>(i)];
        kP_copy_screen_to_patch(&h.t);
        EXPECT_EQ(h.image[static_cast<size_t>(n + 1)], c.checksum);
    }
}

TEST(Nibbles, ChecksumRangeOutsideTheImageWritesNothing)
{
    hand_template h(4);
    h.entry(3, "CN", 1, 0, 0, 9, 0);
    h.set_image({1, 2, 3, 0x55});
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image[3], 0x55);
}

TEST(Nibbles, InvertingAdjustmentIsItsOwnInverse)
{
    for (int v : {-5, 0, 1, 3, 100}) {
        EXPECT_EQ(sysex::adjust_value(static_cast<int16_t>(v), 7, 3), 3 - v);
        EXPECT_EQ(sysex::unadjust_value(sysex::adjust_value(static_cast<int16_t>(v), 7, 3), 7, 3),
                  v);
    }
    EXPECT_EQ(sysex::adjust_value(-32768, 7, 0), -32768);  // wraps as every sum does
}

}  // namespace
