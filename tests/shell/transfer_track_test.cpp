// Receive, transmit, record and playback as the shell runs them: the user is told why a
// transfer failed, and the editing screen survives the track commands.
#include "shell_fixture.h"

#include <filesystem>
#include <memory>
#include <string>

#include "card/mpu401.h"
#include "instrument/virtual_instrument.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "shell/shell.h"
#include "tests/support/dx7_voice.h"
#include "tests/support/queued_port.h"
#include "tests/support/shipped_templates.h"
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
        bool escape = false;  // Esc typed while the reply is awaited
    };
    const Case cases[] = {
        {"no card", false, false, {}, "No MIDI interface found."},
        {"nothing on the cable", true, false, {}, "The instrument did not answer."},
        {"cut-off reply",
         true,
         true,
         {0xF0, 0x7D, 'O', 'r'},
         "The reply was not a complete patch."},
        {"Esc while the reply is awaited", true, false, {}, "Receive cancelled.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::reset();
        pc::use_virtual_clock();
        write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
        if (c.card)
            plug_card(c.answers ? std::make_unique<AnsweringPort>(c.reply) : nullptr);
        std::vector<Step> steps = receive_steps();
        if (c.escape)
            steps.back() = steps.back() + keys({key::esc});
        steps.push_back(keys({key::enter}));
        steps.push_back(quit());
        run(steps);
        EXPECT_EQ(mcc_is_open(), 0);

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
    run({load_example(), keys({key::enter}), open("example"), text("Flute") + keys({key::enter}),
         keys({key::alt_f10}), quit() + keys({'D', key::enter})});

    EXPECT_EQ(shot(4).lines, shot(3).lines);
    EXPECT_EQ(synth.patches_kept(), 1);
    const std::vector<uint8_t>& got = synth.received();
    std::vector<unsigned char> sent = example_patch("Flute", 1, 64);
    ASSERT_GE(got.size(), sent.size());
    EXPECT_EQ(std::vector<unsigned char>(got.end() - sent.size(), got.end()), sent);
}

// Esc typed while the patch goes out stops it; the card is reset and closed.
TEST_F(TransferTrackTest, EscStopsATransmitAndSaysSo)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    instrument::VirtualInstrument& synth = plug_instrument();
    run({load_example(), keys({key::enter}), open("example"), keys({key::alt_f10, key::esc}),
         keys({key::enter}), quit()});
    EXPECT_TRUE(shot(3).shows("Transmit cancelled."));
    EXPECT_EQ(shot(4).lines, shot(2).lines);
    EXPECT_EQ(synth.patches_kept(), 0);
    EXPECT_EQ(mcc_is_open(), 0);
    EXPECT_EQ(card_->mode(), card::Mpu401Mode::intelligent);
}

TEST_F(TransferTrackTest, CancelAtTheSaveQuestionSendsNoRequest)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    instrument::VirtualInstrument& synth = plug_instrument();
    run({load_example(), keys({key::enter}), open("example"), text("Flute") + keys({key::enter}),
         keys({key::alt_r}), keys({'C'}), quit() + keys({'D', key::enter})});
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

// F7 with a shipped template's name and Enter, and the key the loader's window waits for.
Step load(const std::string& name) { return keys({key::f7}) + text(name) + keys({key::enter}); }

using kelvo_test::dx7_voice;

class ShippedTransferTest : public TransferTrackTest {
protected:
    void SetUp() override
    {
        TransferTrackTest::SetUp();
        for (const char* name : {"DX7.TEM", "K1.TEM", "K4.TEM", "K4F.TEM"})
            std::filesystem::copy_file(kelvo_test::shipped_template(name), dir.file(name));
    }
};

