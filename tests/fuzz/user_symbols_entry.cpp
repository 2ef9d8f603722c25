// A user.shp, and every symbol slot placed from a plate and shown in the preview, in one
// program: a target for each program.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "editor/drawing_tools.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "graphics/symbols.h"
#include "platform/video_memory.h"
#include "platform/headless/headless_machine.h"
#include "support/memory_files.h"

namespace quorvan::fuzz {

namespace {

using Bitmap = std::array<uint8_t, kSymbolBytes>;
using Table = std::array<Bitmap, kSymbolSlots>;
using Picture = decltype(VideoMemory::pixels);

// The symbol table a user.shp of these bytes gives, from the file format: the first 454 bytes
// are read, missing ones are 0; with the magic, min(count, 25) pictures follow the built-in 24.
Table expectedTable(const Table& builtIn, const uint8_t* data, size_t size, uint16_t& count) {
    std::array<uint8_t, kUserSymbolFileSize> read{};
    if (size > 0) std::memcpy(read.data(), data, std::min<size_t>(size, read.size()));
    Table t{};
    for (int i = 0; i < kBuiltInSymbols; ++i) t[i] = builtIn[i];
    count = kBuiltInSymbols;
    if (!hasMagic(read.data(), read.size())) return t;
    const int n = std::min<int>(read[3], kMaxUserSymbols);
    for (int i = 0; i < n; ++i) std::memcpy(t[kBuiltInSymbols + i].data(), read.data() + 4 + i * kSymbolBytes, kSymbolBytes);
    count = static_cast<uint16_t>(kBuiltInSymbols + n);
    return t;
}

bool inked(const Bitmap& bitmap, int row, int column) { return bitmap[2 * row + column / 8] & (0x80 >> (column % 8)); }

// Indices the plate places: every slot, then three that lie past the table.
constexpr uint16_t kPastTheTable[] = {49, 255, 65535};
constexpr int kPlaced = kSymbolSlots + 3;

uint16_t placedIndex(int i) { return i < kSymbolSlots ? static_cast<uint16_t>(i) : kPastTheTable[i - kSymbolSlots]; }
// Reference points 20 columns and 12 rows apart: the cells never touch.
constexpr uint16_t cellX(int i) { return static_cast<uint16_t>(8 + (i % 30) * 20); }
constexpr uint16_t cellY(int i) { return static_cast<uint16_t>(40 + (i / 30) * 12); }
// Colours 1 to 14, and a damaged 0x1C that draws 12.
constexpr uint8_t cellColour(int i) { return i == 7 ? 0x1C : static_cast<uint8_t>(1 + i % 14); }
// A cell's top left: its reference point is column 8 of row 4.
constexpr int cellLeft(int i) { return cellX(i) - 8; }
constexpr int cellTop(int i) { return cellY(i) - 4; }

// A plate of kind 3, which has no frame, holding one SymbolRecord a cell.
void buildPlate(State& s) {
    auto& p = s.plate;
    p.setPlateKind(3);
    uint8_t* st = p.stream();
    size_t at = 0;
    for (int i = 0; i < kPlaced; ++i) {
        const uint16_t x = cellX(i), y = cellY(i), index = placedIndex(i);
        const uint8_t rec[8] = {2, uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8), uint8_t(index), uint8_t(index >> 8),
                                cellColour(i)};
        std::memcpy(st + at, rec, sizeof rec);
        at += sizeof rec;
    }
    st[at] = kEndByte;
    p.appendIndex = static_cast<uint16_t>(at);
    p.streamBytes = static_cast<uint16_t>(at + 1);
}

// What the plate must show: each placed slot's bitmap in its cell's colour, 0 everywhere else
// (an index past the table draws nothing).
void drawExpectedCells(Picture& picture, const Table& expected) {
    picture.fill(0);
    for (int i = 0; i < kPlaced; ++i) {
        const uint16_t index = placedIndex(i);
        if (index >= kSymbolSlots) continue;
        for (int r = 0; r < kSymbolRows; ++r)
            for (int c = 0; c < kSymbolColumns; ++c)
                if (inked(expected[index], r, c))
                    picture[static_cast<size_t>(cellTop(i) + r) * kScreenWidth + cellLeft(i) + c] = cellColour(i) & 0x0F;
    }
}

// Where `shown` first differs from `wanted`, and in which cell; empty where they are the same.
std::string firstDifference(const Picture& shown, const Picture& wanted) {
    if (shown == wanted) return {};
    const auto at = std::mismatch(shown.begin(), shown.end(), wanted.begin()).first;
    const int offset = static_cast<int>(at - shown.begin());
    const int x = offset % kScreenWidth, y = offset / kScreenWidth;
    std::string where = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    for (int i = 0; i < kPlaced; ++i)
        if (x >= cellLeft(i) && x < cellLeft(i) + kSymbolColumns && y >= cellTop(i) && y < cellTop(i) + kSymbolRows)
            return where + " in the cell of symbol " + std::to_string(placedIndex(i));
    return where + ", outside the symbol cells";
}

// Whether the preview (rows 3 to 11, columns 128 to 143) shows `bitmap` white on black.
bool previewShows(const VideoMemory& video, const Bitmap& bitmap) {
    for (int r = 0; r < kSymbolRows; ++r)
        for (int c = 0; c < kSymbolColumns; ++c)
            if (loadPixel(video, 128 + c, 3 + r) != (inked(bitmap, r, c) ? 15 : 0)) return false;
    return true;
}

// One program over a folder kept in memory: its machine is kept from input to input, its
// state is made anew for each.
struct OneProgram {
    explicit OneProgram(Program p) : program(p) {}
    Program program;
    std::shared_ptr<MemoryFolder> folder = std::make_shared<MemoryFolder>();
    HeadlessMachine machine{std::make_unique<MemoryFiles>(folder)};
    std::unique_ptr<Picture> wanted = std::make_unique<Picture>();

