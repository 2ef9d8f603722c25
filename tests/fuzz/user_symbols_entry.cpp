// A user.shp, and every symbol slot placed from a plate and shown in the preview, in one
// program: a target for each, since both together take twice as long an input.
#include <array>
#include <cstring>
#include <memory>
#include <optional>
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

using Table = std::array<std::array<uint8_t, kSymbolBytes>, kSymbolSlots>;

// The symbol table a user.shp of these bytes gives, from the file format: the first 454 bytes
// are read, missing ones are 0; with the magic, min(count, 25) pictures follow the built-in 24.
Table expectedTable(const Table& builtIn, const uint8_t* data, size_t size, uint16_t& count) {
    std::array<uint8_t, kUserSymbolFileSize> read{};
    if (size > 0) std::memcpy(read.data(), data, std::min<size_t>(size, read.size()));
    Table t{};
    for (int i = 0; i < kBuiltInSymbols; ++i) t[i] = builtIn[i];
    count = kBuiltInSymbols;
    if (read[0] != 'K' || read[1] != 'D' || read[2] != 'R') return t;
    const int n = std::min<int>(read[3], kMaxUserSymbols);
    for (int i = 0; i < n; ++i) std::memcpy(t[kBuiltInSymbols + i].data(), read.data() + 4 + i * kSymbolBytes, kSymbolBytes);
    count = static_cast<uint16_t>(kBuiltInSymbols + n);
    return t;
}

bool inked(const std::array<uint8_t, kSymbolBytes>& bitmap, int row, int column) {
    return bitmap[2 * row + column / 8] & (0x80 >> (column % 8));
}

// Indices the plate places: every slot, then three that lie past the table.
constexpr uint16_t kPastTheTable[] = {49, 255, 65535};
constexpr int kPlaced = kSymbolSlots + 3;

uint16_t placedIndex(int i) { return i < kSymbolSlots ? static_cast<uint16_t>(i) : kPastTheTable[i - kSymbolSlots]; }
// Reference points 20 columns and 12 rows apart: the cells never touch.
constexpr uint16_t cellX(int i) { return static_cast<uint16_t>(8 + (i % 30) * 20); }
constexpr uint16_t cellY(int i) { return static_cast<uint16_t>(40 + (i / 30) * 12); }
// Colours 1 to 14, and a damaged 0x1C that draws 12.
constexpr uint8_t cellColour(int i) { return i == 7 ? 0x1C : static_cast<uint8_t>(1 + i % 14); }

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

// A symbol's 9 rows of 16 pixels as byte masks: 0xFF where the bitmap is inked.
using CellMasks = std::array<std::array<uint8_t, 16>, 9>;
CellMasks masksOf(const std::array<uint8_t, kSymbolBytes>& bitmap) {
    // Eight masks a bitmap byte, from a table made once.
    static const auto byteMasks = [] {
        std::array<std::array<uint8_t, 8>, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int c = 0; c < 8; ++c) t[b][c] = b & (0x80 >> c) ? 0xFF : 0;
        return t;
    }();
    CellMasks m;
    for (int r = 0; r < 9; ++r) {
        std::memcpy(m[r].data(), byteMasks[bitmap[2 * r]].data(), 8);
        std::memcpy(m[r].data() + 8, byteMasks[bitmap[2 * r + 1]].data(), 8);
    }
    return m;
}

// Whether the 16 x 9 pixels from (left, top) show the masks in `colour` on 0, row by row.
bool cellShows(const VideoMemory& video, int left, int top, const CellMasks& masks, uint8_t colour) {
    // Eight pixels at a time: the masks in the colour of every byte.
    const uint64_t inks = uint64_t{colour} * 0x0101010101010101u;
    for (int r = 0; r < 9; ++r) {
        const uint8_t* row = video.pixels.data() + static_cast<size_t>(top + r) * kScreenWidth + left;
        for (int half = 0; half < 16; half += 8) {
            uint64_t shown, mask;
            std::memcpy(&shown, row + half, 8);
            std::memcpy(&mask, masks[r].data() + half, 8);
            if (shown != (mask & inks)) return false;
        }
    }
    return true;
}

using TableMasks = std::array<CellMasks, kSymbolSlots>;
const CellMasks kBlank{};

// The rows the cells lie in, 0 between them. Each program keeps the picture the replay must
// leave there, redrawn only in the cells whose bitmap changed, so that both the cells and what
// lies between them are compared in one call.
constexpr int kBandTop = 36, kBandRows = 57 - kBandTop;
static_assert(cellY(0) - 4 == kBandTop && cellY(kPlaced - 1) - 4 + 9 == kBandTop + kBandRows);
constexpr size_t kBandBytes = static_cast<size_t>(kBandRows) * kScreenWidth;

