// The editing screen driven from a real terminal: moves between fields, typed values, the value
// list by key and by mouse, and the question about changes at the exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/editor_session.h"

namespace {

using namespace kelvo_e2e;

// Where the example template's fields stand: the row, and the columns of their brackets.
struct Place {
    int row;
    int left;
    int right;
};
constexpr Place voice_name{2, 18, 29};
constexpr Place waveform{4, 18, 20};
constexpr Place cutoff{6, 18, 22};
constexpr Place all_fields[] = {voice_name, waveform, cutoff};

class EditingTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        patch = example_patch("BRASS", 1, 40);
        write_file("TEST.SYN", patch);
        load_template("example", "EXAMPLE.TEM");
        open_patch("test", "TEST.SYN");
    }

    // Only `p` shows the brackets.
    bool current(const Place& p) const
    {
        return term.wait_for([&] {
            for (const Place& f : all_fields) {
                std::vector<std::string> l = term.cells(f.row);
                bool marked = l[f.left] == "[" && l[f.right] == "]";
                bool blank = l[f.left] == " " && l[f.right] == " ";
                if (&f == &p ? !marked : !blank)
                    return false;
            }
            return true;
        });
    }
    bool current_is(const Place& p) const
    {
        for (const Place& f : all_fields)
            if (f.row == p.row)
                return current(f);
        return false;
    }

    std::vector<unsigned char> patch;
};

TEST_F(EditingTest, TheOpenedFileFillsTheFields)
{
    EXPECT_TRUE(term.shows_at(2, 18, "[BRASS     ]")) << term.screen();
    EXPECT_TRUE(term.shows_at(4, 19, "1")) << term.screen();
    EXPECT_TRUE(term.shows_at(6, 19, " 40")) << term.screen();
    EXPECT_TRUE(term.shows_at(23, 0, "Name of the voice, 10 characters")) << term.screen();
}

TEST_F(EditingTest, TabAndTheArrowsMoveTheBrackets)
{
    ASSERT_TRUE(current_is(voice_name)) << term.screen();
    struct Move {
        const char* key;
        Place to;
    };
    const Move moves[] = {
        {"Tab", waveform},    {"Tab", cutoff},     {"Tab", voice_name},  // wraps to the first
        {"BTab", cutoff},                                                // and back to the last
        {"Up", waveform},     {"Up", voice_name},  {"Up", cutoff},       // the top row wraps
        {"Down", voice_name}, {"Right", waveform}, {"Left", voice_name},
    };
    for (const Move& m : moves) {
        term.keys(m.key);
        EXPECT_TRUE(current_is(m.to)) << m.key << " to row " << m.to.row << "\n" << term.screen();
    }
    // The message line follows the current field.
    term.keys("Down");
    ASSERT_TRUE(current_is(waveform)) << term.screen();
    EXPECT_TRUE(term.shows_at(23, 0, "Oscillator waveform")) << term.screen();
    EXPECT_TRUE(term.shows("F4=Prompt")) << term.screen();
}

TEST_F(EditingTest, ATypedValueIsStoredAndOneOutOfRangeIsNot)
{
    term.keys("Tab Tab");
    ASSERT_TRUE(current_is(cutoff)) << term.screen();
    term.type("97");
    term.keys("Enter");
    EXPECT_TRUE(term.shows_at(6, 18, "[ 97]")) << term.screen();

    // 200 fills the field and is beyond 0..127: refused, so the stored value stays. Once the
    // brackets have moved on, the entry is over.
    term.type("200");
    term.keys("Tab");
    ASSERT_TRUE(current_is(voice_name)) << term.screen();
    EXPECT_EQ(term.text_at(6, 19, 3), " 97") << term.screen();

    // The waveform takes only the values of its list.
    term.keys("Tab");
    ASSERT_TRUE(current_is(waveform)) << term.screen();
    term.type("5");
    term.keys("Tab");
    ASSERT_TRUE(current_is(cutoff)) << term.screen();
    EXPECT_EQ(term.text_at(4, 19, 1), "1") << term.screen();
}

