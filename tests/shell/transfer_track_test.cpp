// Receive, transmit, record and playback as the shell runs them: the user is told why a
// transfer failed, and the editing screen survives the track commands.
#include "shell_fixture.h"

#include <memory>

#include "card/mpu401.h"
#include "instrument/virtual_instrument.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "shell/shell.h"
#include "tests/support/queued_port.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

// A broken instrument: it answers every complete System Exclusive message it receives with
// `reply`, one byte per MIDI byte time.
class AnsweringPort : public kelvo_test::QueuedPort {
public:
    explicit AnsweringPort(std::vector<unsigned char> reply) : reply_(std::move(reply)) {}

    void deliver(uint8_t byte, uint64_t t_us) override
    {
        if (byte != 0xF7)
            return;
        uint64_t at = t_us;
        for (unsigned char b : reply_)
            plan.push_back({b, at += card::Mpu401::byte_us});
        ++requests;
    }
    int requests = 0;

private:
    std::vector<unsigned char> reply_;
};

class TransferTrackTest : public ShellTest {
protected:
    // A card with nothing on its cable, or with `port` there.
    void plug_card(std::unique_ptr<card::MidiPort> port = nullptr)
    {
        port_ = std::move(port);
        card_ = std::make_unique<card::Mpu401>();
        card_->connect(port_.get());
        pc::attach(card_.get());
    }
    // The built-in instrument, built to the templates of the working directory.
    instrument::VirtualInstrument& plug_instrument()
    {
        auto synth = std::make_unique<instrument::VirtualInstrument>(dir.path());
        instrument::VirtualInstrument& ref = *synth;
        plug_card(std::move(synth));
        return ref;
    }
    void TearDown() override
    {
        if (mcc_is_open())
            mcc_close();
        ShellTest::TearDown();
        card_.reset();
        port_.reset();
    }

    std::unique_ptr<card::MidiPort> port_;
    std::unique_ptr<card::Mpu401> card_;
};

// Load, open the example patch, then Alt-F9 with voice 5.
std::vector<Step> receive_steps()
{
    return {load_example(), keys({key::enter}), open("example"), keys({key::alt_f9}),
            text("5") + keys({key::enter})};
}

TEST_F(TransferTrackTest, AFailedReceiveSaysWhy)
{
    struct Case {
        const char* what;
        bool card;
        bool answers;
        std::vector<unsigned char> reply;
        const char* told;
    };
    const Case cases[] = {
        {"no card", false, false, {}, "No MIDI interface found."},
        {"nothing on the cable", true, false, {}, "The instrument did not answer."},
        {"cut-off reply", true, true, {0xF0, 0x7D, 'O', 'r'},
         "The reply was not a complete patch."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::reset();
        pc::use_virtual_clock();
        write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
        if (c.card)
            plug_card(c.answers ? std::make_unique<AnsweringPort>(c.reply) : nullptr);
        std::vector<Step> steps = receive_steps();
        steps.push_back(keys({key::enter}));
        steps.push_back(quit());
        run(steps);

        EXPECT_TRUE(shot(3).shows("Voice number"));
        EXPECT_TRUE(shot(4).shows(c.told));
        EXPECT_TRUE(shot(4).shows("Brass"));  // over the repainted, unchanged fields
        EXPECT_EQ(shot(5).lines, shot(2).lines);
        if (mcc_is_open())
            mcc_close();
    }
}

TEST_F(TransferTrackTest, AReceivedPatchIsShownWithNothingMore)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    instrument::VirtualInstrument& synth = plug_instrument();
    std::vector<Step> steps = receive_steps();
    steps.push_back(quit());
    run(steps);

    EXPECT_EQ(synth.requests_answered(), 1);
    const Shot& received = shot(4);
    EXPECT_NE(received.lines[2].substr(19, 10), "Brass     ");  // the instrument's voice 5
    EXPECT_FALSE(received.shows("MIDI"));
    EXPECT_FALSE(received.shows("answer"));
    EXPECT_FALSE(received.shows("complete"));
    EXPECT_EQ(received.patch_loaded, 1);  // still the file's
    EXPECT_EQ(received.patch_file_name, "EXAMPLE.SYN");
}

TEST_F(TransferTrackTest, ATransmittedPatchReachesTheInstrumentSilently)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    instrument::VirtualInstrument& synth = plug_instrument();
    run({load_example(), keys({key::enter}), open("example"),
         text("Flute") + keys({key::enter}), keys({key::alt_f10}), quit() + keys({'D', key::enter})});

    EXPECT_EQ(shot(4).lines, shot(3).lines);
    EXPECT_EQ(synth.patches_kept(), 1);
    const std::vector<uint8_t>& got = synth.received();
    std::vector<unsigned char> sent = example_patch("Flute", 1, 64);
    ASSERT_GE(got.size(), sent.size());
    EXPECT_EQ(std::vector<unsigned char>(got.end() - sent.size(), got.end()), sent);
}

TEST_F(TransferTrackTest, CancelAtTheSaveQuestionSendsNoRequest)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    instrument::VirtualInstrument& synth = plug_instrument();
    run({load_example(), keys({key::enter}), open("example"),
         text("Flute") + keys({key::enter}), keys({key::alt_r}), keys({'C'}), quit() +
         keys({'D', key::enter})});
    EXPECT_TRUE(shot(4).shows("EXAMPLE.SYN has changed.  Save it?"));
    EXPECT_EQ(shot(5).lines, shot(3).lines);
    EXPECT_TRUE(synth.received().empty());
}

TEST_F(TransferTrackTest, TransmitWithoutACardSaysSoAndWithOneSaysNothing)
{
    run({load_example(), keys({key::enter}), keys({key::alt_f10}), keys({key::enter}), quit()});
    EXPECT_TRUE(shot(2).shows("No MIDI interface found."));
    EXPECT_EQ(shot(3).lines, shot(1).lines);

    pc::reset();
    pc::use_virtual_clock();
    plug_card();
    run({load_example(), keys({key::enter}), keys({key::alt_x}), quit()});
    EXPECT_EQ(shot(2).lines, shot(1).lines);
}

TEST_F(TransferTrackTest, TrackCommandsGiveTheScreenBack)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    // Without a card nothing is shown at all.
    run({load_example(), keys({key::enter}), open("example"), keys({key::f5, key::f6}),
         quit()});
    EXPECT_EQ(shot(3).lines, shot(2).lines);
    EXPECT_EQ(shot(3).bells, shot(2).bells);

    // With one, each command's window goes away with its last key.
    pc::reset();
    pc::use_virtual_clock();
    plug_instrument();
    run({load_example(), keys({key::enter}), open("example"), keys({key::f5, 'x'}),
         keys({key::enter}), keys({key::alt_p}), keys({key::enter}), quit()});
    EXPECT_TRUE(shot(3).shows("bytes recorded."));
    EXPECT_EQ(shot(4).lines, shot(2).lines);
    EXPECT_TRUE(shot(5).shows("Press any key to continue."));
    EXPECT_EQ(shot(6).lines, shot(2).lines);
}

}  // namespace
}  // namespace shell_test
