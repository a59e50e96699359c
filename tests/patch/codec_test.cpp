// The image codec: bytes in, field values out, and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/codec.h"
#include "patch/patch.h"
#include "tests/patch/hand_template.h"

namespace {

struct number_case {
    const char* rt;
    int rl;
    int code;
    int operand;
    std::vector<int> bytes;  // the image bytes of the entry
    int value;               // the field value they stand for
};

// Cases where bytes and value correspond both ways.
const number_case exact_cases[] = {
    {"HX", 2, 0, 0, {0x3F, 0x7F}, 8191}, {"HX", 2, 0, 0, {0x40, 0x00}, -8192},
    {"HX", 2, 0, 0, {0x7F, 0x7F}, -1},   {"HX", 2, 0, 0, {0x00, 0x05}, 5},
    {"HR", 2, 0, 0, {0x05, 0x00}, 5},    {"HR", 2, 0, 0, {0x7F, 0x7F}, -1},
    {"HR", 2, 0, 0, {0x2C, 0x02}, 300},  {"HX", 1, 0, 0, {0xFF}, -1},
    {"HX", 1, 0, 0, {0x7F}, 127},        {"HR", 1, 0, 0, {0x80}, -128},
    {"HX", 1, 1, 64, {0x40}, 0},         {"HX", 1, 2, 1, {0x00}, 1},
    {"HX", 1, 3, 4, {0x28}, 10},         {"HX", 1, 5, 4, {0x70}, 7},
    {"HX", 2, 1, 7, {0x00, 0x0E}, 7},
};

TEST(Codec, NumberEntriesLoadAndStore)
{
    for (const auto& c : exact_cases) {
        SCOPED_TRACE(std::string(c.rt) + " value " + std::to_string(c.value));
        hand_template h(8);
        h.entry(3, c.rt, c.rl, 1, c.code, c.operand);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            h.image[3 + i] = static_cast<uint8_t>(c.bytes[i]);
        kP_copy_patch_to_screen(&h.t);
        EXPECT_EQ(h.field(1).fnum, c.value);

        std::vector<uint8_t> before(8, 0xAA);
        h.image = before;
        h.sync();
        kP_copy_screen_to_patch(&h.t);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(h.image[3 + i], c.bytes[i]) << "byte " << i;
        for (int i = 0; i < 8; ++i) {
            if (i < 3 || i >= 3 + static_cast<int>(c.bytes.size())) {
                EXPECT_EQ(h.image[i], 0xAA) << "uncovered byte " << i;
            }
        }
    }
}

struct load_case {
    int rl;
    int code;
    int operand;
    std::vector<int> bytes;
    int value;
};

// Loads that do not come back the same way, or that only go one way.
const load_case load_cases[] = {
    {1, 3, 4, {0x0A}, 2},           {1, 3, 4, {0xF6}, -2},  // -10 / 4 truncates toward zero
    {1, 5, 5, {0x80}, -4},                                  // the right shift copies the sign
    {1, 4, 4, {0x01}, 4},            // the remainder of the store's division is gone
    {1, 3, 0, {0x09}, 9},            // division by 0 leaves the value
    {2, 3, -1, {0x40, 0x00}, 8192},  // -8192 / -1
    {1, 5, 16, {0x80}, -1},          // a shift of 16 or more leaves only the sign
    {1, 5, 20, {0x40}, 0},          {1, 5, -3, {0x40}, 64},  // a negative count shifts by nothing
    {1, 6, 16, {0x40}, 0},          {2, 2, 32767, {0x00, 0x01}, -32768},  // sums wrap in 16 bits
};

TEST(Codec, LoadAdjustmentEdges)
{
    for (const auto& c : load_cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " operand " + std::to_string(c.operand));
        hand_template h(4);
        h.entry(0, "HX", c.rl, 2, c.code, c.operand);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            h.image[i] = static_cast<uint8_t>(c.bytes[i]);
        kP_copy_patch_to_screen(&h.t);
        EXPECT_EQ(h.field(2).fnum, c.value);
    }
}

struct store_case {
    int rl;
    int code;
    int operand;
    int value;
    std::vector<int> bytes;
};

const store_case store_cases[] = {
    {1, 0, 0, 300, {0x2C}},
    {1, 0, 0, -1, {0xFF}},
    {1, 4, 4, 7, {0x01}},
    {1, 4, 0, 9, {0x09}},              // division by 0 leaves the value
    {1, 4, -1, -32768, {0x00}},        // -32768 / -1 wraps to -32768, low byte 0
    {2, 4, -1, -32768, {0x80, 0x00}},  // -16384 >> 7 is -128
    {1, 3, 300, 300, {0x90}},          // 90000 wraps to 24464 = 0x5F90
    {1, 5, 16, 1, {0x00}},             // left by 16 or more gives 0
    {1, 6, 99, -5, {0xFF}},            // right by 16 or more gives the sign
    {1, 6, 2, -5, {0xFE}},             // -5 >> 2 = -2
    {2, 0, 0, 16384, {0x80, 0x00}},    // the high byte is not masked
    {2, 0, 0, 9000, {0x46, 0x28}},     // 8192..16383 leave 7-bit bytes but load 16384 lower
};

