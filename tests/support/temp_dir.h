// A fresh directory for one test under the system's temporary directory, removed with
// everything in it when the test is done, so that files one test writes never meet another
// test running at the same time. The editor finds templates and patches by short names, so a
// test that drives it also works inside its directory for a while (WorkIn).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace kelvo_test {

// Everything in the file; nothing when it cannot be read.
inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "kelvo")
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }
    bool ready() const { return !path_.empty(); }

    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream out(file(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // A braced list of bytes would fit both a string and a vector; it is bytes.
    void write(const std::string& name, std::initializer_list<uint8_t> bytes) const
    {
        write(name, std::vector<uint8_t>(bytes));
    }
    std::vector<uint8_t> read(const std::string& name) const { return file_bytes(file(name)); }
    // The names in the directory, sorted, to see what a command left behind.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path path_;
};

// Makes `dir` the working directory for as long as it lives, then goes back.
class WorkIn {
public:
    explicit WorkIn(const std::filesystem::path& dir) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~WorkIn()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkIn(const WorkIn&) = delete;
    WorkIn& operator=(const WorkIn&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace kelvo_test
