// vShowChanges, which the program's waits call: the screen goes to the display when it has
// changed since it was last shown, and only then.
#include <gtest/gtest.h>

#include "ui/headless.h"
#include "ui/kit.h"

namespace {

// Counts the calls and still passes them on, so the headless screen keeps working as usual.
class CountingBackend : public ui::HeadlessBackend {
public:
    void show(const ui::Screen& screen) override
    {
        ++shows;
        HeadlessBackend::show(screen);
    }
    int shows = 0;
};

TEST(ShowChanges, OnlyAChangedScreenIsShown)
{
    CountingBackend backend;
    vSetBackend(&backend);
    vSetIdle(nullptr);
    vInit();
    // vInit may itself show the screen, so counting starts from here.
    int after_init = backend.shows;
    vShowChanges();
    EXPECT_EQ(backend.shows, after_init);

    struct Step {
        const char* what;
        void (*change)();
    };
    const Step steps[] = {
        {"text", [] { vPut(3, 4, 0x07, "%s", "x"); }},
        {"a cleared window", [] { vClear(); }},
        {"the cursor moved", [] { xLocate(5, 6); }},
        {"the cursor hidden", [] { vCursorOff(); }},
        {"a saved screen restored",
         [] {
             // The text is drawn and taken back before vShowChanges runs, yet one show is still
             // expected: a change counts even when it has been undone.
             vWindowSave(0);
             vPut(1, 1, 0x07, "%s", "y");
             vWindowRest(0);
         }},
    };
    for (const Step& s : steps) {
        int before = backend.shows;
        s.change();
        vShowChanges();
        EXPECT_EQ(backend.shows, before + 1) << s.what;
        vShowChanges();
        EXPECT_EQ(backend.shows, before + 1) << s.what << ", shown twice";
    }
    vExit();
    // The backend is local to this test, so the kit must let go of it before it is destroyed.
    vSetBackend(nullptr);
}

}  // namespace