// With no patch yet, the DX7's channel field at 0 is stored minus one: 0xFF, System Reset on
// the cable. Nothing is sent, and the user is told what is missing: a patch. A patch file with
// such a byte is the patch's fault; a received patch is sent.
TEST_F(ShippedTransferTest, APatchThatMidiCannotCarryIsNotSent)
{
    std::vector<unsigned char> bad = dx7_voice("BAD");
    bad[151] = 0xC1;
    write_file("BAD.SYX", bad);
    struct Case {
        const char* what;
        std::vector<Step> before;  // after the template's load
        const char* told;
    };
    const Case cases[] = {
        {"no patch", {}, "No patch to send: open one with F9 or receive one with Alt-F9."},
        {"a patch file that holds one",
         {open("bad")},
         "The patch holds bytes that MIDI cannot carry."},
        {"a received patch", {keys({key::alt_f9}), text("1") + keys({key::enter})}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::reset();
        pc::use_virtual_clock();
        instrument::VirtualInstrument& synth = plug_instrument();
        std::vector<Step> steps = {load("dx7"), keys({key::enter})};
        steps.insert(steps.end(), c.before.begin(), c.before.end());
        const size_t shown = steps.size();
        steps.push_back(keys({key::alt_f10}));
        run(then_quit(steps, c.told != nullptr));
        EXPECT_TRUE(shot(1).shows("Template: DX7.TEM"));
        if (c.told != nullptr) {
            EXPECT_TRUE(shot(shown).shows(c.told));
            EXPECT_EQ(shot(shown + 1).lines, shot(shown - 1).lines);
            EXPECT_EQ(synth.patches_kept(), 0);
        } else {
            EXPECT_FALSE(shot(shown).shows("MIDI cannot carry"));
            EXPECT_FALSE(shot(shown).shows("No patch"));
            EXPECT_EQ(synth.patches_kept(), 1);
        }
        EXPECT_EQ(mcc_is_open(), 0);
        if (mcc_is_open())
            mcc_close();
    }
}

// The K1's request carries the channel minus one: the first offer, 0, would send 0xFF.
TEST_F(ShippedTransferTest, ADumpRequestThatMidiCannotCarryIsNotSent)
{
    struct Case {
        const char* channel;
        const char* told;
        int answered;
    };
    const Case cases[] = {
        {"0", "The dump request holds bytes that MIDI cannot carry.", 0},
        {"1", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        pc::reset();
        pc::use_virtual_clock();
        instrument::VirtualInstrument& synth = plug_instrument();
        std::vector<Step> steps = {load("k1"),          keys({key::enter}),
                                   keys({key::alt_f9}), text(c.channel) + keys({key::enter}),
                                   keys({key::enter}),  keys({key::enter})};
        run(then_quit(steps, c.told != nullptr));
        EXPECT_TRUE(shot(2).shows("MIDI channel (1-16)"));
        EXPECT_TRUE(shot(4).shows("Patch number (0-63)"));
        EXPECT_EQ(synth.requests_answered(), c.answered);
        if (c.told != nullptr) {
            EXPECT_TRUE(shot(5).shows(c.told));
            EXPECT_FALSE(shot(6).shows(c.told));
            EXPECT_TRUE(synth.received().empty());
        } else {
            EXPECT_FALSE(shot(5).shows("cannot carry"));
        }
        if (mcc_is_open())
            mcc_close();
    }
}

// A fresh start: a voice opened and sent before anything was asked of the instrument is what
// the request for its channel brings back, over another voice opened since.
TEST_F(ShippedTransferTest, TheFirstVoiceSentComesBackWithTheNextReceive)
{
    write_file("INIT.SYX", dx7_voice("FIRST SENT"));
    write_file("OTHER.SYX", dx7_voice("OPENED NOW"));
    instrument::VirtualInstrument& synth = plug_instrument();
    run({load("dx7"), keys({key::enter}), open("init"), keys({key::alt_f10}), open("other"),
         keys({key::alt_f9}), text("1") + keys({key::enter}), quit()});
    EXPECT_TRUE(shot(2).shows("FIRST SENT"));
    EXPECT_EQ(shot(3).lines, shot(2).lines);  // the transmit shows nothing
    EXPECT_TRUE(shot(4).shows("OPENED NOW"));
    EXPECT_TRUE(shot(5).shows("MIDI channel (1-16)"));
    EXPECT_EQ(synth.patches_kept(), 1);
    EXPECT_EQ(synth.requests_answered(), 1);
    EXPECT_TRUE(shot(6).shows("FIRST SENT"));
    EXPECT_FALSE(shot(6).shows("OPENED NOW"));
    EXPECT_FALSE(shot(6).shows("VOICE 001"));  // the instrument's own voice for channel 1
}

// A voice whose checksum is wrong is told on the message row when it is opened and when it is
// received, and taken all the same; F10 then writes the right checksum. A right one is not told.
TEST_F(ShippedTransferTest, AWrongChecksumIsToldWhenThePatchComesIn)
{
    const std::string told = "The patch's checksum is wrong; saving or sending it makes it right.";
    const std::vector<unsigned char> good = dx7_voice("DAMAGED");
    std::vector<unsigned char> bad = good;
    bad[161] ^= 0x01;
    write_file("BAD.SYX", bad);
    write_file("GOOD.SYX", good);
    run({load("dx7"), keys({key::enter}), open("bad"), keys({key::f10}), open("good"),
         keys({key::tab}), quit()});
    EXPECT_EQ(shot(2).lines[23].substr(0, told.size()), told);
    EXPECT_TRUE(shot(2).shows("DAMAGED"));
    EXPECT_EQ(shot(2).patch_loaded, 1);
    EXPECT_EQ(read_file("BAD.SYX"), good);
    EXPECT_FALSE(shot(4).shows(told));
    EXPECT_FALSE(shot(5).shows(told));

    pc::reset();
    pc::use_virtual_clock();
    plug_card(std::make_unique<AnsweringPort>(bad));
    run({load("dx7"), keys({key::enter}), keys({key::alt_f9}), text("1") + keys({key::enter}),
         quit()});
    EXPECT_EQ(shot(3).lines[23].substr(0, told.size()), told);
    EXPECT_TRUE(shot(3).shows("DAMAGED"));
    if (mcc_is_open())
        mcc_close();
}

// The Kawai screens say how a received patch gets edited, and the editor does as they say: the
// patch on the screen after Alt-F9 takes no edit, and once saved with Shift-F10 and opened with
// F9 it does.
TEST_F(ShippedTransferTest, TheKawaiScreensSayHowAReceivedPatchIsEdited)
{
    struct Case {
        const char* name;
        int row;
        int col;
    };
    // The template counts rows and columns from 1, the screen from 0.
    const Case cases[] = {{"k1", 16, 2}, {"k4", 19, 1}, {"k4f", 19, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run({load(c.name), keys({key::enter}), quit()});
        const Shot& screen = shot(1);
        EXPECT_EQ(screen.lines[c.row].substr(c.col),
                  "Alt-F9 receives a patch; Alt-F10 sends the patch on the screen." +
                      std::string(80 - c.col - 63, ' '));
        EXPECT_EQ(screen.lines[c.row + 1].substr(c.col),
                  "A received patch is edited once it is saved (Shift-F10) and opened (F9)." +
                      std::string(80 - c.col - 72, ' '));
    }

    plug_instrument();
    run({load("k1"), keys({key::enter}), keys({key::alt_f9}), text("1") + keys({key::enter}),
         keys({key::enter}), keys({key::enter}), keys({'Z'}),
         keys({key::shift_f10}) + text("got") + keys({key::enter}), open("got"),
         text("Fresh") + keys({key::enter}), keys({key::f3, 'D', key::enter})});
    const Shot& received = shot(5);
    EXPECT_EQ(received.patch_loaded, 0);
    EXPECT_EQ(shot(6).bells, received.bells + 1);  // no edit
    EXPECT_TRUE(file_exists("GOT.SYX"));
    EXPECT_EQ(shot(8).patch_loaded, 1);
    EXPECT_EQ(shot(9).patch_changed, 1);
    EXPECT_TRUE(shot(9).shows("Fresh"));
}

TEST_F(TransferTrackTest, TrackCommandsGiveTheScreenBack)
{
    write_file("EXAMPLE.SYN", example_patch("Brass", 1, 64));
    // Without a card nothing is shown at all.
    run({load_example(), keys({key::enter}), open("example"), keys({key::f5, key::f6}), quit()});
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
