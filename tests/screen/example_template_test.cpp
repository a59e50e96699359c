// The editing screen on a template read by the loader, as the editor shows it.
#include <unistd.h>

#include "screen_test.h"
#include "template/template.h"

namespace {

// Runs the editing screen on a template read from disk. SetUp changes to the templates directory,
// loads EXAMPLE, sets its three field values by hand and paints; TearDown frees the template and
// returns to the earlier directory. The one test is a single session whose steps build on each
// other: moving down, choosing from a list, a refused number, then wrapping to the top.
class ExampleTemplateTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        cwd = here;
        ASSERT_EQ(chdir(KELVO_TEMPLATES_DIR), 0);
        std::strcpy(t.template_file_name, "EXAMPLE");
        std::strcpy(t.patch_file_name, "LEAD.SYN");
        ASSERT_EQ(kT_load_template_quiet(&t, nullptr, 1), 1);
        ASSERT_EQ(t.fcnt, 3);
        std::strcpy(t.fsa[1].falp, "Lead      ");
        t.fsa[2].fnum = 1;
        t.fsa[3].fnum = 100;
        kE_display_literals(&t);
        kE_display_fields(&t);
    }
    void TearDown() override
    {
        kT_free_template(&t);
        // TearDown also runs when an assertion in SetUp failed; cwd is empty if getcwd did not
        // succeed.
        if (!cwd.empty()) {
            EXPECT_EQ(chdir(cwd.c_str()), 0);
        }
        ScreenTest::TearDown();
    }
    std::string cwd;
    template_struct t{};
};

TEST_F(ExampleTemplateTest, EditingThroughTheWholeScreen)
{
    EXPECT_EQ(line(0).substr(34, 40), "Template: EXAMPLE.TEM    File: LEAD.SYN ");
    EXPECT_EQ(cells(2, 2, 28), "Voice name      [Lead      ]");
    EXPECT_EQ(cells(4, 2, 21), "Waveform         1   ");
    EXPECT_EQ(cells(6, 2, 23), "Cutoff           100   ");
    EXPECT_EQ(cells(23, 0, 33), "Name of the voice, 10 characters ");
    EXPECT_EQ(attr_at(23, 0), 31);

    kE_key_press(&t, key::down);
    EXPECT_EQ(t.current_field, 2);
    EXPECT_EQ(cells(23, 52, 13),
              "\xDE"
              "Value"
              "\xDD"
              "Square");
    EXPECT_EQ(cells(24, 18, 9), "F4=Prompt");

    // These wait in the queue for the list that F4 opens: it starts on Square, and one step down
    // reaches Triangle, value 2.
    backend.push_keys({key::down, key::enter});
    kE_key_press(&t, key::f4);
    EXPECT_EQ(t.fsa[2].fnum, 2);
    EXPECT_EQ(cells(23, 59, 9), "Triangle ");
    EXPECT_EQ(t.patch_changed, 1);

    kE_key_press(&t, key::down);
    // With the '2' passed below this types 200, which is refused with one bell, so 100 stays.
    backend.push_keys({'0', '0', key::enter});
    kE_key_press(&t, '2');
    EXPECT_EQ(backend.bells(), 1);
    EXPECT_EQ(t.fsa[3].fnum, 100);
    EXPECT_EQ(cells(24, 18, 9), "         ");

    kE_key_press(&t, key::down);  // from the bottom row back to the top
    EXPECT_EQ(t.current_field, 1);
    EXPECT_EQ(cursor(), std::make_pair(2, 19));
}

}  // namespace
