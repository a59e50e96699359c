// Composing the dump request: prompts, answers, every entry code and the checksum.
#include <vector>

#include "patch/dump_request.h"
#include "tests/patch/hand_template.h"
#include "tests/patch/kit_session.h"

namespace {

using DumpRequest = KitSession;

// F0 41 <answer> <checksum over 1..2, complement> F7
hand_template roland_like()
{
    hand_template h(0);
    h.request_length(5);
    h.req(0, "CO", 1, 0xF0);
    h.req(1, "CO", 1, 0x41);
    h.req(2, "HX", 1, 0, "Patch number");
    // The operands are form 2, first byte 1, last byte 2 (inclusive) and the 128 that the sum is
    // taken from.
    h.req(3, "CS", 1, 0, nullptr, 2, 1, 2, 128);
    h.req(4, "CO", 1, 0xF7);
    return h;
}

TEST_F(DumpRequest, ConstantsAndChecksumNeedNoPrompt)
{
    hand_template h(0);
    h.request_length(4);
    h.req(0, "CO", 1, 0xF0);
    h.req(1, "CO", 1, 0x10);
    // Form 0 is the plain sum. The range 1..1 holds just 0x10, so the checksum repeats that byte.
    h.req(2, "CS", 1, 0, nullptr, 0, 1, 1, 0);
    h.req(3, "CO", 1, 0xF7);
    EXPECT_EQ(kE_prompt_dump_req(&h.t), 1);
    EXPECT_TRUE(screens.empty());
    EXPECT_EQ(h.request, (std::vector<uint8_t>{0xF0, 0x10, 0x10, 0xF7}));
}

TEST_F(DumpRequest, AnswerAndComplementChecksum)
{
    hand_template h = roland_like();
    answer("5");
    EXPECT_EQ(kE_prompt_dump_req(&h.t), 1);
    // 0x41 + 0x05 is 70, and 128 - 70 is 58, or 0x3A. The answer has to be in the buffer before
    // the checksum is taken.
    EXPECT_EQ(h.request, (std::vector<uint8_t>{0xF0, 0x41, 0x05, 0x3A, 0xF7}));
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("Patch number"), std::string::npos);
}

// The answer is kept in the entry's own dnum, so the same template has to serve all three calls.
// The index is 3 because slot 0 of the requests is unused.
TEST_F(DumpRequest, PromptOffersTheLastAnswer)
{
    hand_template h = roland_like();
    answer_keys({key::enter});
    kE_prompt_dump_req(&h.t);
    EXPECT_EQ(h.requests[3].dnum, 0);
    next_screen();
    answer("12");
    kE_prompt_dump_req(&h.t);
    next_screen();
    answer_keys({key::enter});
    kE_prompt_dump_req(&h.t);  // Enter keeps the offered 12
    EXPECT_EQ(h.requests[3].dnum, 12);
    EXPECT_EQ(h.request[2], 12);
    ASSERT_EQ(screens.size(), 3u);
    EXPECT_NE(screens[0].find(" 0 "), std::string::npos) << screens[0];
    EXPECT_NE(screens[2].find(" 12 "), std::string::npos) << screens[2];
}

// The first answer already sits in its entry when the second prompt is cancelled, yet even the
// constant is missing from the buffer. Bytes are written only once every prompt is answered.
TEST_F(DumpRequest, EscCancelsAndWritesNothing)
{
    hand_template h(0);
    h.request_length(3);
    h.req(0, "HX", 1, 0, "First");
    h.req(1, "HX", 1, 0, "Second");
    h.req(2, "CO", 1, 0xF7);
    answer("7");
    answer_keys({key::esc});
    EXPECT_EQ(kE_prompt_dump_req(&h.t), 0);
    EXPECT_EQ(h.requests[1].dnum, 7);
    EXPECT_EQ(h.request, (std::vector<uint8_t>{0xEE, 0xEE, 0xEE}));
}

struct answer_case {
    const char* dt;
    int dl;
    const char* typed;
    int dd1;                 // adjustment code
    int dd2;                 // its operand
    std::vector<int> bytes;  // request bytes 0 and 1 afterwards
};

