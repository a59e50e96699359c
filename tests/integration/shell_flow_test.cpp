// The whole editor through kelvo_run, put together as the program puts itself together: the far
// end the environment chooses, the card on the PC's bus when there is one, the kit on an
// in-memory screen whose keys come from a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card/mpu401.h"
#include "instrument/far_end.h"
#include "instrument/virtual_instrument.h"
#include "mcc/mcc.h"
#include "platform/pc.h"
#include "shell/kelvo.h"
#include "shell/shell.h"
#include "template/template.h"
#include "tests/integration/rig.h"
#include "tests/support/example_patch.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

using kelvo_integration::TemplateDir;

using Step = std::vector<int>;  // keys

Step keys(std::initializer_list<int> codes) { return Step(codes); }
Step text(const std::string& typed) { return Step(typed.begin(), typed.end()); }
Step operator+(Step a, const Step& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A step goes in only when the editor blocks for input with none left, so each one meets the
// editor in a known state; the screen as it stood then is kept.
class Script : public ui::HeadlessBackend {
public:
    void load(std::vector<Step> steps)
    {
        steps_ = std::move(steps);
        next_ = 0;
        shots.clear();
    }
    bool done() const { return next_ == steps_.size(); }

    void starved() override
    {
        if (pending() == 0 && next_ < steps_.size()) {
            shots.push_back(lines());
            for (int k : steps_[next_])
                push_key(k);
            ++next_;
            return;
        }
        HeadlessBackend::starved();
    }

    std::vector<std::vector<std::string>> shots;  // shot i: the screen before step i

private:
    std::vector<Step> steps_;
    size_t next_ = 0;
};

int row_of(const std::vector<std::string>& lines, const std::string& s)
{
    for (size_t r = 0; r < lines.size(); ++r)
        if (lines[r].find(s) != std::string::npos)
            return static_cast<int>(r);
    return -1;
}

bool shows(const std::vector<std::string>& lines, const std::string& s)
{
    return row_of(lines, s) >= 0;
}

// Sets an environment variable for as long as it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

class ShellFlow : public testing::Test {
protected:
    void SetUp() override
    {
        mcc_close_nr();
        pc::reset();
        pc::use_virtual_clock();
        vSetIdle(pc::idle);
        vSetBackend(&script);
    }
    void TearDown() override
    {
        if (the_template.template_loaded)
            kT_free_template(&the_template);
        if (mcc_is_open())
            mcc_close();
        mcc_close_nr();
        vExit();
        vSetBackend(nullptr);
        vSetIdle(nullptr);
        if (card)
            pc::detach(card.get());
        pc::reset();
    }

    // What main does with the far end: a card on the bus, cabled to the port, when there is one.
    void plug(instrument::FarEnd end)
    {
        ASSERT_TRUE(end.error.empty()) << end.error;
        port = std::move(end.port);
        if (!end.card_present)
            return;
        card = std::make_unique<card::Mpu401>();
        card->connect(port.get());
        pc::attach(card.get());
    }

    void run(std::vector<Step> steps)
    {
        script.load(std::move(steps));
        try {
            EXPECT_EQ(kelvo_run(), 0);
        } catch (const ui::script_exhausted&) {
            ADD_FAILURE() << "the editor wanted more input after " << script.shots.size()
                          << " steps";
        }
        EXPECT_TRUE(script.done()) << "the editor ended before the script did";
    }
    const std::vector<std::string>& shot(size_t i)
    {
        static const std::vector<std::string> blank(25);
        if (i < script.shots.size())
            return script.shots[i];
        ADD_FAILURE() << "no screen before step " << i;
        return blank;
    }
    // The example's voice name: row 2, from column 19, 10 characters.
    std::string voice_name(size_t i) { return shot(i)[2].substr(19, 10); }

    TemplateDir dir;
    Script script;
    std::unique_ptr<card::MidiPort> port;
    std::unique_ptr<card::Mpu401> card;
};

using kelvo_test::example_patch;

// The shipped example template by name, and its loader's window closed with a key.
Step load_example() { return keys({key::f7}) + text("EXAMPLE") + keys({key::enter}); }

TEST_F(ShellFlow, AnEditSentToTheInstrumentComesBackFromIt)
{
    ScopedEnv midi("KELVO_MIDI", "virtual");
    ScopedEnv where("KELVO_INSTRUMENT_DIR", dir.path());
    plug(instrument::choose_far_end());
    auto* synth = dynamic_cast<instrument::VirtualInstrument*>(port.get());
    ASSERT_NE(synth, nullptr);

    // Editing keys reach the fields once a patch file is open, so one is opened first.
    dir.write("EXAMPLE.SYN", example_patch("BRASS", 1, 64));
    run({load_example(), keys({key::enter}), keys({key::f9}) + text("EXAMPLE") + keys({key::enter}),
         keys({key::alt_f9}), text("3") + keys({key::enter}), text("EDITED") + keys({key::enter}),
         keys({key::alt_f10}), keys({key::alt_f9}), keys({'D'}), keys({key::enter}),
         keys({key::f3, key::enter})});

    // Shot i is the screen before step i.
    EXPECT_EQ(voice_name(3), "BRASS     ");
    EXPECT_TRUE(shows(shot(4), "Voice number"));
    EXPECT_EQ(voice_name(5), "VOICE 003 ");
    EXPECT_EQ(voice_name(6), "EDITED    ");
    EXPECT_EQ(shot(7), shot(6));  // sending says nothing
    EXPECT_TRUE(shows(shot(8), "EXAMPLE.SYN has changed.  Save it?"));
    const int prompt_row = row_of(shot(9), "Voice number");
    ASSERT_GE(prompt_row, 0);
    ASSERT_LT(prompt_row, 24);
    EXPECT_NE(shot(9)[prompt_row + 1].find(" 3 "), std::string::npos)  // the last answer offered
        << shot(9)[prompt_row + 1];
    EXPECT_EQ(voice_name(10), "EDITED    ");
    EXPECT_TRUE(shows(shot(10), "File: EXAMPLE.SYN"));
    EXPECT_EQ(synth->requests_answered(), 2);
    EXPECT_EQ(synth->patches_kept(), 1);
    EXPECT_EQ(synth->bad_checksums(), 0);
}

TEST_F(ShellFlow, AReceiveThatCannotHappenSaysWhy)
{
    struct Case {
        const char* what;
        bool card;
        const char* told;
    };
    const Case cases[] = {
        {"no card", false, "No MIDI interface found."},
        {"a card with nothing on its cable", true, "The instrument did not answer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        instrument::FarEnd end;
        if (!c.card) {
            ScopedEnv midi("KELVO_MIDI", "none");
            end = instrument::choose_far_end();
        }
        plug(std::move(end));
        run({load_example(), keys({key::enter}), keys({key::alt_f9}),
             text("3") + keys({key::enter}), keys({key::enter}), keys({key::f3, key::enter})});
        EXPECT_TRUE(shows(shot(3), "Voice number"));
        EXPECT_TRUE(shows(shot(4), c.told));
        // Once the message is gone the fields show the image, which nothing has filled.
        EXPECT_FALSE(shows(shot(5), c.told));
        EXPECT_EQ(voice_name(5), std::string(10, ' '));
        TearDown();
        card.reset();
        port.reset();
        SetUp();
    }
}

}  // namespace
