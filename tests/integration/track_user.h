// The user at the editor's screen while F5 records and F6 plays back, on the integration
// rig: the kit on the headless backend, a key once the clock has reached stop_at, and one for
// each "Press any key to continue.". The kit flushes before it reads, so a key goes in each
// time the script is found empty while the text is up, and none is left over.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mcc/mcc.h"
#include "platform/pc.h"
#include "template/template_struct.h"
#include "tests/integration/rig.h"
#include "ui/headless.h"
#include "ui/kit.h"

namespace kelvo_integration {

class TrackUser : public testing::Test {
protected:
    void SetUp() override
    {
        vSetBackend(&screen);
        vInit();
        vSetIdle(pc::idle);
        screen.set_on_idle([this] { on_idle(); });
        t.MIDI_interrupt_address = default_card_port;
    }
    void TearDown() override
    {
        screen.set_on_idle(nullptr);
        vSetIdle(nullptr);
        vExit();
        vSetBackend(nullptr);
    }

    bool shows(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    void on_idle()
    {
        lines = screen.lines();
        if (shows("End of recorded music."))
            saw_end = true;
        if (!stop_pushed && pc::now_us() >= stop_at) {
            stop_pushed = true;
            screen.push_key('s');
            return;
        }
        bool asks = shows("Press any key to continue.");
        if (asks && screen.pending() == 0 && !just_pushed) {
            screen.push_key(' ');
            just_pushed = true;
        } else {
            just_pushed = false;
        }
    }

    TemplateDir dir;
    Bench bench{dir.path()};
    ui::HeadlessBackend screen;
    template_struct t{};
    std::vector<std::string> lines;  // the screen as the user last looked
    uint64_t stop_at = pc::forever;
    bool stop_pushed = false;
    bool just_pushed = false;
    bool saw_end = false;
};

}  // namespace kelvo_integration
