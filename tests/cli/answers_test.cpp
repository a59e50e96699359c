// What a subcommand takes as the editor's user would type it: answers to the dump request's
// prompts as the prompt's 3-character field takes them, seen on the cable; and the bytes of a
// patch that no field shows, kept under the checksum that covers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/far_end.h"
#include "tests/support/case_names.h"
#include "tests/support/cli_run.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace {

using cli_test::Bytes;
using cli_test::kelvo;

Bytes fixture(const std::string& name)
{
    return kelvo_test::file_bytes(std::string(KELVO_FIXTURES_DIR) + "/" + name);
}

struct Answer {
    const char* what;
    const char* answer;
    uint8_t on_the_wire;  // the DX7 request's channel byte: 0x20 + channel - 1
};

class RequestAnswer : public testing::TestWithParam<Answer> {};

// The prompt's field is 3 characters wide and takes a minus sign first: the request carries
// what was typed, adjusted as the template says.
TEST_P(RequestAnswer, IsTypedIntoThePromptAsItStands)
{
    const Answer& c = GetParam();
    kelvo_test::TempDir dir("kelvo_cli");
    const Bytes reply = fixture("yamaha_dx7_init_voice_single.syx");
    cli_test::FarEnd far({reply});
    ASSERT_TRUE(far.ready());
    cli_test::Options o;
    o.env = {{"KELVO_MIDI", far.path()}};
    const std::string out = dir.file("GOT.SYX").string();
    cli_test::Result r =
        kelvo({"receive", kelvo_test::shipped_template("DX7.TEM").string(), out, c.answer}, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(far.received(), (Bytes{0xF0, 0x43, c.on_the_wire, 0x00, 0xF7}));
    EXPECT_EQ(kelvo_test::file_bytes(out), reply);
}

INSTANTIATE_TEST_SUITE_P(Dx7, RequestAnswer,
                         testing::Values(Answer{"OneDigit", "3", 0x22},
                                         Answer{"Negative", "-1", 0x1E},
                                         Answer{"ThreeDigits", "016", 0x2F},
                                         Answer{"ThreeCharactersNegative", "-12", 0x13}),
                         kelvo_test::NamedByWhat());

// Four characters do not fit the prompt's field: told before anything goes out.
TEST(RequestAnswers, OfFourCharactersAreAWrongArgument)
{
    kelvo_test::TempDir dir("kelvo_cli");
    for (const char* answer : {"-123", "0016"}) {
        cli_test::Result r = kelvo({"receive", kelvo_test::shipped_template("DX7.TEM").string(),
                                    dir.file("GOT.SYX").string(), answer});
        EXPECT_EQ(r.status, 2) << answer;
        EXPECT_NE(r.err.find("a number of at most 3 characters"), std::string::npos) << r.err;
    }
}

// The D-110 tone's last ten data bytes (254-263) are no parameter of any screen, and every
// fixture has zeros there; the checksum covers them all the same, so a tone whose bytes there
// are not zero must keep its checksum when it is packed again.
class D110Padding : public testing::TestWithParam<std::string> {};

TEST_P(D110Padding, IsUnderTheChecksum)
{
    Bytes tone = fixture("roland_d110_tone_init.syx");
    ASSERT_EQ(tone.size(), 266u);
    for (size_t off = 254; off <= 263; ++off)
        tone[off] = static_cast<uint8_t>(off - 250);
    int sum = 0;
    for (size_t off = 5; off <= 263; ++off)
        sum += tone[off];
    tone[264] = static_cast<uint8_t>((128 - sum % 128) % 128);
    kelvo_test::TempDir dir("kelvo_cli");
    dir.write("TONE.SYX", tone);
    const std::string out = dir.file("OUT.SYX").string();
    cli_test::Result r = kelvo({"set", kelvo_test::shipped_template(GetParam()).string(),
                                dir.file("TONE.SYX").string(), "-o", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kelvo_test::file_bytes(out), tone);
}

INSTANTIATE_TEST_SUITE_P(Templates, D110Padding,
                         testing::Values("D110.TEM", "D110P2.TEM", "D110P3.TEM", "D110P4.TEM"),
                         [](const testing::TestParamInfo<std::string>& p) {
                             return p.param.substr(0, p.param.find('.'));
                         });

}  // namespace