TEST(Codec, StoreAdjustmentEdges)
{
    for (const auto& c : store_cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " value " + std::to_string(c.value));
        hand_template h(4);
        h.entry(1, "HX", c.rl, 1, c.code, c.operand);
        h.field(1).fnum = static_cast<int16_t>(c.value);
        kP_copy_screen_to_patch(&h.t);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(h.image[1 + i], c.bytes[i]) << "byte " << i;
    }
}

TEST(Codec, ArithmeticHelpers)
{
    using namespace patch_module;
    EXPECT_EQ(divide16(-32768, -1), -32768);
    EXPECT_EQ(divide16(-7, 2), -3);
    EXPECT_EQ(divide16(5, 0), 5);
    EXPECT_EQ(wrap16(40000), -25536);
    EXPECT_EQ(shift_left16(0x4001, 1), static_cast<int16_t>(0x8002));
    EXPECT_EQ(shift_right16(-32768, 15), -1);
    EXPECT_EQ(adjust_value(32767, 1, 1), -32768);
    EXPECT_EQ(unadjust_value(-32768, 1, 1), 32767);
}

TEST(Codec, TextEntries)
{
    hand_template h(12);
    h.text_field(1, 4);
    h.text_field(2, 3);
    h.entry(0, "A1", 0, 1);
    h.entry(4, "A2", 0, 2);
    h.set_image({0x41, 0x42, 0x43, 0x44, 0x41, 0x00, 0x42, 0x00, 0x43, 0x00});
    kP_copy_patch_to_screen(&h.t);
    EXPECT_STREQ(h.field(1).falp, "ABCD");
    EXPECT_STREQ(h.field(2).falp, "ABC");

    h.image.assign(12, 0x55);
    h.sync();
    kP_copy_screen_to_patch(&h.t);
    const std::vector<uint8_t> want = {0x41, 0x42, 0x43, 0x44, 0x41, 0x00,
                                       0x42, 0x00, 0x43, 0x00, 0x55, 0x55};
    EXPECT_EQ(h.image, want);
}

TEST(Codec, TextKeepsNulAndHighBytes)
{
    hand_template h(4);
    h.text_field(1, 4);
    h.entry(0, "A1", 0, 1);
    h.set_image({0x41, 0x00, 0xC3, 0x07});
    kP_copy_patch_to_screen(&h.t);
    EXPECT_STREQ(h.field(1).falp, "A");
    h.image.assign(4, 0);
    h.sync();
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image, (std::vector<uint8_t>{0x41, 0x00, 0xC3, 0x07}));
}

TEST(Codec, IgnoredEntriesLeaveFieldsAlone)
{
    hand_template h(8);
    h.entry(0, "HX", 3, 1);
    h.entry(0, "XY", 1, 1);
    h.entry(0, "hx", 1, 1);
    h.entry(0, "CO", 1, 1);
    h.entry(0, "CS", 1, 1, 0, 3);
    h.set_image({0x11, 0x22, 0x33, 0x44});
    h.field(1).fnum = 77;
    kP_copy_patch_to_screen(&h.t);
    EXPECT_EQ(h.field(1).fnum, 77);
}

