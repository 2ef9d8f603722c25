// The bytes of the plate pictures plate-tool publishes, against what optipng -o2 makes of the
// same pictures, and the time to make them: the samples' pictures (every text page of the
// SID/STAR sample) and page 1 of 200 plates of the made-up chart set (bench/chart_set.h). The
// bound (docs/HACKING.md): the pictures at most 1.1 times optipng's bytes. A run that finds
// them above it says so in the benchmark's error and ends with status 1. The thumbnails'
// bytes against optipng's are shown beside them, without a bound.
//
//   picture_bench [--benchmark_filter=...]     (needs optipng: Debian's optipng)
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/chart_set.h"
#include "platform/headless/png_snapshot.h"
#include "tools/paper_palette.h"
#include "tools/plate_render.h"
#include "tools/publish/site_pages.h"
#include "tools/thumbnail_scale.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvan;

constexpr double kBound = 1.1;
constexpr int kSetPlates = 200;

bool overBound = false;

struct Picture {
    std::string name;
    std::unique_ptr<VideoMemory> video;
    bool sample = false;
};

std::string palettePng(const VideoMemory& video) {
    std::string png;
    encodeSnapshotPng(video, 0, kPlateRows, 1, [&png](const uint8_t* data, size_t size) {
        png.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    return png;
}

std::string thumbnailPng(const VideoMemory& video) {
    const RgbaPicture thumb = scalePlateRows(video, kThumbnailWidth, kThumbnailHeight);
    std::string png;
    encodeRgbaPng(thumb.rgba.data(), thumb.width, thumb.height, [&png](const uint8_t* data, size_t size) {
        png.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    return png;
}

std::vector<uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// optipng -o2 over the files of `folder`, in place, several at a time; false when it failed.
bool optimiseAll(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
    const size_t jobs = std::max(1u, std::thread::hardware_concurrency() / 2);
    std::vector<std::thread> threads;
    std::vector<int> failed(jobs, 0);
    for (size_t j = 0; j < jobs; ++j)
        threads.emplace_back([&, j] {
            std::string command = "optipng -quiet -o2";
            for (size_t i = j; i < files.size(); i += jobs) command += " '" + files[i] + "'";
            const int status = std::system((command + " 2>/dev/null").c_str());
            failed[j] = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
        });
    for (auto& t : threads) t.join();
    return std::count(failed.begin(), failed.end(), 1) == 0;
}

// The pictures and what optipng -o2 makes of them, once for every benchmark of the run.
struct Pictures {
    std::vector<Picture> pictures;
    bool optipng = false;
    double optipngSamples = 0, optipngSet = 0, optipngThumbnails = 0;

    Pictures() {
        auto add = [this](const std::string& name, const std::vector<uint8_t>& bytes, int page, bool sample) {
            RenderOptions options;
            options.page = page;
            Picture p{name, std::make_unique<VideoMemory>(), sample};
            std::string error;
            if (!renderPlateBytes(name, bytes, nullptr, options, *p.video, error)) std::abort();
            pictures.push_back(std::move(p));
        };
        for (const char* sample : {"BRWAPT", "BRWILS27", "BRWSID"}) {
            const std::vector<uint8_t> bytes = fileBytes(std::string(QUORVAN_SAMPLES_DIR) + "/" + sample + ".KDR");
            for (int page = 1; page <= (std::string(sample) == "BRWSID" ? 5 : 1); ++page)
                add(std::string(sample) + "-p" + std::to_string(page), bytes, page, true);
        }
        for (int n = 0; n < kSetPlates; ++n) add(chartSetPlateName(n), chartSetPlate(n), 1, false);

        const fs::path folder = fs::temp_directory_path() / ("quorvan-picture-bench-" + std::to_string(getpid()));
        fs::create_directories(folder / "plates");
        fs::create_directories(folder / "thumbnails");
        for (const Picture& p : pictures) {
            std::ofstream(folder / "plates" / (p.name + ".png"), std::ios::binary) << palettePng(*p.video);
            if (!p.sample) std::ofstream(folder / "thumbnails" / (p.name + ".png"), std::ios::binary) << thumbnailPng(*p.video);
        }
        optipng = std::system("optipng -v >/dev/null 2>&1") == 0 && optimiseAll(folder / "plates") &&
                  optimiseAll(folder / "thumbnails");
        for (const Picture& p : pictures) {
            (p.sample ? optipngSamples : optipngSet) += static_cast<double>(fs::file_size(folder / "plates" / (p.name + ".png")));
            if (!p.sample) optipngThumbnails += static_cast<double>(fs::file_size(folder / "thumbnails" / (p.name + ".png")));
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const Pictures& thePictures() {
    static const Pictures pictures;
    return pictures;
}

// Each round makes the PNG of every plate picture, as publish and render do.
void BM_PlatePictures(benchmark::State& state) {
    const Pictures& all = thePictures();
    if (!all.optipng) return state.SkipWithError("optipng -o2 did not run (Debian: optipng)");
    double samples = 0, set = 0;
    for (auto _ : state) {
        samples = set = 0;
        for (const Picture& p : all.pictures) (p.sample ? samples : set) += static_cast<double>(palettePng(*p.video).size());
    }
    const double ratio = (samples + set) / (all.optipngSamples + all.optipngSet);
    state.counters["pictures"] = static_cast<double>(all.pictures.size());
    state.counters["s_per_picture"] = benchmark::Counter(
        static_cast<double>(all.pictures.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_picture"] = (samples + set) / static_cast<double>(all.pictures.size());
    state.counters["optipng_bytes"] = (all.optipngSamples + all.optipngSet) / static_cast<double>(all.pictures.size());
    state.counters["to_optipng"] = ratio;
    state.counters["samples_to_optipng"] = samples / all.optipngSamples;
    state.counters["set_to_optipng"] = set / all.optipngSet;
    if (ratio > kBound) {
        overBound = true;
        state.SkipWithError(("the pictures are " + std::to_string(ratio) + " times optipng -o2's bytes, above 1.1").c_str());
    }
}
BENCHMARK(BM_PlatePictures)->Unit(benchmark::kMillisecond);

// Each round makes the index's thumbnail of every plate of the set.
void BM_Thumbnails(benchmark::State& state) {
    const Pictures& all = thePictures();
    if (!all.optipng) return state.SkipWithError("optipng -o2 did not run (Debian: optipng)");
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const Picture& p : all.pictures)
            if (!p.sample) bytes += static_cast<double>(thumbnailPng(*p.video).size());
    }
    state.counters["s_per_thumbnail"] =
        benchmark::Counter(kSetPlates, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes_per_thumbnail"] = bytes / kSetPlates;
    state.counters["optipng_bytes"] = all.optipngThumbnails / kSetPlates;
    state.counters["to_optipng"] = bytes / all.optipngThumbnails;
}
BENCHMARK(BM_Thumbnails)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return overBound ? 1 : 0;
}