struct Band {
    std::array<uint8_t, kBandBytes> pixels{};
    std::array<std::optional<std::array<uint8_t, kSymbolBytes>>, kSymbolSlots> madeOf;

    void update(const Table& expected, const TableMasks& masks) {
        for (int i = 0; i < kSymbolSlots; ++i) {
            if (madeOf[i] == expected[i]) continue;
            madeOf[i] = expected[i];
            const uint64_t inks = uint64_t{static_cast<uint8_t>(cellColour(i) & 0x0F)} * 0x0101010101010101u;
            uint8_t* row = pixels.data() + static_cast<size_t>(cellY(i) - 4 - kBandTop) * kScreenWidth + cellX(i) - 8;
            for (int r = 0; r < 9; ++r, row += kScreenWidth)
                for (int half = 0; half < 16; half += 8) {
                    uint64_t mask;
                    std::memcpy(&mask, masks[i][r].data() + half, 8);
                    mask &= inks;
                    std::memcpy(row + half, &mask, 8);
                }
        }
    }
    bool shown(const VideoMemory& video) const {
        return std::memcmp(video.pixels.data() + static_cast<size_t>(kBandTop) * kScreenWidth, pixels.data(), kBandBytes) == 0;
    }
};

void checkCells(const State& s, const Table& expected, const TableMasks& masks, const char* who,
                std::string& failures) {
    const auto& video = s.machine.video;
    const CellMasks& blank = kBlank;
    for (int i = 0; i < kPlaced; ++i) {
        const uint16_t index = placedIndex(i);
        const uint8_t colour = cellColour(i) & 0x0F;
        if (cellShows(video, cellX(i) - 8, cellY(i) - 4, index < kSymbolSlots ? masks[index] : blank, colour)) continue;
        // Where it differs, pixel by pixel.
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 16; ++c) {
                const bool ink = index < kSymbolSlots && inked(expected[index], r, c);
                const uint8_t want = ink ? colour : 0;
                if (loadPixel(video, cellX(i) - 8 + c, cellY(i) - 4 + r) != want) {
                    fail(failures, std::string(who) + ": symbol " + std::to_string(index) + " wrong at row " +
                                       std::to_string(r) + " column " + std::to_string(c));
                    return;
                }
            }
    }
}

// The preview's 9 rows of 16 pixels from (128, 3).
constexpr int kPreviewLeft = 128, kPreviewTop = 3;

void blank(VideoMemory& video, int left, int top) {
    const uint64_t zero = 0;
    for (int r = 0; r < 9; ++r) {
        uint8_t* row = video.pixels.data() + static_cast<size_t>(top + r) * kScreenWidth + left;
        std::memcpy(row, &zero, 8);
        std::memcpy(row + 8, &zero, 8);
    }
}

// What a run may leave drawn: the rows of the cells and the preview.
void blankCellsAndPreview(VideoMemory& video) {
    std::memset(video.pixels.data() + static_cast<size_t>(kBandTop) * kScreenWidth, 0, kBandBytes);
    blank(video, kPreviewLeft, kPreviewTop);
}

// Every pixel 0: the first eight are and every pixel equals the one eight before it, one
// stream through the picture instead of two beside an all-0 copy.
bool pictureBlank(const VideoMemory& video) {
    const uint8_t* p = video.pixels.data();
    uint64_t first;
    std::memcpy(&first, p, 8);
    return first == 0 && std::memcmp(p, p + 8, video.pixels.size() - 8) == 0;
}

// The preview of a selection: white where inked, black elsewhere.
bool previewShows(const State& s, const CellMasks& masks) {
    return cellShows(s.machine.video, kPreviewLeft, kPreviewTop, masks, 15);
}

