// plate-tool publish of a chart set of 2,000 plates (bench/chart_set.h), the whole site with its
// booklets, against plate-tool render of the same plates to PNG, both on one core (/1) and on
// every core (/0), in the same run; render of their folder to PNG and of them into one PDF; and a
// new cycle after 30 plates changed, into a new folder and into the same one. The bounds
// (docs/HACKING.md): a plate published takes at most 1.5 times a plate rendered, on one core and
// on all, and a new cycle at most 5 % of the whole publish. A run that finds one above its bound
// says so and ends with status 1.
//
//   publish_bench [--benchmark_filter=...]       the benchmarks
//   publish_bench --make-set DIR COUNT [CYCLE]  writes a set of COUNT plates into DIR (a national
//                                               set of 20,000, a world set of 200,000, to time by
//                                               hand); CYCLE n revises 30 of them as the nth
//                                               new cycle would
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/chart_set.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPlates = 2000;
constexpr int kChanged = 30;
constexpr double kPerPlateBound = 1.5, kCycleBound = 0.05;

bool overBound = false;
std::vector<std::string> ratios; // of the benchmarks run, against their bounds, said at the end
// The milliseconds a plate took, by benchmark ("render/1", "publish/0"), for the ratios.
std::map<std::string, double> msPerPlate;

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

// The milliseconds a plate took, of the rounds' wall time, kept under `name` for the ratios.
void perPlate(benchmark::State& state, double seconds, const std::string& name) {
    const double ms = seconds * 1000 / (static_cast<double>(state.iterations()) * kPlates);
    state.counters["ms_per_plate"] = ms;
    msPerPlate[name] = ms;
}

// Publish's time a plate against render's, on one core and on all, of the benchmarks run.
void sayRatios() {
    for (const char* jobs : {"1", "0"}) {
        const auto render = msPerPlate.find(std::string("render/") + jobs), publish = msPerPlate.find(std::string("publish/") + jobs);
        if (render == msPerPlate.end() || publish == msPerPlate.end()) continue;
        const double ratio = publish->second / render->second;
        char line[128];
        std::snprintf(line, sizeof line, "publish/render a plate, %s: %.2f (at most %.1f)%s", jobs[0] == '1' ? "one core" : "every core",
                      ratio, kPerPlateBound, ratio > kPerPlateBound ? ": ABOVE THE BOUND" : "");
        ratios.push_back(line);
        if (ratio > kPerPlateBound) overBound = true;
    }
    for (const std::string& line : ratios) std::printf("%s\n", line.c_str());
}

// The -j of a benchmark's argument: 0 for every core.
std::string jobsOf(const Set& set, int64_t argument) { return argument == 0 ? set.allCores : std::to_string(argument); }

// Publishes the set into `site` with `jobs` at a time; false when plate-tool failed.
bool publishInto(const Set& set, const fs::path& site, const std::string& jobs) {
    return plateTool("publish " + quoted(set.plates.string()) + " -o " + quoted(site.string()) +
                     " --effective 2027-01-28 -j " + jobs);
}

// Writes the plates a new cycle finds changed (one of each of 30 airports) into a set of
// `count` plates in `folder`, as of `revision`; revision 0 puts back the set as it was made.
bool writeChangedPlates(const std::string& folder, int count, int revision) {
    for (int k = 0; k < kChanged; ++k)
        if (!quorvan::writeChartSetPlate(folder, k * (count / kChanged), revision)) return false;
    return true;
}
bool writeChangedPlates(const Set& set, int revision) { return writeChangedPlates(set.plates.string(), kPlates, revision); }

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds of `plate-tool render PLATES -o a new folder of pictures -j JOBS`, over the runs.
double renderToPngSeconds(benchmark::State& state, const Set& set, const std::string& plates, const std::string& jobs) {
    const fs::path out = set.folder / "pictures";
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!plateTool("render " + plates + " -o " + quoted(out.string()) + " -j " + jobs))
            state.SkipWithError("plate-tool render failed");
        seconds += secondsSince(start);
    }
    return seconds;
}

