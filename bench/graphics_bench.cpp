// Speed of the drawing paths: a full clear, lines, ellipses, and the conversion of the shown
// window to the window's pixel format that every presented frame pays for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "editor/undo.h"
#include "graphics/ellipse.h"
#include "graphics/lines.h"
#include "graphics/screen.h"
#include "platform/headless/headless_machine.h"

namespace {

using namespace quorvan;

struct Bench {
    Bench() : machine("."), state(std::make_unique<State>(machine)) { machine.setVideoMode(kGraphicsMode); }
    HeadlessMachine machine;
    std::unique_ptr<State> state;
};

void BM_ClearScreen(benchmark::State& st) {
    Bench b;
    for (auto _ : st) {
        clearScreen(*b.state);
        benchmark::DoNotOptimize(b.machine.video.pixels.data());
    }
}
BENCHMARK(BM_ClearScreen);

void BM_ThousandRandomLines(benchmark::State& st) {
    Bench b;
    std::mt19937 random(1);
    std::uniform_int_distribution<int> x(0, 639), y(0, 749), colour(0, 14);
    struct Line { uint16_t x1, y1, x2, y2; uint8_t colour; };
    std::vector<Line> lines(1000);
    for (auto& l : lines)
        l = {uint16_t(x(random)), uint16_t(y(random)), uint16_t(x(random)), uint16_t(y(random)), uint8_t(colour(random))};
    State& s = *b.state;
    for (auto _ : st) {
        for (const auto& l : lines) {
            s.shared.penX = l.x1;
            s.shared.penY = l.y1;
            s.graphics.lineEndX = l.x2;
            s.graphics.lineEndY = l.y2;
            s.shared.drawColour = l.colour;
            s.graphics.lineStyle = 0;
            drawLine(s);
        }
        benchmark::DoNotOptimize(b.machine.video.pixels.data());
    }
    st.SetItemsProcessed(st.iterations() * 1000);
}
BENCHMARK(BM_ThousandRandomLines);

void BM_HundredEllipsesRadius200(benchmark::State& st) {
    Bench b;
    State& s = *b.state;
    s.shared.regionLeft = 0;
    s.shared.regionTop = 0;
    s.shared.regionRight = 639;
    s.shared.regionBottom = 749;
    for (auto _ : st) {
        for (int i = 0; i < 100; ++i) {
            s.graphics.ellipseCentreX = static_cast<uint16_t>(220 + i * 2);
            s.graphics.ellipseCentreY = static_cast<uint16_t>(300 + i);
            s.graphics.ellipseRadiusX = 200;
            s.graphics.ellipseRadiusY = 200;
            s.shared.drawColour = static_cast<uint8_t>(i % 15);
            drawEllipse(s);
        }
        benchmark::DoNotOptimize(b.machine.video.pixels.data());
    }
    st.SetItemsProcessed(st.iterations() * 100);
}
BENCHMARK(BM_HundredEllipsesRadius200);

void BM_ConvertShownWindow(benchmark::State& st) {
    Bench b;
    std::vector<uint32_t> frame(kScreenWidth * kShownRows);
    for (size_t i = 0; i < b.machine.video.pixels.size(); ++i) b.machine.video.pixels[i] = i % 16;
    for (auto _ : st) {
        convertShownWindow(b.machine.video, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_ConvertShownWindow);

// An airport plate filled to its last byte with random solid lines.
void fillPlateWithLines(State& s) {
    std::mt19937 random(2);
    std::uniform_int_distribution<int> x(1, 638), y(20, 749), colour(0, 14);
    s.plate.setPlateKind(1);
    while (plateHasRoom(s, kLineRecordSize)) {
        s.shared.drawColour = static_cast<uint8_t>(colour(random));
        appendLine(s, uint16_t(x(random)), uint16_t(y(random)), uint16_t(x(random)), uint16_t(y(random)));
    }
}

void BM_ReplayFullPlateOfLines(benchmark::State& st) {
    Bench b;
    State& s = *b.state;
    fillPlateWithLines(s);
    for (auto _ : st) {
        clearScreen(s);
        replayPlate(s);
        benchmark::DoNotOptimize(b.machine.video.pixels.data());
    }
    st.counters["streamBytes"] = s.plate.appendIndex;
}
BENCHMARK(BM_ReplayFullPlateOfLines)->Unit(benchmark::kMillisecond);

// Fifty bands of an airport plate, each 638 pixels wide and 13 or 14 rows high, filled one by
// one: every pixel of the panel is filled once per replay.
void BM_ReplayFiftyLargeFills(benchmark::State& st) {
    Bench b;
    State& s = *b.state;
    s.plate.setPlateKind(1);
    s.shared.regionTop = 20;
    s.shared.regionBottom = 749;
    for (int band = 1; band < 50; ++band) {
        const uint16_t y = static_cast<uint16_t>(20 + band * 730 / 50);
        appendLine(s, 1, y, 638, y);
    }
    for (int band = 0; band < 50; ++band) {
        s.shared.drawColour = static_cast<uint8_t>(1 + band % 14);
        appendFill(s, 320, static_cast<uint16_t>(20 + band * 730 / 50 + 5));
    }
    for (auto _ : st) {
        clearScreen(s);
        replayPlate(s);
        benchmark::DoNotOptimize(b.machine.video.pixels.data());
    }
}
BENCHMARK(BM_ReplayFiftyLargeFills)->Unit(benchmark::kMillisecond);

// F6 on a full plate: the last line goes and the other records are drawn again.
void BM_UndoLastOnFullPlate(benchmark::State& st) {
    Bench b;
    State& s = *b.state;
    fillPlateWithLines(s);
    for (auto _ : st) {
        undoLast(s);
        appendLine(s, 10, 30, 600, 700); // the plate is full again for the next round
    }
}
BENCHMARK(BM_UndoLastOnFullPlate)->Unit(benchmark::kMillisecond);

// The slowest plates of 12,006 bytes a damaged (or odd) file can make, each of one kind of
// record repeated to the end: a replay must still be over in well under a second.
enum class DamagedKind { FarLines, HugeEllipses, WholePictureFills, Mixed };

void appendRecord(State& s, std::initializer_list<uint8_t> bytes) {
    auto& p = s.plate;
    std::copy(bytes.begin(), bytes.end(), p.stream() + p.appendIndex);
    p.appendIndex = static_cast<uint16_t>(p.appendIndex + bytes.size());
}

// Lines whose 16-bit differences are -32768 each way: 65,537 positions, one in the picture.
void appendFarLine(State& s) { appendRecord(s, {0, 0, 0, 0, 0, 0x00, 0x80, 0x00, 0x80, 1, 0}); }
// Semi-axes 46,349 by 46,338, whose working values overflow: 75,686 steps of the walk, the most
// of any pair, clipped to the whole picture.
void appendHugeEllipse(State& s) {
    appendRecord(s, {1, 0x40, 0x01, 0x90, 0x01, 0x0D, 0xB5, 0x02, 0xB5, 0x7F, 0x02, 0x32, 0x03, 0, 0, 0, 0, 3});
}
// A fill in colour 0 changes nothing, so every one fills the whole empty picture again.
void appendEmptyFill(State& s) { appendRecord(s, {3, 0x40, 0x01, 0x90, 0x01, 0}); }

void buildDamagedPlate(State& s, DamagedKind kind) {
    s.plate.setPlateKind(1);
    s.plate.appendIndex = 0;
    // Fills reach the whole picture once an ellipse record (a point far outside) has set the
    // region bounds to rows 0 to 818.
    if (kind == DamagedKind::WholePictureFills || kind == DamagedKind::Mixed)
        appendRecord(s, {1, 0x60, 0xEA, 0x60, 0xEA, 0, 0, 0, 0, 0x7F, 0x02, 0x32, 0x03, 0, 0, 0, 0, 3});
    for (int i = 0;; ++i) {
        const uint16_t room = static_cast<uint16_t>(kMaxStreamLength - s.plate.appendIndex);
        const DamagedKind next = kind != DamagedKind::Mixed ? kind : static_cast<DamagedKind>(i % 3);
        const uint16_t size = next == DamagedKind::FarLines ? kLineRecordSize
                              : next == DamagedKind::HugeEllipses ? kEllipseRecordSize
                                                                  : kFillRecordSize;
        if (size > room) break;
        if (next == DamagedKind::FarLines) appendFarLine(s);
        else if (next == DamagedKind::HugeEllipses) appendHugeEllipse(s);
        else appendEmptyFill(s);
    }
    s.plate.stream()[s.plate.appendIndex] = kEndByte;
    s.plate.streamBytes = static_cast<uint16_t>(s.plate.appendIndex + 1);
}

void BM_ReplaySlowestDamagedPlate(benchmark::State& st) {
    Bench b;
    State& s = *b.state;
    s.shared.displayOnly = 1;
    buildDamagedPlate(s, static_cast<DamagedKind>(st.range(0)));
    for (auto _ : st) {
        clearScreen(s);
        replayPlate(s);
        benchmark::DoNotOptimize(b.machine.video.pixels.data());
    }
    st.counters["stream_bytes"] = s.plate.appendIndex;
}
BENCHMARK(BM_ReplaySlowestDamagedPlate)
    ->ArgName("far_lines|huge_ellipses|whole_picture_fills|mixed")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
