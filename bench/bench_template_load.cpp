// The cost of loading a template against that of reading its file twice line by line, over
// generated templates of growing size (bench_generated_template.h); the loader should grow
// linearly with the file. After the runs it prints, at each size, the load's time over the two
// plain reads', and whether it was at most 3 at every size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_generated_template.h"
#include "template/template.h"

static std::string template_named(int n)
{
    std::string name = "G" + std::to_string(n) + ".TEM";
    if (!std::filesystem::exists(name)) {
        FILE* f = std::fopen(name.c_str(), "wb");
        std::string text = bench::generated_template(n);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return name;
}

static void BM_LoadTemplate(benchmark::State& state)
{
    std::string name = template_named(static_cast<int>(state.range(0)));
    auto bytes = static_cast<int64_t>(std::filesystem::file_size(name));
    for (auto _ : state) {
        template_struct t;
        std::memset(&t, 0, sizeof t);
        std::strcpy(t.template_file_name, name.c_str());
        if (!kT_load_template_quiet(&t, nullptr, 1)) {
            state.SkipWithError("template did not load");
            break;
        }
        benchmark::DoNotOptimize(t.fsa);
        kT_free_template(&t);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(state.range(0));
}

static void BM_TwoPlainReads(benchmark::State& state)
{
    std::string name = template_named(static_cast<int>(state.range(0)));
    auto bytes = static_cast<int64_t>(std::filesystem::file_size(name));
    char line[101];
    for (auto _ : state) {
        FILE* f = std::fopen(name.c_str(), "r");
        size_t lines = 0;
        for (int pass = 0; pass < 2; pass++) {
            while (std::fgets(line, sizeof line, f))
                lines++;
            std::rewind(f);
        }
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_LoadTemplate)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);
BENCHMARK(BM_TwoPlainReads)->RangeMultiplier(4)->Range(256, 16384)->Complexity(benchmark::oN);

// The console's report, keeping each size's time of the two benchmarks for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the size; without, the one run does.
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median))
                continue;
            const std::string& name = run.run_name.function_name;
            if (name == "BM_LoadTemplate")
                keep(load_, run.run_name.args, run.GetAdjustedRealTime(), median);
            else if (name == "BM_TwoPlainReads")
                keep(reads_, run.run_name.args, run.GetAdjustedRealTime(), median);
        }
    }

    // The ratio at each size, and whether every one was within the goal.
    void print_ratios() const
    {
        if (load_.empty()) {
            std::printf("\nno load measured: no verdict\n");
            return;
        }
        std::printf("\nLoad time / two plain line reads of the same file (goal: at most %.0f)\n",
                    goal);
        bool met = true;
        std::map<int, std::string> sizes;  // in numeric order
        for (const auto& entry : load_)
            sizes[std::atoi(entry.first.c_str())] = entry.first;
        for (const auto& [entries, args] : sizes) {
            auto reads = reads_.find(args);
            if (reads == reads_.end() || reads->second.per_iteration <= 0) {
                std::printf("%8d entries: no plain read measured\n", entries);
                met = false;
                continue;
            }
            double ratio = load_.at(args).per_iteration / reads->second.per_iteration;
            met = met && ratio <= goal;
            std::printf("%8d entries: %5.2f\n", entries, ratio);
        }
        std::printf("\ngoal (load at most %.0f x two plain line reads at every size): %s\n", goal,
                    met ? "met" : "not met");
    }

private:
    static constexpr double goal = 3.0;

    struct Time {
        double per_iteration = 0;
        bool median = false;
    };

    static void keep(std::map<std::string, Time>& times, const std::string& args, double time,
                     bool median)
    {
        Time& t = times[args];
        if (median || !t.median)
            t = {time, median};
    }

    std::map<std::string, Time> load_;  // by size argument
    std::map<std::string, Time> reads_;
};

// The generated templates live in a directory of their own, so their names stay short.
int main(int argc, char** argv)
{
    char dir[] = "/tmp/kelvo_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
    return 0;
}
