// The in-memory backend that tests drive: keys and clicks come from a script, the screen is
// read back as 25 lines of text plus attributes, and bells are counted.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(int display_class = 1);

    // The script.
    void push_key(int code);
    void push_keys(std::initializer_list<int> codes);
    void push_text(const std::string& text);  // one key per character
    void push_click(int row, int col, bool right_button = false);
    size_t pending() const;
    // Called whenever the kit looks for input and the script is empty: a test may add input
    // here (for example once the virtual clock has passed some time).
    void set_on_idle(std::function<void()> hook);

    // What is shown.
    std::vector<std::string> lines() const;  // 25 lines of 80 characters, UTF-8
    std::string line(int row) const;
    uint8_t attr(int row, int col) const;
    uint8_t ch(int row, int col) const;
    const Screen& screen() const;
    int bells() const;
    bool suspended() const;

    // Backend.
    void start() override;
    void stop() override;
    void show(const Screen& screen) override;
    bool poll(InputEvent& event) override;
    int input_fd() const override;
    void bell() override;
    int display_class() const override;
    void suspend() override;
    void resume() override;
    int key_no_echo() override;
    void changed(const Screen& screen) override;
    int wait_cap_ms() const override;
    void starved() override;

private:
    std::deque<InputEvent> script_;
    std::function<void()> on_idle_;
    Screen shown_{};
    int bells_ = 0;
    int display_class_;
    bool suspended_ = false;
    int starved_rounds_ = 0;
};

// A blocking key read that finds the script exhausted (and no idle hook adding input) would
// wait for ever; the kit then throws this, so that a test fails instead of hanging.
struct script_exhausted {};

}  // namespace ui