TEST_F(EditingTest, F4ListsTheWaveformsAndStoresTheOneChosen)
{
    term.keys("Tab");
    ASSERT_TRUE(current_is(waveform)) << term.screen();
    EXPECT_TRUE(term.shows_at(23, 59, "Square")) << term.screen();
    term.keys("F4");
    for (const char* name : {"Saw", "Square", "Triangle", "Noise"})
        EXPECT_TRUE(term.shows("\u2551 " + std::string(name))) << name << "\n" << term.screen();
    term.keys("Down Enter");  // the list opens on the current value, Square
    ASSERT_TRUE(term.stops_showing("Noise")) << term.screen();
    EXPECT_TRUE(term.shows_at(23, 59, "Triangle")) << term.screen();
    EXPECT_TRUE(term.shows_at(4, 18, "[2]")) << term.screen();
}

TEST_F(EditingTest, AClickSelectsAFieldAndASecondClickOpensItsList)
{
    term.click(cutoff.row, 20);
    ASSERT_TRUE(current_is(cutoff)) << term.screen();
    EXPECT_TRUE(term.shows_at(23, 0, "Filter cutoff, 0 to 127")) << term.screen();
    EXPECT_TRUE(term.shows_at(6, 19, " 40")) << term.screen();  // a selection changes no value

    // A click on a literal selects nothing.
    term.click(4, 4);
    term.click(waveform.row, 19);
    ASSERT_TRUE(current_is(waveform)) << term.screen();
    EXPECT_TRUE(term.stops_showing("Noise")) << term.screen();

    term.click(waveform.row, 19);
    ASSERT_TRUE(term.shows("\u2551 Triangle")) << term.screen();
    EXPECT_TRUE(term.shows("\u2551 Noise")) << term.screen();
    term.keys("Escape");
    EXPECT_TRUE(term.stops_showing("Noise")) << term.screen();
    EXPECT_TRUE(term.shows_at(4, 18, "[1]")) << term.screen();  // Esc keeps the value
}

TEST_F(EditingTest, ExitAsksAboutTheChangedPatchFirst)
{
    term.keys("Tab Tab");
    ASSERT_TRUE(current_is(cutoff)) << term.screen();
    term.type("12");
    term.keys("Enter");
    ASSERT_TRUE(term.shows_at(6, 18, "[ 12]")) << term.screen();

    term.keys("F3");
    ASSERT_TRUE(term.shows("TEST.SYN has changed.  Save it?")) << term.screen();
    EXPECT_TRUE(term.shows("Save    Discard    Cancel")) << term.screen();
    term.type("D");
    ASSERT_TRUE(term.shows("Do you want to end the program?")) << term.screen();
    EXPECT_TRUE(term.stops_showing("has changed")) << term.screen();
    term.type("E");
    ASSERT_TRUE(term.ended()) << term.screen();
    EXPECT_TRUE(term.shows("exit status 0")) << term.screen();
    EXPECT_EQ(file_bytes(file("TEST.SYN")), patch);  // discarded, not saved
}

TEST_F(EditingTest, SaveAtTheExitQuestionWritesTheChange)
{
    term.keys("Tab Tab");
    ASSERT_TRUE(current_is(cutoff)) << term.screen();
    term.type("12");
    term.keys("Enter");
    ASSERT_TRUE(term.shows_at(6, 18, "[ 12]")) << term.screen();

    term.keys("F3");
    ASSERT_TRUE(term.shows("TEST.SYN has changed.  Save it?")) << term.screen();
    term.type("S");
    ASSERT_TRUE(term.shows("Do you want to end the program?")) << term.screen();
    std::vector<unsigned char> expected = patch;
    expected[13] = 12;
    EXPECT_EQ(file_bytes(file("TEST.SYN")), expected);
}

}  // namespace
