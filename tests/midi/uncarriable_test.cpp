// A System Exclusive message goes on the cable only when every byte between its first and its
// last is a data byte: the patch and the dump request alike, through the card model and a
// double of the instrument, under the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "midi/midi.h"
#include "midi/sysex.h"
#include "platform/pc.h"
#include "tests/midi/double_on_card.h"
#include "tests/support/case_names.h"

namespace {

constexpr int port = 0x330;
using bytes = std::vector<uint8_t>;

struct MessageCase {
    const char* what;
    bytes message;
    bool sent;
};

const MessageCase message_cases[] = {
    {"data bytes up to 0x7F", {0xF0, 0x43, 0x7F, 0x00, 0x7F, 0xF7}, true},
    {"two bytes have nothing inside", {0xF0, 0xF7}, true},
    {"a channel stored minus one from 0", {0xF0, 0x43, 0xFF, 0x00, 0xF7}, false},
    {"0x80 right after the opening byte", {0xF0, 0x80, 0x00, 0xF7}, false},
    {"an end of exclusive before the end", {0xF0, 0x43, 0xF7, 0x00, 0xF7}, false},
    {"a status byte just before the end", {0xF0, 0x43, 0x00, 0x90, 0xF7}, false},
};

class Carriable : public test::DoubleOnCard, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Carriable, ThePatchGoesOutWholeOrNotAtAll)
{
    const MessageCase& c = GetParam();
    uint64_t before = pc::now_us();
    int16_t n = static_cast<int16_t>(c.message.size());
    EXPECT_EQ(send_sysex(port, c.message.data(), n), c.sent ? 1 : 0);
    EXPECT_EQ(kM_last_failure(), c.sent ? kM_none : kM_uncarriable);
    EXPECT_EQ(synth.sent_bytes(), c.sent ? c.message : bytes{});
    EXPECT_EQ(mcc_is_open(), 0);
    if (!c.sent) {
        EXPECT_EQ(pc::now_us(), before) << "the card was looked for";
    }
}

TEST_P(Carriable, TheDumpRequestGoesOutWholeOrNotAtAll)
{
    const MessageCase& c = GetParam();
    synth.reply = {0xF0, 0x43, 0x00, 0xF7};
    uint64_t before = pc::now_us();
    bytes reply(16, 0xAA);
    int16_t count = 77;
    int16_t n = static_cast<int16_t>(c.message.size());
    EXPECT_EQ(dump_req(port, c.message.data(), n, reply.data(), 16, &count), c.sent ? 1 : 0);
    EXPECT_EQ(kM_last_failure(), c.sent ? kM_none : kM_uncarriable);
    EXPECT_EQ(synth.sent_bytes(), c.sent ? c.message : bytes{});
    EXPECT_EQ(count, c.sent ? 4 : 77);
    EXPECT_EQ(mcc_is_open(), 0);
    if (!c.sent) {
        EXPECT_EQ(reply, bytes(16, 0xAA));
        EXPECT_EQ(pc::now_us(), before) << "the card was looked for";
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, Carriable, ::testing::ValuesIn(message_cases),
                         kelvo_test::NamedByWhat());

// The patch is refused before the card is looked for, so a patch that MIDI cannot carry says
// so whether or not there is a card.
using CarriableWithoutACard = test::DoubleOnCard;

TEST_F(CarriableWithoutACard, TheBytesAreStillWhatIsWrong)
{
    pc::detach(card.get());
    const bytes patch = {0xF0, 0x43, 0xFF, 0x00, 0xF7};
    EXPECT_EQ(send_sysex(port, patch.data(), 5), 0);
    EXPECT_EQ(kM_last_failure(), kM_uncarriable);
    const bytes fine = {0xF0, 0x43, 0x00, 0x00, 0xF7};
    EXPECT_EQ(send_sysex(port, fine.data(), 5), 0);
    EXPECT_EQ(kM_last_failure(), kM_no_interface);
}

}  // namespace
