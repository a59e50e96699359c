// Recording the instrument's phrase and playing it back, through the real program in a
// terminal; the editing screen must come back exactly as it was.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tests/e2e/editor_session.h"

namespace {

using namespace kelvo_e2e;

// The number that the first group of `pattern` matches on the screen, or -1.
int number_after(const std::string& screen, const std::string& pattern)
{
    std::smatch m;
    if (!std::regex_search(screen, m, std::regex(pattern)))
        return -1;
    return std::stoi(m[1].str());
}

class TrackTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        write_file("TEST.SYN", example_patch("PIANO", 2, 90));
        load_template("example", "EXAMPLE.TEM");
        open_patch("test", "TEST.SYN");
        // Away from field 1, so that a restored cursor and message line tell something.
        term.keys("Tab Tab");
        ASSERT_TRUE(term.shows("Filter cutoff")) << term.screen();
        ASSERT_TRUE(term.shows_at(6, 18, "[ 90]")) << term.screen();
        before = term.screen_exactly();
    }

    bool screen_as_before() const
    {
        return term.wait_for([&] { return term.screen_exactly() == before; });
    }

    std::string before;
};

TEST_F(TrackTest, RecordsThePhraseAndPlaysItBack)
{
    term.keys("F5");
    ASSERT_TRUE(term.shows("Recording... press any key to stop.")) << term.screen();
    ASSERT_TRUE(term.shows("Beat 1")) << term.screen();
    // The count runs with the card's clock; the phrase starts with the recording.
    ASSERT_TRUE(term.wait_for([&] { return number_after(term.screen(), "Beat (\\d+)") >= 3; }))
        << term.screen();
    term.type("x");
    ASSERT_TRUE(term.shows(" bytes recorded.")) << term.screen();
    EXPECT_TRUE(term.shows("Press any key to continue.")) << term.screen();
    // An empty recording is its end mark and a timing overflow a few beats: some notes of
    // the phrase (four bytes a note-on or note-off at most) make it longer.
    int recorded = number_after(term.screen(), "(\\d+) bytes recorded\\.");
    RecordProperty("bytes_recorded", recorded);
    EXPECT_GT(recorded, 8) << term.screen();
    EXPECT_LE(recorded, 8192);
    term.type("x");
    EXPECT_TRUE(screen_as_before()) << "before:\n"
                                    << before << "\nafter:\n"
                                    << term.screen_exactly();

    term.keys("F6");
    ASSERT_TRUE(term.shows("Playback... press any key to stop.")) << term.screen();
    ASSERT_TRUE(term.shows("End of recorded music.")) << term.screen();
    EXPECT_TRUE(term.shows("Press any key to continue.")) << term.screen();
    // The beats of the recording play again before its end.
    EXPECT_GE(number_after(term.screen(), "Beat (\\d+)"), 3) << term.screen();
    term.type("x");
    EXPECT_TRUE(screen_as_before()) << "before:\n"
                                    << before << "\nafter:\n"
                                    << term.screen_exactly();

    // The editor goes on where it was: the cutoff is still current and takes a value.
    term.type("33");
    term.keys("Enter");
    EXPECT_TRUE(term.shows_at(6, 18, "[ 33]")) << term.screen();
}

TEST_F(TrackTest, PlaybackBeforeAnyRecordingSaysSo)
{
    term.keys("F6");
    ASSERT_TRUE(term.shows("No music recorded.")) << term.screen();
    term.type("x");
    EXPECT_TRUE(screen_as_before()) << "before:\n"
                                    << before << "\nafter:\n"
                                    << term.screen_exactly();
}

TEST_F(TrackTest, AKeyStopsThePlayback)
{
    term.keys("F5");
    ASSERT_TRUE(term.wait_for([&] { return number_after(term.screen(), "Beat (\\d+)") >= 3; }))
        << term.screen();
    term.type("x");
    ASSERT_TRUE(term.shows(" bytes recorded.")) << term.screen();
    term.type("x");
    ASSERT_TRUE(screen_as_before()) << term.screen_exactly();

    term.keys("F6");
    ASSERT_TRUE(term.shows("Playback... press any key to stop.")) << term.screen();
    term.type("x");
    EXPECT_TRUE(screen_as_before()) << "before:\n"
                                    << before << "\nafter:\n"
                                    << term.screen_exactly();
    EXPECT_TRUE(term.stops_showing("End of recorded music.")) << term.screen();
}

}  // namespace
