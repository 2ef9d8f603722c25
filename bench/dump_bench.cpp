// What plate-tool dump takes for a full plate (12,000 bytes of records of every kind), as text
// and as JSON.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/plate_dump.h"

namespace {

using namespace quorvan;
using Bytes = std::vector<uint8_t>;

void word(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Lines, ellipses, symbols, fills and labels with any fields, to 12,000 bytes, then the end byte.
Bytes fullPlate() {
    std::mt19937 random(7);
    Bytes b = {'K', 'D', 'R', 0, 0};
    for (;;) {
        Bytes r;
        const unsigned type = random() % 5;
        r.push_back(static_cast<uint8_t>(type));
        static const unsigned words[] = {4, 8, 3, 2, 4};
        const std::string chars = "TWR 118." + std::to_string(random() % 100);
        for (unsigned i = 0; i < words[type]; ++i) word(r, type == 4 && i == 2 ? unsigned(chars.size()) : random() % 800);
        r.push_back(static_cast<uint8_t>(random() % 16));
        if (type == 0) r.push_back(0);
        if (type == 4) r.insert(r.end(), chars.begin(), chars.end());
        if (b.size() - 5 + r.size() > 12000) break;
        b.insert(b.end(), r.begin(), r.end());
    }
    b.push_back(0xFF);
    return b;
}

void BM_Dump(benchmark::State& state) {
    const Bytes plate = fullPlate();
    const DumpOptions options{state.range(0) != 0, true};
    std::string out;
    for (auto _ : state) {
        dumpPlate(plate, options, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plate.size()));
}
BENCHMARK(BM_Dump)->Arg(0)->Arg(1)->ArgName("json");

} // namespace

BENCHMARK_MAIN();
