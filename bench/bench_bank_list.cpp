// `kelvo bank list` of a 64-slot library against `kelvo show` of one patch, each run as a whole
// process as a user runs it: the medians of many runs, their ratio and whether it meets the
// goal (listing a bank at most 1.5 times showing one patch).
//
//     bench_bank_list [runs] [kelvo binary]
//
// Defaults: 40 runs of each, the kelvo built beside this program. The two commands alternate,
// so a change in the machine's load falls on both.
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

// One run's wall time in milliseconds, its output thrown away; negative when it failed.
double run_ms(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const std::string kelvo = argc > 2 ? argv[2] : bench::beside_this_program("kelvo");
    const std::string fixtures = KELVO_FIXTURES_DIR;
    const std::vector<std::string> list = {kelvo, "bank", "list", "d110",
                                           fixtures + "/banks/roland_d10_tone_memory_bank.syx"};
    const std::vector<std::string> show = {kelvo, "show", "d110",
                                           fixtures + "/roland_d10_tone_00.syx"};
    std::vector<double> listed, shown;
    for (int i = 0; i < runs; ++i) {
        const double l = run_ms(list);
        const double s = run_ms(show);
        if (l < 0 || s < 0) {
            std::printf("a run failed: is %s built?\n", kelvo.c_str());
            return 1;
        }
        listed.push_back(l);
        shown.push_back(s);
    }
    const double l = median(listed);
    const double s = median(shown);
    const double ratio = s > 0 ? l / s : 0;
    std::printf("kelvo bank list, 64 tones:  median %.2f ms over %d runs\n", l, runs);
    std::printf("kelvo show, one tone:       median %.2f ms over %d runs\n", s, runs);
    std::printf("ratio %.2f (goal: at most 1.5): %s\n", ratio, ratio <= 1.5 ? "met" : "NOT met");
    return ratio <= 1.5 ? 0 : 1;
}
