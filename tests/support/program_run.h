// Runs the built program as a user would from a shell, in a folder of the test's choosing, and
// keeps what it wrote on standard output and standard error and how it ended.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvo_test {

struct program_result {
    int status = -1;  // the exit status; -1 when it did not exit by itself
    std::string out;
    std::string err;
};

inline std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `program` with `args` in `folder`; its output goes through two files in `folder`, named so
// that no test's own file is hit.
inline program_result run_program(const std::string& program, const std::vector<std::string>& args,
                                  const std::filesystem::path& folder)
{
    const std::filesystem::path out_file = folder / ".program-stdout";
    const std::filesystem::path err_file = folder / ".program-stderr";
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    program_result result;
    const pid_t child = fork();
    if (child < 0)
        return result;
    if (child == 0) {
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(folder.c_str()) != 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int how = 0;
    if (waitpid(child, &how, 0) == child && WIFEXITED(how))
        result.status = WEXITSTATUS(how);
    result.out = file_text(out_file);
    result.err = file_text(err_file);
    std::filesystem::remove(out_file);
    std::filesystem::remove(err_file);
    return result;
}

}  // namespace kelvo_test