// A two-byte number is split into 7-bit halves: 300 is 2 * 128 + 44, giving 02 2C, or 2C 02 for
// HR, and -1 gives 7F 7F. A single byte keeps all eight bits, so 200 is C8 and -5 is FB. EE is the
// filler of a byte nobody wrote.
const answer_case answer_cases[] = {
    {"HX", 2, "-1", 0, 0, {0x7F, 0x7F}},
    {"HX", 2, "300", 0, 0, {0x02, 0x2C}},
    {"HR", 2, "300", 0, 0, {0x2C, 0x02}},
    {"HX", 1, "200", 0, 0, {0xC8, 0xEE}},
    {"HX", 1, "1x", 0, 0, {0x01, 0xEE}},
    {"HX", 1, "", 0, 0, {0x00, 0xEE}},
    {"HR", 1, "-5", 0, 0, {0xFB, 0xEE}},
    {"HX", 3, "9", 0, 0, {0xEE, 0xEE}},  // prompted, writes nothing
    {"ZZ", 1, "9", 0, 0, {0xEE, 0xEE}},
    {"HX", 1, "1", 1, 31, {0x20, 0xEE}},  // MIDI channel 1 as 0x20 + channel - 1
    {"HX", 1, "16", 1, 31, {0x2F, 0xEE}},
    {"HX", 1, "3", 2, 1, {0x02, 0xEE}},  // channel 1-16 sent as 0-15
    {"HX", 1, "3", 4, 0, {0x03, 0xEE}},  // a division by 0 sends the answer
};

TEST_F(DumpRequest, AnswersAndAdjustments)
{
    for (const auto& c : answer_cases) {
        SCOPED_TRACE(std::string(c.dt) + " typed '" + c.typed + "'");
        next_screen();
        // A new template for each row keeps the last answer and the last bytes out of the next
        // one.
        hand_template h(0);
        h.request_length(2);
        h.req(0, c.dt, c.dl, 0, "Value", c.dd1, c.dd2);
        // Enter alone would accept the offered 0, so that digit is erased first to submit a truly
        // empty answer, which also counts as 0.
        if (*c.typed == '\0')
            answer_keys({key::backspace, key::enter});
        else
            answer(c.typed);
        EXPECT_EQ(kE_prompt_dump_req(&h.t), 1);
        EXPECT_EQ(h.request[0], c.bytes[0]);
        EXPECT_EQ(h.request[1], c.bytes[1]);
    }
}

// The offer is cut as text, not clamped as a number: -1234 becomes "-12", sign included. Accepting
// it with Enter stores the cut value back in the entry.
TEST_F(DumpRequest, WideValueIsOfferedCutToThreeCharacters)
{
    hand_template h(0);
    h.request_length(1);
    h.req(0, "HX", 1, -1234, "Value");
    answer_keys({key::enter});
    kE_prompt_dump_req(&h.t);
    EXPECT_EQ(h.requests[1].dnum, -12);
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_NE(screens[0].find("-12"), std::string::npos);
}

// A bad offset or range drops that entry alone: the call still returns 1, and the last entry's
// 0xF7 still lands. Bytes 0 and 1 keep their filler because both checksum ranges, 1..5 and -2..0,
// leave the three-byte buffer.
TEST_F(DumpRequest, EntriesOutsideTheBufferAreSkipped)
{
    hand_template h(0);
    h.request_length(3);
    h.req(2, "HX", 2, 0x55);  // second byte past the end
    h.req(3, "CO", 1, 0x11);
    h.req(-1, "CO", 1, 0x11);
    h.req(0, "CS", 1, 0, nullptr, 0, 1, 5, 0);  // range past the end
    h.req(1, "CS", 1, 0, nullptr, 0, -2, 0, 0);
    h.req(2, "CO", 1, 0xF7);
    EXPECT_EQ(kE_prompt_dump_req(&h.t), 1);
    EXPECT_EQ(h.request, (std::vector<uint8_t>{0xEE, 0xEE, 0xF7}));

    // Without request_length() the record has a null buffer of length 0, and composing still
    // reports success.
    hand_template none(0);  // entries but no buffer
    none.req(0, "CO", 1, 0xF0);
    EXPECT_EQ(kE_prompt_dump_req(&none.t), 1);
}

}  // namespace