TEST(Codec, LaterEntryWins)
{
    hand_template h(4);
    h.entry(0, "HX", 1, 1);
    h.entry(1, "HX", 1, 1);
    h.set_image({5, 9});
    kP_copy_patch_to_screen(&h.t);
    EXPECT_EQ(h.field(1).fnum, 9);

    hand_template e(4);
    e.set_image({1, 2, 3, 4});
    kP_copy_patch_to_screen(&e.t);
    kP_copy_screen_to_patch(&e.t);
    EXPECT_EQ(e.image, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(Codec, Constants)
{
    hand_template h(3);
    h.entry(0, "CO", 0, 240);
    h.entry(2, "CO", 0, 247);
    h.entry(1, "CO", 0, 0x1A5);  // low 8 bits
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image, (std::vector<uint8_t>{0xF0, 0xA5, 0xF7}));
}

struct checksum_case {
    std::vector<int> bytes;  // summed bytes, at offsets 1..n
    int kind;
    int constant;
    int want;
};

const checksum_case checksum_cases[] = {
    {{1, 2, 3}, 0, 0, 6},    {{1, 2, 3}, 1, 10, 16},      {{1, 2, 3}, 2, 128, 122},
    {{100, 28}, 2, 128, 0},  {{100, 100, 100}, 0, 0, 44}, {{100, 100, 100}, 2, 128, 84},
    {{0xF0, 0x10}, 0, 0, 0}, {{1, 2, 3}, 2, 0, 0xFA},     {{1, 2, 3}, 7, 99, 6},
};

TEST(Codec, Checksums)
{
    for (const auto& c : checksum_cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " constant " + std::to_string(c.constant));
        const int n = static_cast<int>(c.bytes.size());
        hand_template h(n + 2);
        for (int i = 0; i < n; ++i)
            h.image[1 + i] = static_cast<uint8_t>(c.bytes[i]);
        h.entry(n + 1, "CS", 0, c.kind, 1, n, c.constant);
        kP_copy_screen_to_patch(&h.t);
        EXPECT_EQ(h.image[n + 1], c.want);
    }
}

TEST(Codec, ChecksumSeesTheImageAtItsTurn)
{
    hand_template h(4);
    h.set_image({0, 5, 0, 0});
    h.field(1).fnum = 20;
    h.entry(3, "CS", 0, 0, 0, 2);  // before the value entry: sums the old byte 5
    h.entry(1, "HX", 1, 1);
    h.entry(2, "CS", 0, 0, 0, 1);  // after it: sums the new byte 20
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image, (std::vector<uint8_t>{0, 20, 20, 5}));

    hand_template e(3);
    e.set_image({1, 2, 0});
    e.entry(2, "CS", 0, 0, 1, 0);  // first above last: the sum is 0
    kP_copy_screen_to_patch(&e.t);
    EXPECT_EQ(e.image[2], 0);
}

// Entries that reach outside the image or the field table are skipped; nothing else changes.
TEST(Codec, OutOfRangeEntriesAreSkipped)
{
    hand_template h(6, 2);
    h.text_field(1, 4);
    h.field(2).fnum = 3;
    h.entry(5, "HX", 2, 2);   // second byte past the end
    h.entry(-1, "HX", 1, 2);  // negative offset
    h.entry(0, "HX", 1, 3);   // field 3 of 2
    h.entry(0, "HX", 1, 0);   // field 0 is no field
    h.entry(3, "A1", 0, 1);   // 4 characters from 3 run past 6
    h.entry(1, "A2", 0, 1);   // 8 bytes from 1
    h.entry(6, "CO", 0, 1);
    h.entry(0, "CS", 0, 0, 2, 6);  // range past the end
    h.entry(0, "CS", 0, 0, -1, 2);
    h.set_image({1, 2, 3, 4, 5, 6});
    std::strcpy(h.field(1).falp, "keep");
    kP_copy_patch_to_screen(&h.t);
    EXPECT_STREQ(h.field(1).falp, "keep");
    EXPECT_EQ(h.field(2).fnum, 3);
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

// A received dump shorter than the allocation: bytes past patch_lng are no part of the patch.
TEST(Codec, ImageEndsAtTheShorterOfLengthAndCapacity)
{
    hand_template h(6);
    h.entry(4, "CO", 0, 0x77);
    h.t.patch_lng = 4;
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image[4], 0);
    h.t.patch_lng = 100;  // longer than the allocation
    h.entry(5, "CO", 0, 0x66);
    h.t.patch_lng = 100;
    h.t.patch_capacity = 6;
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image[5], 0x66);
    h.t.patch_ptr = nullptr;
    kP_copy_screen_to_patch(&h.t);  // no image at all: nothing to do
}

// A text field longer than falp holds moves 20 characters.
TEST(Codec, TextLengthIsLimited)
{
    hand_template h(40);
    h.text_field(1, 30);
    h.entry(0, "A1", 0, 1);
    for (int i = 0; i < 40; ++i)
        h.image[i] = static_cast<uint8_t>('a' + i % 26);
    kP_copy_patch_to_screen(&h.t);
    EXPECT_EQ(std::string(h.field(1).falp), "abcdefghijklmnopqrst");
    h.field(1).falp[0] = 'Z';
    kP_copy_screen_to_patch(&h.t);
    EXPECT_EQ(h.image[0], 'Z');
    EXPECT_EQ(h.image[20], 'u');

    hand_template n(4);
    n.text_field(1, -3);
    n.entry(0, "A1", 0, 1);
    std::strcpy(n.field(1).falp, "xy");
    kP_copy_patch_to_screen(&n.t);
    EXPECT_STREQ(n.field(1).falp, "");
}

}  // namespace
