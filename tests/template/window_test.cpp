// The progress window of a template load on the headless screen.
#include <filesystem>

#include "tests/template/template_files.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/kit.h"

namespace {

// A template directory with the kit on a headless screen of the given display class.
class OnHeadlessKit : public TemplateDir {
protected:
    explicit OnHeadlessKit(int display_class) : hb(display_class) {}
    void SetUp() override
    {
        TemplateDir::SetUp();
        vSetBackend(&hb);
        vSetIdle(nullptr);
        vInit();
    }
    void TearDown() override
    {
        vExit();
        vSetBackend(nullptr);
        TemplateDir::TearDown();
    }

    ui::HeadlessBackend hb;
    int looks = 0;
};

class LoadWindow : public OnHeadlessKit {
protected:
    LoadWindow() : OnHeadlessKit(1) {}
    void SetUp() override
    {
        OnHeadlessKit::SetUp();
        // The loader flushes pending keys (the kit's first look for input) before it waits, so
        // the closing key is typed at the second look; the screen is kept as it stood then.
        hb.set_on_idle([this] {
            if (closed || ++looks < 2)
                return;
            closed = true;
            shown = hb.screen();
            hb.push_key('x');
        });
    }

    // The window's text on screen row `row`, from the column of its texts to its border.
    std::string text_at(int row) const
    {
        std::string text;
        for (int col = 7; col < 75; col++)
            text += static_cast<char>(shown.cells[row][col].ch);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    bool border_row(int row) const
    {
        for (int col = 6; col < 75; col++)
            if (shown.cells[row][col].ch != 0xCD)
                return false;
        return true;
    }

    bool closed = false;
    ui::Screen shown{};
};

TEST_F(LoadWindow, ShowsEveryStepThenWaitsForAKey)
{
    std::filesystem::copy_file(KELVO_TEMPLATES_DIR "/EXAMPLE.TEM", "EXAMPLE.TEM");
    std::strcpy(t_.template_file_name, "example");
    EXPECT_EQ(kT_load_template(&t_), 1);
    ASSERT_TRUE(closed);
    std::vector<std::string> expected = {
        "",
        "Allocating memory...",
        "",
        "   Processing Literals...",
        "   Processing Fields...",
        "   Processing Messages...",
        "   Processing File...",
        "   Processing Record...",
        "   Processing Dump Request...",
        "",
        "Press any key to return.",
    };
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(text_at(5 + static_cast<int>(i)), expected[i]) << "row " << 5 + i;
    EXPECT_EQ(shown.cells[6][7].attr, 7);
    EXPECT_EQ(shown.cells[15][7].attr, 7);
    EXPECT_FALSE(shown.cursor_visible);
    EXPECT_TRUE(border_row(4));  // the double border
    EXPECT_TRUE(border_row(20));
    EXPECT_EQ(shown.cells[5][5].ch, 0xBA);
    EXPECT_EQ(shown.cells[5][75].ch, 0xBA);
    // The key closed the window: the screen below it is back and the cursor shown.
    EXPECT_EQ(hb.pending(), 0u);
    EXPECT_EQ(hb.line(6).find("Allocating"), std::string::npos);
    EXPECT_TRUE(hb.screen().cursor_visible);
}

TEST_F(LoadWindow, MissingFile)
{
    std::strcpy(t_.template_file_name, "synth");
    EXPECT_EQ(kT_load_template(&t_), 0);
    EXPECT_EQ(text_at(6), "Can't open template file SYNTH.TEM.");
    EXPECT_EQ(text_at(7), "");
    EXPECT_EQ(text_at(8), "Press any key to return.");
}

TEST_F(LoadWindow, NameTooLong)
{
    std::strcpy(t_.template_file_name, "averyverylongname");
    EXPECT_EQ(kT_load_template(&t_), 0);
    EXPECT_EQ(text_at(6), "Template file name averyverylongname is too long.");
    EXPECT_EQ(text_at(8), "Press any key to return.");
}

TEST_F(LoadWindow, NoMemory)
{
    write("T.TEM", ".FIELDS\n1,3,1,D,1,1\n");
    std::strcpy(t_.template_file_name, "t");
    template_alloc_fail_at(2);
    EXPECT_EQ(kT_load_template(&t_), 0);
    EXPECT_EQ(text_at(6), "Allocating memory...");
    EXPECT_EQ(text_at(7), "");
    EXPECT_EQ(text_at(8), "Unable to allocate template storage.");
    EXPECT_EQ(text_at(9), "");
    EXPECT_EQ(text_at(10), "Press any key to return.");
}

TEST_F(LoadWindow, StepsBelowTheLastRowAreNotShown)
{
    std::string text;
    for (int i = 0; i < 20; i++)
        text += ".FIELDS\n";
    write("T.TEM", text);
    std::strcpy(t_.template_file_name, "t");
    EXPECT_EQ(kT_load_template(&t_), 1);
    EXPECT_EQ(text_at(19), "   Processing Fields...");  // the window's last text row
    EXPECT_TRUE(border_row(20));                        // the border is left whole
}

}  // namespace

namespace {

class MonoDisplay : public OnHeadlessKit {
protected:
    MonoDisplay() : OnHeadlessKit(0) {}
    void SetUp() override
    {
        OnHeadlessKit::SetUp();
        hb.set_on_idle([this] {
            if (++looks == 2)
                hb.push_key(key::enter);
        });
    }
};

TEST_F(MonoDisplay, InitAndLoadTakeTheKitsDisplayClass)
{
    t_.lcnt = 3;
    std::strcpy(t_.default_extension, "SYN");
    kT_init_template(&t_);
    EXPECT_EQ(std::memcmp(&t_.video, &default_mono_attributes, sizeof t_.video), 0);
    EXPECT_EQ(t_.MIDI_interrupt_address, 0x330);
    EXPECT_EQ(t_.memory_needed, 0);
    EXPECT_EQ(t_.lcnt, 3);  // nothing else is touched
    EXPECT_STREQ(t_.default_extension, "SYN");
    EXPECT_STREQ(t_.template_file_name, "*NONE");

    write("T.TEM", "@VIDEO 1\n@VIDEO 5\n");
    std::strcpy(t_.template_file_name, "t");
    EXPECT_EQ(kT_load_template(&t_), 1);
    EXPECT_EQ(std::memcmp(&t_.video, &default_mono_attributes, sizeof t_.video), 0);
}

}  // namespace
