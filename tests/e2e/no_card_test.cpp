// A PC without a MIDI card: the transfer commands say so, the track commands show nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/editor_session.h"

namespace {

using namespace kelvo_e2e;

class NoCardTest : public EditorTest {
protected:
    NoCardTest() : EditorTest("none") {}
};

TEST_F(NoCardTest, ReceiveAndTransmitSayThatThereIsNoMidiInterface)
{
    load_template("example", "EXAMPLE.TEM");
    term.keys("M-F9");
    ASSERT_TRUE(term.shows("Voice number")) << term.screen();
    term.keys("Enter");
    ASSERT_TRUE(term.shows("No MIDI interface found.")) << term.screen();
    term.keys("Enter");
    EXPECT_TRUE(term.stops_showing("No MIDI interface found.")) << term.screen();
    // The repaint after the receive shows the fields as the image holds them, unchanged.
    EXPECT_TRUE(term.shows_at(2, 18, "[          ]")) << term.screen();
    EXPECT_TRUE(term.shows("Template: EXAMPLE.TEM")) << term.screen();

    term.keys("M-F10");
    EXPECT_TRUE(term.shows("No MIDI interface found.")) << term.screen();
    term.keys("Enter");
    EXPECT_TRUE(term.stops_showing("No MIDI interface found.")) << term.screen();
}

TEST_F(NoCardTest, RecordAndPlaybackLeaveTheScreenAsItWas)
{
    load_template("example", "EXAMPLE.TEM");
    const std::string before = term.screen_exactly();
    for (const char* key : {"F5", "F6"}) {
        term.keys(key);
        // The next command's prompt proves that the track command has come back.
        term.keys("F9");
        ASSERT_TRUE(term.shows("Patch name [.SYN]:")) << key << "\n" << term.screen();
        EXPECT_EQ(term.screen().find("Recording"), std::string::npos) << key;
        term.keys("Escape");
        EXPECT_TRUE(term.wait_for([&] { return term.screen_exactly() == before; }))
            << key << "\nbefore:\n"
            << before << "\nafter:\n"
            << term.screen_exactly();
    }
}

}  // namespace
