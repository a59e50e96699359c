// The virtual instrument on the emulated card's cable, under the virtual clock: a host that
// reaches the card only through its ports asks for a voice in UART mode, changes it, sends it
// and asks again; and a recording started with MIDI Start gets the instrument's phrase.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "card/mpu401.h"
#include "instrument_helpers.h"
#include "platform/pc.h"

namespace instrument_tests {
namespace {

constexpr uint16_t data_port = 0x330;
constexpr uint16_t status_port = 0x331;

class ThroughTheCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::reset();
        pc::use_virtual_clock();
        dir.write("EXAMPLE.TEM", example_template);
        inst = std::make_unique<instrument::VirtualInstrument>(dir.path());
        card.connect(inst.get());
        pc::attach(&card);
    }
    void TearDown() override
    {
        pc::detach(&card);
        pc::reset();
    }

    void put(uint16_t port, uint8_t b)
    {
        uint64_t end = pc::now_us() + 65000;
        while ((inportb(status_port) & 0x40) && pc::now_us() < end)
            pc::wait_until(end);
        outportb(port, b);
    }
    std::optional<uint8_t> get(uint64_t until_us)
    {
        while (inportb(status_port) & 0x80) {
            if (pc::now_us() >= until_us)
                return std::nullopt;
            pc::wait_until(until_us);
        }
        return inportb(data_port);
    }
    // What the card hands the host until 0xF7 or half a second without a byte.
    Bytes reply()
    {
        Bytes got;
        while (auto b = get(pc::now_us() + 500000)) {
            got.push_back(*b);
            if (*b == 0xF7)
                break;
        }
        return got;
    }
    // A wait returns at the next thing that happens; time passes in as many of them as it takes.
    void pass(uint64_t us)
    {
        uint64_t end = pc::now_us() + us;
        while (pc::now_us() < end)
            pc::wait_until(end);
    }
    void send(const Bytes& msg)
    {
        for (uint8_t b : msg)
            put(data_port, b);
    }

    TempDir dir;
    std::unique_ptr<instrument::VirtualInstrument> inst;
    card::Mpu401 card;
};

TEST_F(ThroughTheCard, AVoiceAskedForChangedSentAndAskedForAgain)
{
    put(status_port, 0x3F);
    ASSERT_EQ(get(pc::now_us() + 65000), 0xFE);
    const Bytes request = {0xF0, 0x7D, 0x10, 0x03, 0xF7};
    send(request);
    Bytes voice = reply();
    ASSERT_EQ(voice.size(), 20u);
    EXPECT_EQ(text_of(voice, 2, 10), "VOICE 003 ");

    voice[13] = static_cast<uint8_t>(voice[13] ^ 0x10);
    send(voice);
    pass(100000);
    EXPECT_EQ(inst->patches_kept(), 1);
    send(request);
    EXPECT_EQ(reply(), voice);
}

TEST_F(ThroughTheCard, ARecordingGetsThePhrase)
{
    put(status_port, 0x87);  // pitch bends and controllers recorded too
    ASSERT_EQ(get(pc::now_us() + 65000), 0xFE);
    put(status_port, 0x22);  // MIDI Start and start recording
    Bytes stream;
    uint64_t end = pc::now_us() + 3000000;
    while (auto b = get(end))
        stream.push_back(*b);
    EXPECT_EQ(inst->phrases_started(), 1);
    for (uint8_t status : {0xC0, 0x90, 0xE0, 0xB0})
        EXPECT_NE(std::find(stream.begin(), stream.end(), status), stream.end())
            << "status " << int(status);
}

}  // namespace
}  // namespace instrument_tests
