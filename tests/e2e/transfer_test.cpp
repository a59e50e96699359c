// Patches received from and sent to the built-in instrument at the far end of the card's cable,
// through the real program in a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/editor_session.h"
#include "tests/support/dx7_voice.h"

namespace {

using namespace kelvo_e2e;

class TransferTest : public EditorTest {
protected:
    // Alt-F9 with `answer` typed at the dump request prompt; waits for `shown` at (row, col).
    void receive(const std::string& prompt, const std::string& answer, int row, int col,
                 const std::string& shown)
    {
        term.keys("M-F9");
        answer_prompt(prompt, answer);
        ASSERT_TRUE(term.shows_at(row, col, shown)) << term.screen();
    }

    // The fields show a received patch, but editing keys reach them only once a patch file
    // has been opened: the received patch goes to a file and comes back from it.
    void keep_in_file_and_open(const std::string& name, const std::string& file_name, size_t size)
    {
        term.keys("S-F10");
        answer_prompt("Save patch as [.", name);
        ASSERT_TRUE(file_has_size(file_name, size));
        open_patch(name, file_name);
    }

    // Alt-F9 on a changed patch asks first; its changes are thrown away.
    void discard_changes(const std::string& file_name)
    {
        term.keys("M-F9");
        ASSERT_TRUE(term.shows(file_name + " has changed.  Save it?")) << term.screen();
        term.type("D");
        ASSERT_TRUE(term.stops_showing("has changed")) << term.screen();
    }

    static std::string other_value(const std::string& shown, const std::string& a,
                                   const std::string& b)
    {
        return shown == a ? b : a;
    }
};

TEST_F(TransferTest, TheExampleInstrumentKeepsAVoiceItIsSent)
{
    load_template("example", "EXAMPLE.TEM");
    term.keys("M-F9");
    ASSERT_TRUE(term.shows("Voice number")) << term.screen();
    EXPECT_TRUE(offers("Voice number", "0")) << term.screen();
    term.type("3");
    term.keys("Enter");
    // The instrument names each voice of its bank by its number.
    ASSERT_TRUE(term.shows_at(2, 18, "[VOICE 003 ]")) << term.screen();
    const std::string waveform = term.text_at(4, 19, 1);
    const std::string cutoff = term.text_at(6, 19, 3);
    EXPECT_NE(waveform, " ");
    EXPECT_NE(cutoff, "   ");
    RecordProperty("voice3_waveform", waveform);
    RecordProperty("voice3_cutoff", cutoff);

    keep_in_file_and_open("v3", "V3.SYN", 20);
    std::vector<unsigned char> kept = file_bytes(file("V3.SYN"));
    EXPECT_EQ(std::string(kept.begin() + 2, kept.begin() + 12), "VOICE 003 ");
    ASSERT_TRUE(term.shows_at(6, 19, cutoff)) << term.screen();

    const std::string changed = other_value(cutoff, " 17", " 71");
    term.keys("Tab Tab");
    ASSERT_TRUE(term.shows("Filter cutoff")) << term.screen();
    term.type(changed.substr(1));
    term.keys("Enter");
    ASSERT_TRUE(term.shows_at(6, 18, "[" + changed + "]")) << term.screen();
    term.keys("M-F10");

    // Another voice in between, so that the screen no longer holds the change.
    discard_changes("V3.SYN");
    // The prompt offers the last answer.
    EXPECT_TRUE(offers("Voice number", "3")) << term.screen();
    term.type("0");
    term.keys("Enter");
    ASSERT_TRUE(term.shows_at(2, 19, "VOICE 000 ")) << term.screen();

    receive("Voice number", "3", 2, 19, "VOICE 003 ");
    EXPECT_EQ(term.text_at(6, 19, 3), changed) << term.screen();
    EXPECT_EQ(term.text_at(4, 19, 1), waveform) << term.screen();
}

TEST_F(TransferTest, TheDx7KeepsAVoiceItIsSent)
{
    load_template("dx7", "DX7.TEM");
    term.keys("M-F9");
    ASSERT_TRUE(term.shows("MIDI channel (1-16)")) << term.screen();
    term.type("5");
    term.keys("Enter");
    ASSERT_TRUE(term.shows("VOICE 005")) << term.screen();
    // Operator 1's first envelope rate is the first field, right after the row's label.
    ASSERT_TRUE(term.shows_at(2, 16, "[")) << term.screen();
    const std::string rate = term.text_at(2, 17, 2);
    RecordProperty("dx7_channel5_op1_rate1", rate);

    keep_in_file_and_open("dx", "DX.SYX", 163);
    std::vector<unsigned char> kept = file_bytes(file("DX.SYX"));
    EXPECT_EQ(kept.front(), 0xF0);
    EXPECT_EQ(kept.back(), 0xF7);
    ASSERT_TRUE(term.shows_at(2, 17, rate)) << term.screen();

    // Two digits fill the field, which stores them without Enter.
    const std::string changed = other_value(rate, "12", "21");
    term.type(changed);
    ASSERT_TRUE(term.shows_at(2, 16, "[" + changed + "]")) << term.screen();
    term.keys("M-F10");

    discard_changes("DX.SYX");
    term.type("1");
    term.keys("Enter");
    ASSERT_TRUE(term.shows("VOICE 001")) << term.screen();

    receive("MIDI channel (1-16)", "5", 2, 17, changed);
    EXPECT_TRUE(term.shows("VOICE 005")) << term.screen();
}

// From a fresh start the instrument has been asked nothing: the voice sent to it is kept where
// the request for its channel looks, and comes back over the voice opened since.
TEST_F(TransferTest, TheFirstVoiceSentToTheDx7ComesBack)
{
    write_file("FIRST.SYX", kelvo_test::dx7_voice("FIRST SENT"));
    write_file("OTHER.SYX", kelvo_test::dx7_voice("OPENED NOW"));
    load_template("dx7", "DX7.TEM");
    open_patch("first", "FIRST.SYX");
    ASSERT_TRUE(term.shows("FIRST SENT")) << term.screen();
    term.keys("M-F10");
    open_patch("other", "OTHER.SYX");
    ASSERT_TRUE(term.shows("OPENED NOW")) << term.screen();

    term.keys("M-F9");
    answer_prompt("MIDI channel (1-16)", "1");
    ASSERT_TRUE(term.shows("FIRST SENT")) << term.screen();
    EXPECT_EQ(term.screen().find("OPENED NOW"), std::string::npos) << term.screen();
    EXPECT_EQ(term.screen().find("VOICE 001"), std::string::npos) << term.screen();
}

}  // namespace
