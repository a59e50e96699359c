// A test fixture that runs the editor in a working directory of its own, with the steps a user
// takes again and again (load a template, open or save a patch, receive one) as helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/support/example_patch.h"

namespace kelvo_e2e {

class EditorTest : public testing::Test {
protected:
    explicit EditorTest(std::string midi = "virtual") : midi_(std::move(midi)) {}

    void SetUp() override
    {
        if (!have_tmux())
            GTEST_SKIP() << "tmux is not installed";
        if (!std::filesystem::exists(KELVO_BINARY))
            GTEST_SKIP() << "the program is not built";
        ASSERT_TRUE(dir.ready());
        ASSERT_TRUE(launch());
        ASSERT_TRUE(term.shows("Kelvo 2.00 - Generic File Editor")) << term.screen();
    }

    // Starts the program in the pane. A test that needs other shell words around it (a limit
    // set before, what the pane shows before or after) starts it its own way.
    virtual bool launch() { return term.start(dir.path().string(), midi_); }

    std::filesystem::path file(const std::string& name) const { return dir.file(name); }

    void write_file(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        dir.write(name, bytes);
    }

    // Waits until the file holds `size` bytes: the program writes it at its own pace.
    bool file_has_size(const std::string& name, size_t size) const
    {
        return term.wait_for([&] {
            std::error_code ec;
            return std::filesystem::file_size(file(name), ec) == size && !ec;
        });
    }

    // A name prompt: waits for its title, then types over what it offers.
    void answer_prompt(const std::string& title, const std::string& answer) const
    {
        ASSERT_TRUE(term.shows(title)) << term.screen();
        term.type(answer);
        term.keys("Enter");
        ASSERT_TRUE(term.stops_showing(title)) << term.screen();
    }

    void load_template(const std::string& name, const std::string& shown_name)
    {
        term.keys("F7");
        answer_prompt("Template name [.TEM]:", name);
        ASSERT_TRUE(term.shows("Press any key to return.")) << term.screen();
        term.keys("Enter");
        ASSERT_TRUE(term.shows("Template: " + shown_name)) << term.screen();
        ASSERT_TRUE(term.stops_showing("Press any key to return.")) << term.screen();
    }

    void open_patch(const std::string& name, const std::string& shown_name)
    {
        term.keys("F9");
        answer_prompt("Patch name [.", name);
        ASSERT_TRUE(term.shows("File: " + shown_name)) << term.screen();
    }

    // The text in the box under the prompt's title, without its frame.
    std::string prompt_offer(const std::string& title) const
    {
        std::string s = term.screen();
        size_t at = s.find(title);
        if (at == std::string::npos)
            return "<no prompt>";
        size_t from = s.find('\n', at);
        if (from == std::string::npos)
            return "<no prompt>";
        std::string l = s.substr(from + 1, s.find('\n', from + 1) - from - 1);
        const std::string bar = "\u2551";  // the frame's double vertical line
        size_t left = l.find(bar);
        size_t right = l.rfind(bar);
        if (left == std::string::npos || right == left)
            return "<no frame>";
        std::string inner = l.substr(left + bar.size(), right - left - bar.size());
        size_t first = inner.find_first_not_of(' ');
        if (first == std::string::npos)
            return "";
        return inner.substr(first, inner.find_last_not_of(' ') - first + 1);
    }

    // Waits until the prompt shows `value` as its offer.
    bool offers(const std::string& title, const std::string& value) const
    {
        return term.wait_for([&] { return prompt_offer(title) == value; });
    }

    WorkDir dir;
    Terminal term;

private:
    std::string midi_;
};

using kelvo_test::example_patch;

}  // namespace kelvo_e2e
