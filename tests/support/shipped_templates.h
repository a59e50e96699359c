// The templates shipped in the repository's templates/ folder, read where they stand, so a test
// that needs one works on the very file the program ships rather than a copy that can drift.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvo_test {

inline std::filesystem::path shipped_template(const std::string& name)
{
    return std::filesystem::path(KELVO_TEMPLATES_DIR) / name;
}

// The file's bytes as text; empty when it is missing, which the test's own checks then show.
inline std::string shipped_template_text(const std::string& name)
{
    std::ifstream in(shipped_template(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names of the shipped templates in name order: the folder's files that end in .TEM.
// Anything else there (a patch a user saved beside them) is no template.
inline std::vector<std::string> shipped_template_names()
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(KELVO_TEMPLATES_DIR))
        if (e.is_regular_file() && e.path().extension() == ".TEM")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kelvo_test
