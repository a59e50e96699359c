// Small template files for the loader tests: each test works in a fresh directory of its own,
// so that short relative names fit the 19 characters of template_file_name.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "template/template.h"
#include "template/template_alloc.h"
#include "tests/support/temp_dir.h"

class TemplateDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        template_alloc_fail_at(0);
        std::memset(&t_, 0, sizeof t_);
        std::strcpy(t_.template_file_name, "*NONE");
        std::strcpy(t_.patch_file_name, "*NONE");
        live_before_ = template_alloc_live();
    }
    void TearDown() override
    {
        if (t_.template_loaded)
            kT_free_template(&t_);
        template_alloc_fail_at(0);
        EXPECT_EQ(template_alloc_live(), live_before_) << "blocks left allocated";
    }

    static void write(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }

    // Loads `text` as T.TEM without a window; the progress lines land in `progress`.
    int load(const std::string& text, int display_class = 1)
    {
        write("T.TEM", text);
        return load_name("t", display_class);
    }
    int load_name(const char* name, int display_class = 1)
    {
        std::strcpy(t_.template_file_name, name);
        progress.clear();
        collecting = &progress;
        int result = kT_load_template_quiet(&t_, collect, display_class);
        collecting = nullptr;
        return result;
    }

    static void collect(const char* line)
    {
        if (collecting)
            collecting->push_back(line);
    }

    template_struct t_;
    std::vector<std::string> progress;
    static inline std::vector<std::string>* collecting = nullptr;

private:
    kelvo_test::TempDir dir_{"kelvo_template"};
    kelvo_test::WorkIn in_dir_{dir_.path()};
    long live_before_ = 0;
};
