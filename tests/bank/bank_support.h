// A shipped template loaded into a record of the test's own, and fixture files, for the bank
// tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "template/template_record.h"
#include "template/template_struct.h"
#include "tests/support/shipped_templates.h"
#include "tests/support/temp_dir.h"

namespace kelvo_test {

class LoadedTemplate {
public:
    explicit LoadedTemplate(const std::string& name)
    {
        std::snprintf(t.template_file_name, name_size, "%s", name.c_str());
        FILE* f = std::fopen(shipped_template(name).c_str(), "r");
        loaded = f != nullptr && template_module::load_template_stream(t, f, nullptr, 1) == 1;
        if (f != nullptr)
            std::fclose(f);
    }
    ~LoadedTemplate()
    {
        if (loaded)
            template_module::free_template(t);
    }
    LoadedTemplate(const LoadedTemplate&) = delete;
    LoadedTemplate& operator=(const LoadedTemplate&) = delete;

    template_struct t{};
    bool loaded = false;
};

// A single patch of the fixtures, and a bank (in fixtures/banks, apart from the singles that
// other tests take one by one).
inline std::vector<uint8_t> fixture(const std::string& name)
{
    return file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / name);
}
inline std::vector<uint8_t> bank_fixture(const std::string& name)
{
    return file_bytes(std::filesystem::path(KELVO_FIXTURES_DIR) / "banks" / name);
}

}  // namespace kelvo_test
