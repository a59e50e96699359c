// Patch transmit and receive on a small hand-built template: one number field packed as one
// byte at offset 4 of a ten-byte image.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "card/mpu401.h"
#include "mcc/mcc.h"
#include "midi/midi.h"
#include "platform/pc.h"
#include "tests/midi/double_on_card.h"

namespace {

using bytes = std::vector<uint8_t>;

// Entry 0 of both tables stays zero and the counts are 1, so the single field sits at index 1.
// Field, layout and image describe the same byte: a test can change fnum and look for it at offset
// 4, or script a reply and look for its byte in fnum.
struct PatchTransfer : test::DoubleOnCard {
    screen_field_struct fields[2] = {};
    record_field_struct layout[2] = {};
    uint8_t image[16] = {};  // 10 allocated, the rest a guard
    uint8_t request[5] = {0xF0, 0x43, 0x20, 0x00, 0xF7};
    template_struct t{};

    void SetUp() override
    {
        // The base goes first: it resets the PC and attaches the card with the double on its
        // cable, which every transfer here goes through.
        DoubleOnCard::SetUp();

        fields[1].fr = 5;
        fields[1].fc = 10;
        fields[1].ft = 'D';
        fields[1].fl = 3;
        fields[1].fmx = 127;
        fields[1].fnum = 0x11;
        layout[1].ro = 4;
        std::memcpy(layout[1].rt, "HX", 3);
        layout[1].rl = 1;
        layout[1].rd1 = 1;
        // Offset 4 holds 0x11, the value of fnum above, so image and field agree before the first
        // transfer.
        const uint8_t initial[10] = {0xF0, 0x43, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x00, 0xF7};
        // The fill precedes the copy, so offsets 10 to 15 keep 0xAA and a write past the ten bytes
        // shows.
        std::memset(image, 0xAA, sizeof image);
        std::memcpy(image, initial, sizeof initial);

        t.MIDI_interrupt_address = 0x330;
        t.template_loaded = 1;
        t.fsa = fields;
        t.fcnt = 1;
        t.rsa = layout;
        t.rcnt = 1;
        t.patch_ptr = image;
        t.patch_lng = 10;
        t.patch_capacity = 10;
        t.dump_req_ptr = request;
        t.dump_req_lng = 5;
    }
    bytes image_bytes(int n) const { return bytes(image, image + n); }
};

TEST_F(PatchTransfer, ShorterReplySetsTheLengthThatTheNextTransmitSends)
{
    // Eight bytes instead of ten: patch_lng drops to 8, and the 0x55 at offset 4 is unpacked into
    // fnum.
    synth.reply = {0xF0, 0x43, 0x00, 0x00, 0x55, 0x01, 0x02, 0xF7};
    EXPECT_EQ(kM_receive_patch(&t), 1);
    EXPECT_EQ(kM_last_failure(), kM_none);
    EXPECT_EQ(t.patch_lng, 8);
    EXPECT_EQ(fields[1].fnum, 0x55);
    EXPECT_EQ(image_bytes(8), synth.reply);
    ASSERT_EQ(synth.messages.size(), 1u);
    EXPECT_EQ(synth.messages[0], bytes(request, request + 5));

    fields[1].fnum = 0x22;  // an edit since the receive is packed before sending
    EXPECT_EQ(kM_transmit_patch(&t), 1);
    ASSERT_EQ(synth.messages.size(), 2u);
    EXPECT_EQ(synth.messages[1], (bytes{0xF0, 0x43, 0x00, 0x00, 0x22, 0x01, 0x02, 0xF7}));
}

// Room for a reply is judged by patch_capacity, which stays 10, and not by the last length:
// patch_lng is 6 after the first receive, yet ten bytes are accepted next.
TEST_F(PatchTransfer, AFullLengthReplyFitsAgainAfterAShorterOne)
{
    synth.reply = {0xF0, 0x43, 0x00, 0x00, 0x55, 0xF7};
    ASSERT_EQ(kM_receive_patch(&t), 1);
    EXPECT_EQ(t.patch_lng, 6);
    synth.reply = {0xF0, 0x43, 0x00, 0x00, 0x66, 0x00, 0x00, 0x00, 0x00, 0xF7};
    EXPECT_EQ(kM_receive_patch(&t), 1);
    EXPECT_EQ(t.patch_lng, 10);
    EXPECT_EQ(fields[1].fnum, 0x66);
}

TEST_F(PatchTransfer, FailedReceiveLeavesEverythingAsItWas)
{
    struct Case {
        const char* what;
        bytes reply;
        kM_failure failure;
    };
    // The first reply lacks its 0xF7; the second has 12 bytes for a capacity of 10. Both carry
    // 0x55 at offset 4, so unpacking too early would turn fnum from 0x11 into 0x55.
    const Case cases[] = {
        {"cut short", {0xF0, 0x43, 0x00, 0x00, 0x55}, kM_incomplete},
        {"longer than the image",
         {0xF0, 0x43, 0x00, 0x00, 0x55, 1, 2, 3, 4, 5, 6, 0xF7},
         kM_incomplete},
        {"no answer", {}, kM_no_answer},
    };
    for (const Case& c : cases) {
        // The copy is taken anew for each case and covers the guard bytes as well as the image.
        bytes before(image, image + sizeof image);
        synth.reply = c.reply;
        EXPECT_EQ(kM_receive_patch(&t), 0) << c.what;
        EXPECT_EQ(kM_last_failure(), c.failure) << c.what;
        EXPECT_EQ(bytes(image, image + sizeof image), before) << c.what;
        EXPECT_EQ(t.patch_lng, 10) << c.what;
        EXPECT_EQ(fields[1].fnum, 0x11) << c.what;
        EXPECT_EQ(mcc_is_open(), 0) << c.what;
    }
}

TEST_F(PatchTransfer, NoCardIsReportedAndNothingChanges)
{
    // This only takes the card off the bus; the fixture still owns it.
    pc::detach(card.get());
    EXPECT_EQ(kM_receive_patch(&t), 0);
    EXPECT_EQ(kM_last_failure(), kM_no_interface);
    EXPECT_EQ(kM_transmit_patch(&t), 0);
    EXPECT_EQ(kM_last_failure(), kM_no_interface);
    EXPECT_EQ(t.patch_lng, 10);
    EXPECT_EQ(fields[1].fnum, 0x11);
}

TEST_F(PatchTransfer, TransmitNeverSendsPastTheAllocatedImage)
{
    t.patch_lng = 14;  // a length the allocation does not back
    EXPECT_EQ(kM_transmit_patch(&t), 1);
    ASSERT_EQ(synth.messages.size(), 1u);
    EXPECT_EQ(synth.messages[0].size(), 10u);
}

}  // namespace