void runProgram(HeadlessMachine& machine, State* s, const State& fresh, const uint8_t* data,
                size_t size, std::string& failures) {
    const char* who = fresh.program == Program::Editor ? "editor" : "viewer";
    auto& video = machine.video;
    resetForMode(video, kGraphicsMode);
    copyCells(*s, fresh); // the state as the program starts it
    const Table builtIn = s->symbols.symbolTable;
    uint16_t count = 0;
    const Table expected = expectedTable(builtIn, data, size, count);
    loadUserSymbols(*s);
    if (s->symbols.symbolCount != count) fail(failures, std::string(who) + ": symbolCount " +
                                                         std::to_string(s->symbols.symbolCount) + ", the file gives " +
                                                         std::to_string(count));
    if (s->symbols.symbolTable != expected) fail(failures, std::string(who) + ": symbol table differs from the file");

    // Replay of a plate that places every slot.
    buildPlate(*s);
    s->shared.displayOnly = 1;
    replayPlate(*s);
    // The masks of each slot, made again only where its bitmap is not the one they were made of.
    static auto masks = std::make_unique<TableMasks>();
    static auto madeOf = std::make_unique<std::array<std::optional<std::array<uint8_t, kSymbolBytes>>, kSymbolSlots>>();
    for (int i = 0; i < kSymbolSlots; ++i)
        if ((*madeOf)[i] != expected[i]) {
            (*masks)[i] = masksOf(expected[i]);
            (*madeOf)[i] = expected[i];
        }
    // The cells and what lies between them in one comparison; where they differ, cell by cell.
    static auto bands = std::make_unique<std::array<Band, 2>>();
    Band& band = (*bands)[fresh.program == Program::Editor ? 0 : 1];
    band.update(expected, *masks);
    const bool replayShown = band.shown(video);
    if (!replayShown) {
        const size_t before = failures.size();
        checkCells(*s, expected, *masks, who, failures);
        if (failures.size() == before) fail(failures, std::string(who) + ": replay drew between the symbol cells");
    }
    // The replay leaves the preview alone; the rest of the picture is looked at once the keys
    // below, which draw only in the cells and the preview, are done.
    if (!cellShows(video, kPreviewLeft, kPreviewTop, kBlank, 0)) fail(failures, std::string(who) + ": replay drew in the preview");

    // The preview of every selection F4 reaches, and F3 with each: the record, then the
    // picture, over the cell the replay drew it in.
    emptyPlate(*s);
    s->shared.displayOnly = 0;
    s->symbols.currentSymbol = 0;
    drawSymbolPreview(*s);
    for (uint16_t i = 0; i < s->symbols.symbolCount; ++i) {
        if (s->symbols.currentSymbol != i) {
            fail(failures, std::string(who) + ": F4 does not step to " + std::to_string(i));
            break;
        }
        if (!previewShows(*s, (*masks)[i])) fail(failures, std::string(who) + ": preview of " + std::to_string(i));
        const int cell = i;
        s->shared.cursorX = cellX(cell);
        s->shared.cursorY = cellY(cell);
        s->shared.drawColour = cellColour(cell) & 0x0F;
        s->shared.regionLeft = 0;
        s->shared.regionTop = 0;
        s->shared.regionRight = 639;
        s->shared.regionBottom = 749;
        const uint16_t before = s->plate.appendIndex;
        placeSymbolAtCursor(*s);
        if (s->plate.appendIndex == before) fail(failures, std::string(who) + ": F3 refused a symbol that fits");
        const uint8_t* rec = s->plate.stream() + before;
        if (s->plate.appendIndex != before + 8 || rec[0] != 2 || wordAt(rec + 1) != cellX(cell) ||
            wordAt(rec + 3) != cellY(cell) || wordAt(rec + 5) != i || rec[7] != (cellColour(cell) & 0x0F) ||
            rec[8] != kEndByte)
            fail(failures, std::string(who) + ": F3 record of symbol " + std::to_string(i));
        selectNextSymbol(*s);
    }
    if (s->symbols.currentSymbol != 0) fail(failures, std::string(who) + ": F4 does not come back to 0");
    if (!previewShows(*s, (*masks)[0])) fail(failures, std::string(who) + ": preview of 0 after the last symbol");
    // Indices past the table.
    for (uint16_t index : kPastTheTable) {
        s->symbols.currentSymbol = index;
        drawSymbolPreview(*s);
        if (!previewShows(*s, kBlank)) fail(failures, std::string(who) + ": preview of a damaged index");
    }
    // F3 drew each symbol over the replay's picture of it, in the same colour, and nothing
    // else in those rows (when the replay's picture was right to begin with).
    if (replayShown && !band.shown(video)) fail(failures, std::string(who) + ": F3 drew other than the symbols over their cells");
    // Nothing but the cells and the preview: with their rows blanked the picture is 0 again,
    // as the next run starts it.
    blankCellsAndPreview(video);
}

// One machine over a folder kept in memory, and the program's state, reset in place.
struct OneProgram {
    explicit OneProgram(Program program) : fresh(std::make_unique<State>(machine, program)) {
        machine.setVideoMode(kGraphicsMode); // every pixel 0, as each run leaves them
    }
    std::shared_ptr<MemoryFolder> folder = std::make_shared<MemoryFolder>();
    HeadlessMachine machine{std::make_unique<MemoryFiles>(folder)};
    std::unique_ptr<State> fresh;
    std::unique_ptr<State> state = std::make_unique<State>(machine);

    std::string run(const uint8_t* data, size_t size) {
        folder->putFile("user.shp", Bytes(data, data + size));
        std::string failures;
        runProgram(machine, state.get(), *fresh, data, size, failures);
        // The whole picture once a run: it starts blank, and the run blanks what its checks
        // looked at.
        if (!pictureBlank(machine.video)) {
            fail(failures, std::string(fresh->program == Program::Editor ? "editor" : "viewer") +
                               ": pixels outside the symbol cells and the preview");
            machine.video.pixels.fill(0);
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
