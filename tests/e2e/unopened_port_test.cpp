// A MIDI port that cannot be opened: the editor tells why over its first screen, where the user
// sees it, and the terminal shows nothing of it after the program.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/editor_session.h"

namespace {

using namespace kelvo_e2e;

class UnopenedPortTest : public EditorTest {
protected:
    UnopenedPortTest() : EditorTest("/dev/kelvo-no-such-midi") {}
};

TEST_F(UnopenedPortTest, TheReasonIsShownOnTheScreenAndNotLeftOnTheTerminal)
{
    ASSERT_TRUE(term.shows("Cannot open the MIDI port /dev/kelvo-no-such-midi:")) << term.screen();
    EXPECT_TRUE(term.shows("No such file")) << term.screen();
    EXPECT_TRUE(term.shows("the card has nothing on its cable.")) << term.screen();
    EXPECT_TRUE(term.shows("F1=Help  F3=Exit")) << term.screen();  // over the editor's screen
    term.keys("Enter");
    ASSERT_TRUE(term.stops_showing("Cannot open the MIDI port")) << term.screen();

    term.keys("F3");
    ASSERT_TRUE(term.shows("Do you want to end the program?")) << term.screen();
    term.keys("Enter");
    ASSERT_TRUE(term.ended()) << term.screen();
    EXPECT_EQ(term.screen().find("Cannot open"), std::string::npos) << term.screen();
}

}  // namespace
