// The kit on the headless backend for the patch module's tests. When the kit runs out of keys
// on a screen it has not been answered on yet, the screen is kept (so a test sees each pop-up
// as it first stood) and the next scripted answer is typed. The kit looks for input several
// times on one screen, so a screen gets one answer only; a wait with no answer left fails the
// test instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/kit.h"

class KitSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        vSetBackend(&hb);
        vSetIdle(nullptr);
        vInit();
        hb.set_on_idle([this] {
            std::string text;
            for (const std::string& l : hb.lines())
                text += l + "\n";
            if (answers.empty() || text == answered)
                return;
            answered = text;
            screens.push_back(text);
            for (int k : answers.front())
                hb.push_key(k);
            answers.pop_front();
        });
    }
    void TearDown() override
    {
        vExit();
        vSetBackend(nullptr);
    }

    // The next screen is answered even when it looks like the last one (a second call that
    // shows the same prompt).
    void next_screen() { answered.clear(); }

    // An answer typed at the next wait: its text, then Enter.
    void answer(const std::string& text)
    {
        std::vector<int> keys(text.begin(), text.end());
        keys.push_back(key::enter);
        answers.push_back(keys);
    }
    void answer_keys(std::vector<int> keys) { answers.push_back(std::move(keys)); }

    // True when some screen seen so far holds `s`.
    bool seen(const std::string& s) const
    {
        for (const std::string& sc : screens)
            if (sc.find(s) != std::string::npos)
                return true;
        return false;
    }

    ui::HeadlessBackend hb;
    std::vector<std::string> screens;
    std::deque<std::vector<int>> answers;
    std::string answered;
};