    std::string run(const uint8_t* data, size_t size) {
        std::string failures;
        const std::string who = program == Program::Editor ? "editor" : "viewer";
        folder->putFile("user.shp", Bytes(data, data + size));
        machine.setVideoMode(kGraphicsMode);
        const auto state = std::make_unique<State>(machine, program);
        State& s = *state;

        uint16_t count = 0;
        const Table expected = expectedTable(s.symbols.symbolTable, data, size, count);
        loadUserSymbols(s);
        if (s.symbols.symbolCount != count)
            fail(failures, who + ": symbolCount " + std::to_string(s.symbols.symbolCount) + ", the file gives " +
                               std::to_string(count));
        if (s.symbols.symbolTable != expected) fail(failures, who + ": symbol table differs from the file");

        // Replay of a plate that places every slot: each bitmap in its cell, nothing else.
        buildPlate(s);
        s.shared.displayOnly = 1;
        replayPlate(s);
        drawExpectedCells(*wanted, expected);
        const std::string replayed = firstDifference(machine.video.pixels, *wanted);
        if (!replayed.empty()) fail(failures, who + ": the replay differs at " + replayed);

        // The preview of every selection F4 reaches, and F3 with each: the record, then the
        // picture, over the cell the replay drew it in.
        emptyPlate(s);
        s.shared.displayOnly = 0;
        s.symbols.currentSymbol = 0;
        drawSymbolPreview(s);
        for (uint16_t i = 0; i < s.symbols.symbolCount; ++i) {
            if (s.symbols.currentSymbol != i) {
                fail(failures, who + ": F4 does not step to " + std::to_string(i));
                break;
            }
            if (!previewShows(machine.video, expected[i])) fail(failures, who + ": preview of " + std::to_string(i));
            s.shared.cursorX = cellX(i);
            s.shared.cursorY = cellY(i);
            s.shared.drawColour = cellColour(i) & 0x0F;
            s.shared.regionLeft = 0;
            s.shared.regionTop = 0;
            s.shared.regionRight = 639;
            s.shared.regionBottom = 749;
            const uint16_t before = s.plate.appendIndex;
            placeSymbolAtCursor(s);
            const uint8_t* rec = s.plate.stream() + before;
            if (s.plate.appendIndex == before)
                fail(failures, who + ": F3 refused a symbol that fits");
            else if (s.plate.appendIndex != before + 8 || rec[0] != 2 || wordAt(rec + 1) != cellX(i) ||
                     wordAt(rec + 3) != cellY(i) || wordAt(rec + 5) != i || rec[7] != (cellColour(i) & 0x0F) ||
                     rec[8] != kEndByte)
                fail(failures, who + ": F3 record of symbol " + std::to_string(i));
            selectNextSymbol(s);
        }
        if (s.symbols.currentSymbol != 0) fail(failures, who + ": F4 does not come back to 0");
        if (!previewShows(machine.video, expected[0])) fail(failures, who + ": preview of 0 after the last symbol");
        // Indices past the table show a blank preview.
        for (uint16_t index : kPastTheTable) {
            s.symbols.currentSymbol = index;
            drawSymbolPreview(s);
            if (!previewShows(machine.video, Bitmap{})) fail(failures, who + ": preview of a damaged index");
        }
        // F3 drew each symbol over the replay's picture of it, in the same colour, and with the
        // preview blank nothing else is drawn (when the replay's picture was right to begin with).
        if (replayed.empty()) {
            const std::string placed = firstDifference(machine.video.pixels, *wanted);
            if (!placed.empty()) fail(failures, who + ": after F3 over every cell the picture differs at " + placed);
        }
        return failures;
    }
};

} // namespace

std::string runUserSymbolsEditor(const uint8_t* data, size_t size) {
    static OneProgram editor(Program::Editor);
    return editor.run(data, size);
}

std::string runUserSymbolsViewer(const uint8_t* data, size_t size) {
    static OneProgram viewer(Program::Viewer);
    return viewer.run(data, size);
}

} // namespace quorvan::fuzz
