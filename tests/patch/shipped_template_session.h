// A shipped template loaded quietly from a copy in a working folder of its own, on the kit's
// headless backend, and freed at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "template/template.h"
#include "template/template_struct.h"
#include "tests/patch/kit_session.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

class ShippedTemplateSession : public KitSession {
protected:
    void TearDown() override
    {
        if (t.template_loaded)
            kT_free_template(&t);
        KitSession::TearDown();
    }

    // templates/<name>, copied into the folder the first time; the template loaded before is
    // freed first.
    void load(const char* name)
    {
        if (t.template_loaded)
            kT_free_template(&t);
        if (!std::filesystem::exists(dir.file(name)))
            std::filesystem::copy_file(kelvo_test::shipped_template(name), dir.file(name));
        std::strcpy(t.template_file_name, name);
        std::strcpy(t.patch_file_name, "*NONE");
        ASSERT_EQ(kT_load_template_quiet(&t, nullptr, 1), 1) << name;
    }

    kelvo_test::TempDir dir{"kelvo-template"};
    kelvo_test::WorkIn in_dir{dir.path()};
    template_struct t{};
};