void BM_RenderSetToPng(benchmark::State& state) {
    const Set& set = theSet();
    perPlate(state, renderToPngSeconds(state, set, set.plateFiles(), jobsOf(set, state.range(0))),
             "render/" + std::to_string(state.range(0)));
}
BENCHMARK(BM_RenderSetToPng)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same plates given as their folder: listed by render itself, not by the shell, so that a
// set larger than a command line takes (some 200,000 plates) is rendered too.
void BM_RenderFolderToPng(benchmark::State& state) {
    const Set& set = theSet();
    perPlate(state, renderToPngSeconds(state, set, quoted(set.plates.string()), set.allCores), "folder");
}
BENCHMARK(BM_RenderFolderToPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
    perPlate(state, seconds, "pdf");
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
    perPlate(state, seconds, "publish/" + std::to_string(state.range(0)));
}
BENCHMARK(BM_PublishSet)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The day `days` after 2027-01-28, as --effective takes it: a cycle of 28 days is a new date.
std::string dayAfterFirst(int days) {
    using namespace std::chrono;
    const year_month_day day{sys_days{2027y / January / 28} + std::chrono::days{days}};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()));
    return text;
}

// A new cycle: each round revises 30 plates (of 30 airports) and publishes the set with the
// next cycle's date, --previous the site made before, into a new folder of its own (the form
// the README gives) or into that same folder. The first, whole publish (on every core) is the
// measure of the rounds: `of_whole` is a round's share of it, at most 5 %.
void newCycle(benchmark::State& state, bool intoNewFolder) {
    const Set& set = theSet();
    auto siteOf = [&](int cycle) { return set.folder / (intoNewFolder ? "cycle-" + std::to_string(cycle) : std::string("cycle")); };
    auto publishCycle = [&](int cycle) {
        std::string arguments = "publish " + quoted(set.plates.string()) + " -o " + quoted(siteOf(cycle).string()) +
                                " --effective " + dayAfterFirst(28 * cycle) + " -j " + set.allCores;
        if (cycle > 0) arguments += " --previous " + quoted(siteOf(cycle - 1).string());
        return plateTool(arguments);
    };
    for (const fs::path& old : fs::directory_iterator(set.folder))
        if (old.filename().string().starts_with("cycle")) fs::remove_all(old);
    auto start = std::chrono::steady_clock::now();
    if (!publishCycle(0)) return state.SkipWithError("plate-tool publish failed");
    const double whole = secondsSince(start);
    int cycle = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cycle > 0 && intoNewFolder) fs::remove_all(siteOf(cycle - 1));
        if (!writeChangedPlates(set, ++cycle)) state.SkipWithError("a revised plate cannot be written");
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        if (!publishCycle(cycle)) state.SkipWithError("plate-tool publish failed");
        seconds += secondsSince(start);
    }
    // The set as it was, for the other benchmarks.
    if (!writeChangedPlates(set, 0)) std::abort();
    for (int c = cycle - 1; c <= cycle; ++c) fs::remove_all(siteOf(c));
    const double share = seconds / static_cast<double>(state.iterations()) / whole;
    state.counters["whole_s"] = whole;
    state.counters["of_whole"] = share;
    char line[128];
    std::snprintf(line, sizeof line, "a new cycle into %s folder, of a whole publish: %.3f (at most %.2f)%s",
                  intoNewFolder ? "a new" : "the same", share, kCycleBound, share > kCycleBound ? ": ABOVE THE BOUND" : "");
    ratios.push_back(line);
    if (share > kCycleBound) overBound = true;
}

void BM_NewCycleIntoNewFolder(benchmark::State& state) { newCycle(state, true); }
BENCHMARK(BM_NewCycleIntoNewFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_NewCycleIntoSameFolder(benchmark::State& state) { newCycle(state, false); }
BENCHMARK(BM_NewCycleIntoSameFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--make-set") == 0) {
        auto number = [](const char* text) {
            int n = -1;
            const std::string s = text;
            std::from_chars(s.data(), s.data() + s.size(), n);
            return n;
        };
        const int count = number(argv[3]), cycle = argc == 5 ? number(argv[4]) : 0;
        std::error_code ignored;
        fs::create_directories(argv[2], ignored);
        if (count < 1 || cycle < 0 || (cycle > 0 && count < kChanged) || !quorvan::writeChartSet(argv[2], count) ||
            (cycle > 0 && !writeChangedPlates(argv[2], count, cycle))) {
            std::fprintf(stderr, "publish_bench: cannot write %d plates into %s\n", count, argv[2]);
            return 2;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sayRatios();
    return overBound ? 1 : 0;
}
