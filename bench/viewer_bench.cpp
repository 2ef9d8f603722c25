// What the viewer pays to show a plate, beside what a reader who kept plates as pictures would
// pay: the replay of a plate into video memory, and libpng decoding the PNG of that same
// picture from memory. Two plates: a realistic one of about 300 records (frame, route lines,
// a few large fills, circles, symbols, a page of text) and a full plate of random lines. Also
// the editor's undo on the realistic plate grown until the stream is full.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/realistic_plate.h"
#include "document/plate_buffer.h"
#include "document/replay.h"
#include "editor/undo.h"
#include "graphics/screen.h"
#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"

namespace {

using namespace quorvan;

struct Bench {
    explicit Bench(Program program = Program::Viewer) : machine("."), state(std::make_unique<State>(machine, program)) {
        machine.setVideoMode(kGraphicsMode);
    }
    HeadlessMachine machine;
    std::unique_ptr<State> state;
};

// As many random lines over the whole plate as the stream holds.
void buildRandomLinePlate(State& s) {
    emptyPlate(s);
    s.plate.setPlateKind(0);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> x(0, 639), y(0, 749), colour(1, 14);
    while (plateHasRoom(s, kLineRecordSize)) {
        s.shared.drawColour = static_cast<uint8_t>(colour(random));
        appendLine(s, uint16_t(x(random)), uint16_t(y(random)), uint16_t(x(random)), uint16_t(y(random)));
    }
}

// The realistic plate grown to the stream's capacity with more of the same mix (route lines,
// circles, symbols, labels), about 800 records in all; the last records are route lines.
void buildFullRealisticPlate(State& s) {
    buildRealisticPlate(s);
    std::mt19937 random(13);
    auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto routeLine = [&](int i) {
        s.shared.drawColour = static_cast<uint8_t>(1 + i % 14);
        return appendLine(s, static_cast<uint16_t>(between(10, 629)), static_cast<uint16_t>(between(30, 534)),
                          static_cast<uint16_t>(between(10, 629)), static_cast<uint16_t>(between(30, 534)));
    };
    for (int round = 0;; ++round) {
        if (!routeLine(round)) return;
        if (round % 8 == 0 && plateHasRoom(s, kEllipseRecordSize + kLineRecordSize)) {
            s.graphics.ellipseCentreX = static_cast<uint16_t>(between(80, 560));
            s.graphics.ellipseCentreY = static_cast<uint16_t>(between(90, 470));
            s.graphics.ellipseRadiusX = s.graphics.ellipseRadiusY = static_cast<uint16_t>(between(15, 70));
            appendEllipse(s);
        }
        if (round % 3 == 0 && plateHasRoom(s, kSymbolRecordSize + kLineRecordSize))
            appendSymbol(s, static_cast<uint16_t>(between(10, 610)), static_cast<uint16_t>(between(25, 530)),
                         static_cast<uint16_t>(round % 24));
        const std::string label = "FIX" + std::to_string(round) + " 5000";
        if (round % 5 == 0 && plateHasRoom(s, static_cast<uint16_t>(kTextRecordHeaderSize + label.size() + kLineRecordSize)))
            appendText(s, static_cast<uint16_t>(between(10, 500)), static_cast<uint16_t>(between(25, 530)), 0, label);
    }
}

int countRecords(const State& s) {
    int n = 0;
    for (RecordWalk walk(recordStream(s)); walk.next();) ++n;
    return n;
}

void benchmarkReplay(benchmark::State& st, void (*build)(State&)) {
    Bench b;
    State& s = *b.state;
    build(s);
    s.shared.displayOnly = 1;
    for (auto _ : st) {
        replayOnce(s);
        benchmark::DoNotOptimize(b.machine.video.pixels.data());
        benchmark::ClobberMemory();
    }
    st.counters["records"] = countRecords(s);
    st.counters["stream_bytes"] = s.plate.appendIndex;
}

// The PNG of the replayed picture (rows 0 to 750), as the render tool writes it.
std::vector<uint8_t> platePng(void (*build)(State&)) {
    Bench b;
    State& s = *b.state;
    build(s);
    s.shared.displayOnly = 1;
    replayOnce(s);
    setPlatePalette(s);
    const auto path = std::filesystem::temp_directory_path() / ("viewer-bench-" + std::to_string(::getpid()) + ".png");
    std::vector<uint8_t> bytes;
    if (writePlatePng(b.machine.video, path.string())) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return bytes;
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (r->at + count > r->bytes->size()) png_error(png, "read past the end of the PNG");
    std::memcpy(out, r->bytes->data() + r->at, count);
    r->at += count;
}

// Decodes the PNG from memory into 8-bit indices; false on a libpng error.
bool decodePng(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    MemoryReader reader{&bytes};
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png); // a colour index a byte
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    pixels.resize(static_cast<size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, pixels.data() + static_cast<size_t>(y) * width, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

void benchmarkDecode(benchmark::State& st, void (*build)(State&)) {
    const std::vector<uint8_t> png = platePng(build);
    if (png.empty()) {
        st.SkipWithError("the PNG could not be written");
        return;
    }
    std::vector<uint8_t> pixels;
    for (auto _ : st) {
        if (!decodePng(png, pixels)) {
            st.SkipWithError("libpng could not decode the PNG");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    st.counters["png_bytes"] = static_cast<double>(png.size());
}

// A sample plate of the project, as a load puts it into the buffer.
void loadSample(State& s, const char* name) {
    std::ifstream in(std::string(QUORVAN_SAMPLES_DIR) + "/" + name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 6 || bytes.size() > s.plate.bytes.size()) return; // the frame alone
    std::copy(bytes.begin(), bytes.end(), s.plate.bytes.begin());
    s.plate.appendIndex = static_cast<uint16_t>(bytes.size() - 6);
    s.plate.streamBytes = static_cast<uint16_t>(bytes.size() - 5);
}
void buildSidStarSample(State& s) { loadSample(s, "BRWSID.KDR"); }
void buildAirportSample(State& s) { loadSample(s, "BRWAPT.KDR"); }
void buildApproachSample(State& s) { loadSample(s, "BRWILS27.KDR"); }

void BM_ReplaySidStarSample(benchmark::State& st) { benchmarkReplay(st, buildSidStarSample); }
void BM_DecodePngSidStarSample(benchmark::State& st) { benchmarkDecode(st, buildSidStarSample); }
void BM_ReplayAirportSample(benchmark::State& st) { benchmarkReplay(st, buildAirportSample); }
void BM_DecodePngAirportSample(benchmark::State& st) { benchmarkDecode(st, buildAirportSample); }
void BM_ReplayApproachSample(benchmark::State& st) { benchmarkReplay(st, buildApproachSample); }
void BM_DecodePngApproachSample(benchmark::State& st) { benchmarkDecode(st, buildApproachSample); }
BENCHMARK(BM_ReplaySidStarSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePngSidStarSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayAirportSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePngAirportSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayApproachSample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePngApproachSample)->Unit(benchmark::kMicrosecond);

void BM_ReplayRealisticPlate(benchmark::State& st) { benchmarkReplay(st, buildRealisticPlate); }
void BM_DecodePngRealisticPlate(benchmark::State& st) { benchmarkDecode(st, buildRealisticPlate); }
void BM_ReplayRandomLinePlate(benchmark::State& st) { benchmarkReplay(st, buildRandomLinePlate); }
void BM_DecodePngRandomLinePlate(benchmark::State& st) { benchmarkDecode(st, buildRandomLinePlate); }
BENCHMARK(BM_ReplayRealisticPlate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePngRealisticPlate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayRandomLinePlate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePngRandomLinePlate)->Unit(benchmark::kMicrosecond);

// F6 in the editor on a full plate of the realistic kind: the last route line goes and the
// other records are drawn again; the line comes back for the next round.
void BM_UndoLastOnFullRealisticPlate(benchmark::State& st) {
    Bench b(Program::Editor);
    State& s = *b.state;
    buildFullRealisticPlate(s);
    setGraphicsMode(s);
    const uint8_t* last = s.plate.stream() + s.plate.undoStack[s.plate.undoCount - 1];
    auto word = [last](int at) { return static_cast<uint16_t>(last[at] | last[at + 1] << 8); };
    const uint16_t x1 = word(1), y1 = word(3), x2 = word(5), y2 = word(7);
    const uint8_t colour = last[9];
    for (auto _ : st) {
        undoLast(s);
        s.shared.drawColour = colour;
        appendLine(s, x1, y1, x2, y2);
        benchmark::DoNotOptimize(b.machine.video.pixels.data());
        benchmark::ClobberMemory();
    }
    st.counters["records"] = countRecords(s);
    st.counters["stream_bytes"] = s.plate.appendIndex;
}
BENCHMARK(BM_UndoLastOnFullRealisticPlate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
