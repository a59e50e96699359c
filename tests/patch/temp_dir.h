// A fresh directory that a test works in (patch names are short DOS names, so the test
// changes into it), removed with everything in it afterwards.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct temp_dir {
    std::filesystem::path path;
    std::filesystem::path previous;

    temp_dir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-patch-XXXXXX").string();
        path = mkdtemp(pattern.data());
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~temp_dir()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(path / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> read(const std::string& name) const
    {
        std::ifstream in(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in the directory, to see that no temporary file is left behind.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};
