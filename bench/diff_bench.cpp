// What plate-tool diff takes for two full plates (12,000 bytes of records each): the edit
// script of a revision with 30 changes spread over it, the edit script of two plates with no
// record in common (the longest there is), and the picture of the revision's change (two
// renders through the viewer and the composition).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/plate_diff.h"
#include "tools/plate_render.h"

namespace {

using namespace quorvan;
using Bytes = std::vector<uint8_t>;

void word(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Lines, symbols, fills and texts as random as a chart maker's, to 12,000 bytes of records.
std::vector<Bytes> randomRecords(unsigned seed, size_t bytes = 12000) {
    // The seed fixes the whole sequence, so benchmarks that pass the same seed work on the same
    // plate.
    std::mt19937 random(seed);
    auto below = [&random](int n) { return static_cast<uint16_t>(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    std::vector<Bytes> records;
    size_t size = 0;
    // Ends at the first record that would pass the limit and drops it, even if a shorter one would
    // still fit. The longest record is a text of 20 bytes, so with the default limit the total is
    // 11,981 to 12,000.
    for (;;) {
        Bytes r;
        switch (below(4)) {
        case 0:
            r = {0};
            for (int i = 0; i < 2; ++i) word(r, below(640)), word(r, below(750));
            r.push_back(static_cast<uint8_t>(below(15)));
            r.push_back(0);
            break;
        case 1:
            r = {2};
            word(r, below(620) + 10), word(r, below(730) + 10), word(r, below(24));
            r.push_back(static_cast<uint8_t>(below(15)));
            break;
        case 2:
            r = {3};
            word(r, below(640)), word(r, below(750));
            r.push_back(static_cast<uint8_t>(below(15)));
            break;
        default: {
            // The number is 10 to 99, always two digits, which keeps every text record at 10 + 10
            // bytes.
            const std::string chars = "TWR 118." + std::to_string(10 + below(90));
            r = {4};
            word(r, below(560)), word(r, below(740)), word(r, static_cast<uint16_t>(chars.size())), word(r, 0);
            r.push_back(static_cast<uint8_t>(below(15)));
            r.insert(r.end(), chars.begin(), chars.end());
        }
        }
        if (size + r.size() > bytes) return records;
        size += r.size();
        records.push_back(std::move(r));
    }
}

// Five header bytes (kind 0) and the end byte go around the records, so 12,000 bytes of records
// make a file of 12,006.
Bytes plateFile(const std::vector<Bytes>& records) {
    Bytes file = {'K', 'D', 'R', 0, 0};
    for (const auto& r : records) file.insert(file.end(), r.begin(), r.end());
    file.push_back(0xFF);
    return file;
}

// The plate with 30 records removed, replaced or put in, then cut to 12,000 bytes again.
std::vector<Bytes> revised(std::vector<Bytes> records) {
    std::mt19937 random(11);
    // Drawn from a seed of its own, so what is put in does not come from the plate being revised.
    // The loop reads entries 0 to 29, far fewer than 12,000 bytes hold.
    const auto spare = randomRecords(12);
    for (int k = 0; k < 30; ++k) {
        // The range is taken anew each round because erasing and inserting change the size. The
        // list must not be empty, or size() - 1 would wrap around.
        const size_t i = std::uniform_int_distribution<size_t>(0, records.size() - 1)(random);
        switch (k % 3) {
        case 0: records.erase(records.begin() + static_cast<long>(i)); break;
        case 1: records[i] = spare[k]; break;
        default: records.insert(records.begin() + static_cast<long>(i), spare[k]);
        }
    }
    // Ten removals and ten insertions keep the count but not the bytes, as records take 6 to 20
    // each. The cut takes whole records off the end, so the file never stops inside one.
    size_t size = 0;
    for (const auto& r : records) size += r.size();
    while (size > 12000) size -= records.back().size(), records.pop_back();
    return records;
}

// Both files are built before the loop, so only the diff is timed. The counter gives the records
// of the plate before its revision.
void BM_DiffRecordsOfARevision(benchmark::State& state) {
    const auto records = randomRecords(1);
    const Bytes before = plateFile(records), after = plateFile(revised(records));
    std::string out;
    DiffTrouble trouble;
    for (auto _ : state) {
        benchmark::DoNotOptimize(diffPlateRecords(before, after, false, out, trouble));
    }
    state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(BM_DiffRecordsOfARevision)->Unit(benchmark::kMillisecond);

// Different seeds make a shared record very unlikely: even a fill, the kind with the fewest
// possible values, has 640 x 750 x 15 = 7,200,000 of them.
void BM_DiffRecordsNothingInCommon(benchmark::State& state) {
    const Bytes before = plateFile(randomRecords(1)), after = plateFile(randomRecords(2));
    std::string out;
    DiffTrouble trouble;
    for (auto _ : state) {
        benchmark::DoNotOptimize(diffPlateRecords(before, after, false, out, trouble));
    }
}
BENCHMARK(BM_DiffRecordsNothingInCommon)->Unit(benchmark::kMillisecond);

void BM_DiffPictureOfARevision(benchmark::State& state) {
    const auto records = randomRecords(1);
    const Bytes before = plateFile(records), after = plateFile(revised(records));
    // The three pictures are allocated once and reused, which keeps allocation out of the timing.
    auto oldPicture = std::make_unique<VideoMemory>();
    auto newPicture = std::make_unique<VideoMemory>();
    auto diff = std::make_unique<VideoMemory>();
    std::string error;
    for (auto _ : state) {
        // A failed first render skips the second, so the error reported is that of the render that
        // failed.
        if (!renderPlateBytes("OLD.KDR", before, nullptr, RenderOptions{}, *oldPicture, error) ||
            !renderPlateBytes("NEW.KDR", after, nullptr, RenderOptions{}, *newPicture, error)) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop,
            // before a picture that was not rendered is composed.
            state.SkipWithError(error.c_str());
            break;
        }
        composeDiffPicture(*oldPicture, *newPicture, 1, *diff);
        benchmark::DoNotOptimize(diff->pixels[0]);
    }
}
BENCHMARK(BM_DiffPictureOfARevision)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
