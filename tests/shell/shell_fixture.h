// Running the whole editor through the in-memory kit: a script of steps, each given when the
// editor waits for input with nothing left to read, and the screen as it stood before each
// step.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/example_patch.h"
#include "tests/support/temp_dir.h"
#include "ui/backend.h"
#include "ui/headless.h"

namespace shell_test {

using Step = std::vector<ui::InputEvent>;

Step keys(std::initializer_list<int> codes);
Step text(const std::string& typed);
Step click(int row, int col);
Step operator+(Step a, const Step& b);
Step quit();  // F3 and Enter on "Exit", with no changes pending
// `steps`, then Enter to take away the message they end on when there is one, then quit().
std::vector<Step> then_quit(std::vector<Step> steps, bool ends_on_message);
// F7 with the example's name and Enter; the loader's window then waits for its key.
Step load_example();
// F9 with `name` typed over the offered one and Enter.
Step open(const std::string& name);

struct Shot {
    std::vector<std::string> lines;
    int bells = 0;
    // The shell's record at that moment.
    int template_loaded = 0;
    int patch_loaded = 0;
    int patch_changed = 0;
    std::string template_file_name;
    std::string patch_file_name;

    bool shows(const std::string& s) const;  // on any row
    int row_of(const std::string& s) const;  // first row showing it, -1 for none
};

// Hands out the steps one at a time: the next step goes in only when the kit has found the
// script empty in a blocking read, so each step meets the editor in a known state (a pop-up
// waiting, the loader's window waiting for its key after it discarded pending keys...).
class ScriptedBackend : public ui::HeadlessBackend {
public:
    void load(std::vector<Step> steps);
    const std::vector<Shot>& shots() const { return shots_; }
    size_t steps_left() const { return steps_.size() - next_; }

    void starved() override;
    int key_no_echo() override;

private:
    bool give_next_step();

    std::vector<Step> steps_;
    size_t next_ = 0;
    std::vector<Shot> shots_;
};

// A temporary working directory holding the shipped example template as example.tem, the
// editor's state reset, the kit on the scripted backend. The example instrument has a 20-byte
// patch "F0 7D name(10) wave cutoff ... F7", fields 1 (name, row 2, column 19, 10 characters),
// 2 (waveform, row 4, one digit, list Saw/Square/Triangle/Noise) and 3 (cutoff, row 6, three
// digits, 0 to 127); extension SYN.
class ShellTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the editor through `steps`; shot i is the screen before step i + 1. Fails the test
    // if the editor wanted more input than the steps give.
    int run(std::vector<Step> steps);
    const Shot& shot(size_t i) const;

    void write_file(const std::string& name, const std::vector<unsigned char>& bytes) const;
    std::vector<unsigned char> read_file(const std::string& name) const;
    bool file_exists(const std::string& name) const;

    ScriptedBackend backend;
    kelvo_test::TempDir dir{"kelvo_shell"};

private:
    kelvo_test::WorkIn in_dir_{dir.path()};
    std::string old_comspec_;
    bool had_comspec_ = false;
};

using kelvo_test::example_patch;

}  // namespace shell_test
