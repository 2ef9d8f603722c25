// plate-tool publish of a chart set of 2,000 plates (bench/chart_set.h), the whole site with its
// booklets, against plate-tool render of the same plates to PNG, both on one core (/1) and on
// every core (/0), in the same run; render of them into one PDF; and a publish again after 30
// plates changed. The bounds (docs/HACKING.md): a plate published takes at most 1.5 times a
// plate rendered, on one core and on all, and the publish again at most 5 % of the whole publish.
//
//   publish_bench [--benchmark_filter=...]     the benchmarks
//   publish_bench --make-set DIR COUNT        writes a set of COUNT plates into DIR (a national
//                                             set of 20,000, to time by hand)
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/chart_set.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPlates = 2000;
constexpr int kChanged = 30;

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs plate-tool with the arguments; false when it did not end with status 0.
bool plateTool(const std::string& arguments) {
    const std::string command = quoted(QUORVAN_PLATE_TOOL) + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The set, once for every benchmark of the run.
struct Set {
    fs::path folder, plates;
    std::string allCores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
    Set() {
        folder = fs::temp_directory_path() / ("quorvan-publish-bench-" + std::to_string(getpid()));
        plates = folder / "plates";
        fs::create_directories(plates);
        if (!quorvan::writeChartSet(plates.string(), kPlates)) std::abort();
    }
    ~Set() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    std::string plateFiles() const { return quoted(plates.string()) + "/*.KDR"; }
};

Set& theSet() {
    static Set set;
    return set;
}

// The milliseconds a plate took, of the rounds' wall time.
void perPlate(benchmark::State& state, double seconds) {
    state.counters["ms_per_plate"] = seconds * 1000 / (static_cast<double>(state.iterations()) * kPlates);
}

// The -j of a benchmark's argument: 0 for every core.
std::string jobsOf(const Set& set, int64_t argument) { return argument == 0 ? set.allCores : std::to_string(argument); }

// Publishes the set into `site` with `jobs` at a time; false when plate-tool failed.
bool publishInto(const Set& set, const fs::path& site, const std::string& jobs) {
    return plateTool("publish " + quoted(set.plates.string()) + " -o " + quoted(site.string()) +
                     " --effective 2027-01-28 -j " + jobs);
}

// Writes the plates a publish again finds changed (one of each airport's) as of `revision`;
// revision 0 puts back the set as it was made.
bool writeChangedPlates(const Set& set, int revision) {
    for (int k = 0; k < kChanged; ++k)
        if (!quorvan::writeChartSetPlate(set.plates.string(), k * (kPlates / kChanged), revision)) return false;
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RenderSetToPng(benchmark::State& state) {
    const Set& set = theSet();
    const fs::path out = set.folder / "pictures";
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!plateTool("render " + set.plateFiles() + " -o " + quoted(out.string()) + " -j " + jobsOf(set, state.range(0))))
            state.SkipWithError("plate-tool render failed");
        seconds += secondsSince(start);
    }
    perPlate(state, seconds);
}
BENCHMARK(BM_RenderSetToPng)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same plates into one PDF (a page for each plate and SID/STAR text page holding text).
void BM_RenderSetToPdf(benchmark::State& state) {
    const Set& set = theSet();
    const fs::path out = set.folder / "set.pdf";
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!plateTool("render " + set.plateFiles() + " -o " + quoted(out.string()) + " -j " + set.allCores))
            state.SkipWithError("plate-tool render failed");
        seconds += secondsSince(start);
    }
    perPlate(state, seconds);
}
BENCHMARK(BM_RenderSetToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PublishSet(benchmark::State& state) {
    const Set& set = theSet();
    const fs::path site = set.folder / "site";
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(site);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!publishInto(set, site, jobsOf(set, state.range(0)))) state.SkipWithError("plate-tool publish failed");
        seconds += secondsSince(start);
    }
    perPlate(state, seconds);
}
BENCHMARK(BM_PublishSet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Each round revises 30 plates (of 30 airports) and publishes into the site made before.
void BM_PublishAgainAfter30Changed(benchmark::State& state) {
    const Set& set = theSet();
    const fs::path site = set.folder / "site-again";
    fs::remove_all(site);
    if (!publishInto(set, site, set.allCores)) state.SkipWithError("plate-tool publish failed");
    int revision = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!writeChangedPlates(set, ++revision)) state.SkipWithError("a revised plate cannot be written");
        state.ResumeTiming();
        if (!publishInto(set, site, set.allCores)) state.SkipWithError("plate-tool publish failed");
    }
    // The set as it was, for the other benchmarks.
    if (!writeChangedPlates(set, 0)) std::abort();
}
BENCHMARK(BM_PublishAgainAfter30Changed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--make-set") == 0) {
        int count = 0;
        const std::string n = argv[3];
        std::from_chars(n.data(), n.data() + n.size(), count);
        std::error_code ignored;
        fs::create_directories(argv[2], ignored);
        if (count < 1 || !quorvan::writeChartSet(argv[2], count)) {
            std::fprintf(stderr, "publish_bench: cannot write %d plates into %s\n", count, argv[2]);
            return 2;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
