// Receive, transmit, record and playback as the shell runs them: the user is told why a
// transfer failed, and the editing screen survives the track commands.
#include "shell_fixture.h"

#include <deque>
#include <memory>

#include "card/mpu401.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "shell/shell.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

// An instrument that answers every complete System Exclusive message it receives with
// `reply`, one byte per MIDI byte time; an empty reply is an instrument that never answers.
class AnsweringPort : public card::MidiPort {
public:
    explicit AnsweringPort(std::vector<unsigned char> reply) : reply_(std::move(reply)) {}

    void deliver(uint8_t byte, uint64_t t_us) override
    {
        if (byte != 0xF7)
            return;
        uint64_t at = t_us;
        for (unsigned char b : reply_)
            out_.push_back({b, at += card::Mpu401::byte_us});
        ++requests;
    }
    bool take(uint64_t t_us, uint8_t& byte) override
    {
        if (out_.empty() || out_.front().at > t_us)
            return false;
        byte = out_.front().byte;
        out_.pop_front();
        return true;
    }
    uint64_t next_byte_us() const override
    {
        return out_.empty() ? UINT64_MAX : out_.front().at;
    }

    int requests = 0;

private:
    struct Timed {
        unsigned char byte;
        uint64_t at;
    };
    std::vector<unsigned char> reply_;
    std::deque<Timed> out_;
};

class TransferTrackTest : public ShellTest {
protected:
    void cable(std::vector<unsigned char> reply)
    {
        port_ = std::make_unique<AnsweringPort>(std::move(reply));
        card_ = std::make_unique<card::Mpu401>();
        card_->connect(port_.get());
        pc::attach(card_.get());
    }
    void TearDown() override
    {
        if (mcc_is_open())
            mcc_close();
        ShellTest::TearDown();
        card_.reset();
        port_.reset();
    }

    std::unique_ptr<AnsweringPort> port_;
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
        std::vector<unsigned char> reply;
        const char* told;
    };
    const Case cases[] = {
        {"no card", false, {}, "No MIDI interface found."},
        {"silent instrument", true, {}, "The instrument did not answer."},
        {"cut-off reply", true, {0xF0, 0x7D, 'O', 'r'}, "The reply was not a complete patch."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::reset();
        pc::use_virtual_clock();
        write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
        if (c.card)
            cable(c.reply);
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
    cable(example_patch("Strings", 3, 90));
    std::vector<Step> steps = receive_steps();
    steps.push_back(quit());
    run(steps);

    EXPECT_EQ(port_->requests, 1);
    const Shot& received = shot(4);
    EXPECT_EQ(received.lines[2].substr(19, 10), "Strings   ");
    EXPECT_EQ(received.lines[4].substr(19, 1), "3");
    EXPECT_EQ(received.lines[6].substr(19, 3), " 90");
    EXPECT_FALSE(received.shows("MIDI"));
    EXPECT_FALSE(received.shows("answer"));
    EXPECT_EQ(received.patch_loaded, 1);  // still the file's
    EXPECT_EQ(received.patch_file_name, "EXAMPLE.SYN");
}

TEST_F(TransferTrackTest, CancelAtTheSaveQuestionSendsNoRequest)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    cable(example_patch("Strings", 3, 90));
    run({load_example(), keys({key::enter}), open("example"),
         text("Flute") + keys({key::enter}), keys({key::alt_r}), keys({'C'}), quit() +
         keys({'D', key::enter})});
    EXPECT_TRUE(shot(4).shows("EXAMPLE.SYN has changed.  Save it?"));
    EXPECT_EQ(shot(5).lines, shot(3).lines);
    EXPECT_EQ(port_->requests, 0);
}

TEST_F(TransferTrackTest, TransmitWithoutACardSaysSoAndWithOneSaysNothing)
{
    run({load_example(), keys({key::enter}), keys({key::alt_f10}), keys({key::enter}), quit()});
    EXPECT_TRUE(shot(2).shows("No MIDI interface found."));
    EXPECT_EQ(shot(3).lines, shot(1).lines);

    pc::reset();
    pc::use_virtual_clock();
    cable({});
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
    cable({});
    run({load_example(), keys({key::enter}), open("example"), keys({key::f5, 'x'}),
         keys({key::enter}), keys({key::alt_p}), keys({key::enter}), quit()});
    EXPECT_TRUE(shot(3).shows("bytes recorded."));
    EXPECT_EQ(shot(4).lines, shot(2).lines);
    EXPECT_TRUE(shot(5).shows("Press any key to continue."));
    EXPECT_EQ(shot(6).lines, shot(2).lines);
}

}  // namespace
}  // namespace shell_test
