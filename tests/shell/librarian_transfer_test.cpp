// The Librarian menu's Import and Send through the editor's screens, with the built-in
// instrument at the far end of the emulated card's cable on the virtual clock: a DX7 bank sent
// and received back, a D-110 tone memory received tone by tone, and Esc or a refusal at every
// question leaving no file and sending nothing.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "card/mpu401.h"
#include "instrument/virtual_instrument.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "tests/support/shipped_templates.h"
#include "ui/keys.h"

namespace shell_test {
namespace {

using kelvo_test::file_bytes;

std::vector<uint8_t> rom1a()
{
    return file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / "banks" /
                      "yamaha_dx7_rom1a_bank.syx");
}

Step load(const std::string& name) { return keys({key::f7}) + text(name) + keys({key::enter}); }
// Esc opens the menu bar, Alt-L goes to the Librarian menu and the item's hot key picks from it:
// 'S' sends, 'I' imports.
Step librarian(int item) { return keys({key::esc, key::alt_l, item}); }
Step typed(const std::string& s) { return text(s) + keys({key::enter}); }

// Each test plugs in the instrument if it needs one, then passes a list of steps to run(). Every
// step leaves one shot, numbered from 0, so shot(2) is the screen after the third step. Keys
// joined with + are a single step and share a shot.
class LibrarianTransferTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The templates must be in place before plug_instrument(), which builds the instrument
        // from this directory.
        for (const char* name : {"DX7.TEM", "D110.TEM"})
            dir.write(name, kelvo_test::shipped_template_text(name));
        write_file("ROM1A.SYX", rom1a());
    }
    void TearDown() override
    {
        // Closes a port that a failed test may have left open, while the card and the instrument
        // still exist.
        if (mcc_is_open())
            mcc_close();
        ShellTest::TearDown();
        // The card was connected to the instrument through a raw pointer, so it goes first. The
        // members are declared in the order that gives the same destruction.
        card_.reset();
        synth_.reset();
    }
    // The built-in instrument, built to the templates of the working directory, on the card.
    instrument::VirtualInstrument& plug_instrument()
    {
        synth_ = std::make_unique<instrument::VirtualInstrument>(dir.path());
        card_ = std::make_unique<card::Mpu401>();
        card_->connect(synth_.get());
        pc::attach(card_.get());
        return *synth_;
    }

    std::unique_ptr<instrument::VirtualInstrument> synth_;
    std::unique_ptr<card::Mpu401> card_;
};

TEST_F(LibrarianTransferTest, ABankSentComesBackByteForByte)
{
    instrument::VirtualInstrument& synth = plug_instrument();
    run({load("dx7"), keys({key::enter}), librarian('S'), typed("rom1a"), keys({key::enter}),
         librarian('I'), typed("back"), typed("1"), keys({key::enter}), quit()});

    // Shot 0 follows the load and shot 1 the Enter after it, so shot 1 is the plain editor screen
    // that later shots are compared with.
    EXPECT_TRUE(shot(2).shows("Send library [.SYX]:"));
    // The bank is one message: its progress is in bytes, and the window stays until a key.
    const Shot& sent = shot(3);
    EXPECT_TRUE(sent.shows("Sending ROM1A.SYX... press Esc to stop."));
    // A DX7 bank is 32 voices of 128 bytes, 4096 in all, plus 6 header bytes, a checksum and the
    // closing F7: 4104.
    EXPECT_TRUE(sent.shows("4104 of 4104 bytes"));
    EXPECT_TRUE(sent.shows("32 slots sent from ROM1A.SYX."));
    EXPECT_TRUE(sent.shows("Press any key to continue."));
    EXPECT_EQ(synth.banks_kept(), 1);
    EXPECT_EQ(shot(4).lines, shot(1).lines);

    EXPECT_TRUE(shot(5).shows("Import into library [.SYX]:"));
    EXPECT_TRUE(shot(6).shows("MIDI channel (1-16)"));
    const Shot& received = shot(7);
    EXPECT_TRUE(received.shows("Importing BACK.SYX... press Esc to stop."));
    EXPECT_TRUE(received.shows("4104 of 4104 bytes"));
    EXPECT_TRUE(received.shows("32 slots received into BACK.SYX."));
    // The whole file is compared, so a change to the header, a voice or the checksum on either leg
    // would show.
    EXPECT_EQ(read_file("BACK.SYX"), rom1a());
    EXPECT_EQ(shot(8).lines, shot(1).lines);
    EXPECT_EQ(shot(8).patch_file_name, "*NONE");  // a library imported is no patch opened
}

