// A dump request on the real clock: the answer arrives while the request's settle wait sleeps,
// and must reach the reply buffer whole and in order when the wait ends.
#include <gtest/gtest.h>

#include <vector>

#include "midi/sysex.h"
#include "platform/pc.h"
#include "tests/integration/rig.h"

namespace kelvo_integration {
namespace {

TEST(RealClockTransfer, AnAnswerThatArrivesDuringTheSettleWaitIsCollectedWhole)
{
    TemplateDir dir;
    Bench bench(dir.path());
    pc::use_real_clock();

    const uint8_t request[] = {0xF0, 0x7D, 0x10, 0x03, 0xF7};  // the example's voice 3
    std::vector<uint8_t> reply(64, 0);
    int16_t length = 0;
    ASSERT_EQ(dump_req(0x330, request, sizeof request, reply.data(),
                       static_cast<uint16_t>(reply.size()), &length),
              1);
    ASSERT_EQ(length, 20);
    std::vector<uint8_t> sent;
    for (const TimedByte& b : bench.tap->sent)
        sent.push_back(b.byte);
    EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + length), sent);
    EXPECT_EQ(reply[0], 0xF0);
    EXPECT_EQ(reply[19], 0xF7);
}

}  // namespace
}  // namespace kelvo_integration
