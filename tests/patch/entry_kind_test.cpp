// What an entry's code and length make of it, in the layout and in the dump request, and the
// bytes a number entry puts into a message.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "patch/entry_bytes.h"
#include "patch/entry_kind.h"

namespace {

record_field_struct layout_entry(const char* code, int length)
{
    record_field_struct e{};
    std::memcpy(e.rt, code, 2);
    e.rl = static_cast<int16_t>(length);
    return e;
}

dump_req_struct request_entry(const char* code, int length)
{
    dump_req_struct d{};
    std::memcpy(d.dt, code, 2);
    d.dl = static_cast<int16_t>(length);
    return d;
}

TEST(EntryKind, CodesAndLengths)
{
    struct Case {
        const char* code;
        int length;
        entry_kind layout;
        entry_kind request;
    } cases[] = {
        {"A1", 0, entry_kind::text, entry_kind::none},  // a request names no field
        {"A2", 5, entry_kind::text_pairs, entry_kind::none},
        {"HX", 1, entry_kind::byte, entry_kind::byte},
        {"HR", 1, entry_kind::byte, entry_kind::byte},
        {"HX", 2, entry_kind::pair, entry_kind::pair},
        {"HR", 2, entry_kind::pair_reverse, entry_kind::pair_reverse},
        {"HX", 3, entry_kind::none, entry_kind::none},
        {"HR", 0, entry_kind::none, entry_kind::none},
        {"CO", 0, entry_kind::constant, entry_kind::constant},
        {"CS", 7, entry_kind::checksum, entry_kind::checksum},
        {"NR", 1, entry_kind::nibbles, entry_kind::none},  // a request is plain bytes
        {"NR", 2, entry_kind::none, entry_kind::none},
        {"AN", 8, entry_kind::text_nibbles, entry_kind::none},
        {"CN", 1, entry_kind::checksum_nibbles, entry_kind::none},
        {"hx", 1, entry_kind::none, entry_kind::none},  // codes are case-sensitive
        {"XY", 1, entry_kind::none, entry_kind::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.length));
        EXPECT_EQ(kind_of(layout_entry(c.code, c.length)), c.layout);
        EXPECT_EQ(kind_of(request_entry(c.code, c.length)), c.request);
    }
}

TEST(EntryKind, PromptedRequestEntriesAreAllButConstantsAndChecksums)
{
    EXPECT_FALSE(is_prompted(request_entry("CO", 1)));
    EXPECT_FALSE(is_prompted(request_entry("CS", 1)));
    EXPECT_TRUE(is_prompted(request_entry("HX", 1)));
    EXPECT_TRUE(is_prompted(request_entry("HX", 3)));  // asked, though it writes nothing
    EXPECT_TRUE(is_prompted(request_entry("A1", 1)));
}

TEST(EntryKind, ANumbersBytesStayInsideTheMessage)
{
    struct Case {
        entry_kind kind;
        int offset;
        int value;
        std::vector<uint8_t> bytes;  // the 4-byte message afterwards, from all 0xEE
    } cases[] = {
        {entry_kind::byte, 1, -1, {0xEE, 0xFF, 0xEE, 0xEE}},
        {entry_kind::pair, 1, 300, {0xEE, 0x02, 0x2C, 0xEE}},
        {entry_kind::pair_reverse, 1, 300, {0xEE, 0x2C, 0x02, 0xEE}},
        {entry_kind::nibbles, 1, -11, {0xEE, 0x05, 0x0F, 0xEE}},
        {entry_kind::nibbles, 3, 5, {0xEE, 0xEE, 0xEE, 0xEE}},  // its second byte is outside
        {entry_kind::pair, 3, 300, {0xEE, 0xEE, 0xEE, 0xEE}},   // its second byte is outside
        {entry_kind::byte, -1, 5, {0xEE, 0xEE, 0xEE, 0xEE}},
        {entry_kind::constant, 0, 5, {0xEE, 0xEE, 0xEE, 0xEE}},  // not a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<uint8_t> msg(4, 0xEE);
        put_number(msg.data(), 4, c.offset, c.kind, static_cast<int16_t>(c.value));
        EXPECT_EQ(msg, c.bytes);
        if (is_number(c.kind) && c.bytes != std::vector<uint8_t>(4, 0xEE)) {
            EXPECT_EQ(get_number(msg.data(), c.offset, c.kind), c.value);
        }
    }
}

}  // namespace