TEST_F(LibrarianTransferTest, AToneMemoryIsImportedToneByTone)
{
    instrument::VirtualInstrument& synth = plug_instrument();
    run({load("d110"), keys({key::enter}), librarian('I'), typed("tones"), typed("17"),
         keys({key::enter}), quit()});
    EXPECT_TRUE(shot(3).shows("Unit number (1-32, 17 is usual)"));
    EXPECT_TRUE(shot(4).shows("64 of 64 slots"));
    EXPECT_TRUE(shot(4).shows("64 slots received into TONES.SYX."));
    const std::vector<uint8_t> tones = read_file("TONES.SYX");
    // The file is 64 messages of 266 bytes laid end to end, 17024 bytes. The ASSERT stops the test
    // here on a wrong size, since the loop below indexes up to the last message.
    ASSERT_EQ(tones.size(), 64u * 266u);
    for (size_t k = 0; k < 64; ++k) {
        EXPECT_EQ(tones[266 * k], 0xF0) << k;
        // For k = 5 the message starts at 1330 and byte 1336 must be 10. The last tone gives 126,
        // still within a 7-bit data byte.
        EXPECT_EQ(tones[266 * k + 6], 2 * k) << k;  // each tone at its own address
    }
    // One request for each tone: none was repeated or skipped.
    EXPECT_EQ(synth.requests_answered(), 64);
}

TEST_F(LibrarianTransferTest, ImportRefusedOrStoppedWritesNothing)
{
    // Three bytes that no import would produce, so any write to the file shows in the comparison
    // below.
    write_file("KEPT.SYX", {1, 2, 3});
    struct Case {
        const char* what;
        bool card;
        Step steps;        // after the item is chosen
        const char* told;  // in a pop-up that Enter closes
        bool asked;        // whether the instrument was asked at all
    };
    const Case cases[] = {
        {"Esc at the name", true, keys({key::esc}), nullptr, false},
        {"Cancel at the overwrite question", true, typed("kept") + keys({'C'}), nullptr, false},
        {"Esc at the channel", true, typed("new") + keys({key::esc}), nullptr, false},
        {"Esc while the bank comes", true, typed("new") + typed("1") + keys({key::esc}),
         "Import cancelled.", true},
        {"no card", false, typed("new") + typed("1"), "No MIDI interface found.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::reset();
        pc::use_virtual_clock();
        synth_.reset();
        if (c.card)
            plug_instrument();
        // The menu choice and the case's keys are joined into one step, so the outcome is in shot
        // 2 however many questions the case answers.
        std::vector<Step> steps{load("dx7"), keys({key::enter}), librarian('I') + c.steps};
        run(then_quit(steps, c.told != nullptr));
        if (c.told != nullptr) {
            EXPECT_TRUE(shot(2).shows(c.told));
        }
        // The number of shots differs with the pop-up, so the final screen is taken from the back
        // of the list.
        EXPECT_EQ(backend.shots().back().lines, shot(1).lines);
        EXPECT_FALSE(file_exists("NEW.SYX"));
        EXPECT_EQ(read_file("KEPT.SYX"), (std::vector<uint8_t>{1, 2, 3}));
        // Without a card synth_ stays null after the reset above. When the import is stopped
        // midway the request has already gone out, so that case is exempt.
        if (synth_ != nullptr && !c.asked) {
            EXPECT_TRUE(synth_->received().empty());
        }
        EXPECT_EQ(mcc_is_open(), 0);
    }
}

TEST_F(LibrarianTransferTest, SendRefusedOrStoppedLeavesTheInstrumentsBankAlone)
{
    // A complete SysEx message, F0 to F7, that is not a DX7 voice or bank: the file opens, but
    // nothing in it fits the template.
    write_file("OTHER.SYX", {0xF0, 0x7D, 0x01, 0xF7});
    struct Case {
        const char* what;
        Step steps;
        const char* told;
    };
    const Case cases[] = {
        {"Esc at the name", keys({key::esc}), nullptr},
        {"no such file", typed("nosuch"), "Unable to open patch file."},
        {"no patch of the template", typed("other"), "OTHER.SYX holds no patch of this template."},
        {"Esc while it goes", typed("rom1a") + keys({key::esc}), "Send cancelled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::reset();
        pc::use_virtual_clock();
        // A new instrument for each case, so its count of banks starts from zero.
        instrument::VirtualInstrument& synth = plug_instrument();
        std::vector<Step> steps{load("dx7"), keys({key::enter}), librarian('S') + c.steps};
        run(then_quit(steps, c.told != nullptr));
        if (c.told != nullptr) {
            EXPECT_TRUE(shot(2).shows(c.told));
        }
        EXPECT_EQ(backend.shots().back().lines, shot(1).lines);
        // Also holds for Esc during the send: a bank that arrives only in part is not kept.
        EXPECT_EQ(synth.banks_kept(), 0);
        EXPECT_EQ(mcc_is_open(), 0);
    }
}

}  // namespace
}  // namespace shell_test
