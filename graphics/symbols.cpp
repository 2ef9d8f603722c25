#include "graphics/symbols.h"

#include <cstring>

#include "document/plate_buffer.h"
#include "graphics/pixel_rows.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {

// Nine rows of sixteen columns each, as one word a row: bit 15 is column 0.
using SymbolRows = std::array<uint16_t, kSymbolRows>;

// The editor's built-in symbols.
constexpr SymbolRows kEditorSymbols[kBuiltInSymbols] = {
    {0x0180, 0x0180, 0x01C0, 0x0220, 0x0210, 0x021C, 0x021C, 0x07E0, 0x0600},  // 0: symbol 0
    {0x0000, 0x0100, 0x0280, 0x0440, 0x0820, 0x1010, 0x2AA8, 0x0000, 0x0000},  // 1: open triangle with a dotted base
    {0x0000, 0x7FFE, 0x381C, 0x1E78, 0x0E70, 0x0660, 0x03C0, 0x0180, 0x0000},  // 2: inverted triangle, thick outline
    {0x0000, 0x0180, 0x03C0, 0x0660, 0x0DB0, 0x1818, 0x37EC, 0x77EE, 0xFFFF},  // 3: triangle with an inner bar on a solid base
    {0x0000, 0x0920, 0x0540, 0x0380, 0x1FF0, 0x0380, 0x0540, 0x0920, 0x0000},  // 4: eight-armed star
    {0x0000, 0x0180, 0x0240, 0x0420, 0x0990, 0x1188, 0x2004, 0x4002, 0x0000},  // 5: open caret with a centre dot
    {0x0110, 0x02A8, 0x0444, 0x08A2, 0x1111, 0x2208, 0x4404, 0x8802, 0x0000},  // 6: two nested carets
    {0x0000, 0x0000, 0x0180, 0x03C0, 0x07E0, 0x07E0, 0x03C0, 0x0180, 0x0000},  // 7: solid diamond
    {0x0F00, 0x0E00, 0x0E00, 0x0900, 0x0080, 0x0040, 0x0000, 0x0000, 0x0000},  // 8: arrow pointing up-left
    {0x0000, 0x0000, 0x0300, 0x0700, 0x0FF0, 0x0700, 0x0300, 0x0000, 0x0000},  // 9: arrow pointing left
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0080, 0x0900, 0x0E00, 0x0E00, 0x0F00},  // 10: arrow pointing down-left
    {0x0000, 0x0000, 0x0000, 0x0100, 0x0100, 0x0100, 0x07C0, 0x0380, 0x0100},  // 11: arrow pointing down
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0100, 0x0090, 0x0070, 0x0070, 0x00F0},  // 12: arrow pointing down-right
    {0x0000, 0x0000, 0x0040, 0x0060, 0x03F0, 0x0060, 0x0040, 0x0000, 0x0000},  // 13: arrow pointing right
    {0x00F0, 0x0070, 0x0070, 0x0090, 0x0100, 0x0000, 0x0000, 0x0000, 0x0000},  // 14: arrow pointing up-right
    {0x0080, 0x01C0, 0x03E0, 0x0080, 0x0080, 0x0080, 0x0000, 0x0000, 0x0000},  // 15: arrow pointing up
    {0x07E0, 0x03C0, 0x2184, 0x318C, 0x3FFC, 0x318C, 0x2184, 0x03C0, 0x07E0},  // 16: cross with capped arms
    {0x0000, 0x0000, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x0000},  // 17: solid square
    {0x0000, 0x0000, 0x07E0, 0x0420, 0x0420, 0x0420, 0x0420, 0x07E0, 0x0000},  // 18: open square
    {0x0000, 0x0000, 0x0180, 0x0240, 0x0420, 0x0420, 0x0240, 0x0180, 0x0000},  // 19: small circle
    {0x0000, 0x0100, 0x0380, 0x07C0, 0x0FE0, 0x1FF0, 0x3FF8, 0x0000, 0x0000},  // 20: solid triangle
    {0x0000, 0x0180, 0x0180, 0x0240, 0x0C30, 0x0C30, 0x0240, 0x0180, 0x0180},  // 21: small ring on a vertical stem
    {0x07E0, 0x0810, 0x1008, 0x2004, 0x2004, 0x2004, 0x1008, 0x0810, 0x07E0},  // 22: large circle
    {0x1FF8, 0x13C8, 0x1428, 0x1818, 0x1818, 0x1818, 0x1428, 0x13C8, 0x1FF8},  // 23: square with an inscribed circle
};

// The viewer draws two of them with pictures of its own.
constexpr SymbolRows kViewerSymbol3 =  // the same triangle, row 7 differs
    {0x0000, 0x0180, 0x03C0, 0x0660, 0x0DB0, 0x1818, 0x37EC, 0x6FF6, 0xFFFF};
constexpr SymbolRows kViewerSymbol4 =  // a larger eight-armed star
    {0x1110, 0x0920, 0x0540, 0x0380, 0x3FF8, 0x0380, 0x0540, 0x0920, 0x1110};

void putSymbol(SymbolCells& symbols, int slot, const SymbolRows& rows) {
    for (int r = 0; r < kSymbolRows; ++r) {
        symbols.symbolTable[slot][2 * r] = static_cast<uint8_t>(rows[r] >> 8);
        symbols.symbolTable[slot][2 * r + 1] = static_cast<uint8_t>(rows[r]);
    }
}

constexpr uint16_t kPreviewRow = 3;
constexpr uint16_t kPreviewByteColumn = 16; // pixel column 128
constexpr uint8_t kPreviewInk = 15;

} // namespace

void loadBuiltInSymbols(SymbolCells& symbols, Program program) {
    for (int i = 0; i < kBuiltInSymbols; ++i) putSymbol(symbols, i, kEditorSymbols[i]);
    if (program == Program::Viewer) {
        putSymbol(symbols, 3, kViewerSymbol3);
        putSymbol(symbols, 4, kViewerSymbol4);
    }
}

void loadUserSymbols(State& s) {
    auto& sym = s.symbols;
    auto& dos = s.machine.dos;
    if (!dos.openFile("user.shp", sym.userSymbolHandle)) return; // no file, no user symbols
    uint16_t bytesRead = 0;
    // Bytes the file does not supply keep the buffer's zeros.
    if (!dos.readFile(sym.userSymbolHandle, sym.userSymbolBuffer.data(),
                      static_cast<uint16_t>(sym.userSymbolBuffer.size()), bytesRead))
        s.shared.fileError = 6;
    if (!dos.closeFile(sym.userSymbolHandle)) s.shared.fileError = 7;
    const auto& b = sym.userSymbolBuffer;
    if (b[0] != 'K' || b[1] != 'D' || b[2] != 'R') return;
    int n = b[3];
    if (n > kMaxUserSymbols) n = kMaxUserSymbols;
    sym.symbolCount = static_cast<uint16_t>(sym.symbolCount + n);
    for (int i = 0; i < n; ++i)
        std::memcpy(sym.symbolTable[kBuiltInSymbols + i].data(), b.data() + 4 + i * kSymbolBytes, kSymbolBytes);
}

void selectNextSymbol(State& s) {
    auto& sym = s.symbols;
    const uint16_t next = static_cast<uint16_t>(sym.currentSymbol + 1);
    sym.currentSymbol = next < sym.symbolCount ? next : 0;
    drawSymbolPreview(s);
}

void drawSymbolPreview(State& s) {
    // Opaque: every bit sets its pixel to white or black. A damaged index shows a blank. The
    // preview lies inside the picture, so each bitmap byte becomes eight pixels in one store:
    // the selection steps through every symbol at each F4, and previews are redrawn often.
    static constexpr std::array<uint8_t, kSymbolBytes> kBlank{};
    const uint16_t index = s.symbols.currentSymbol;
    const auto& bitmap = index < kSymbolSlots ? s.symbols.symbolTable[index] : kBlank;
    constexpr uint64_t inks = inkInEveryByte(kPreviewInk);
    uint8_t* row = s.machine.video.pixels.data() + kPreviewRow * kScreenWidth + kPreviewByteColumn * 8;
    for (int r = 0; r < kSymbolRows; ++r, row += kScreenWidth) {
        const uint64_t left = kBitmapByteMasks[bitmap[2 * r]] & inks, right = kBitmapByteMasks[bitmap[2 * r + 1]] & inks;
        std::memcpy(row, &left, sizeof left);
        std::memcpy(row + 8, &right, sizeof right);
    }
}

void drawSymbolPreviewPlain(State& s) {
    static constexpr std::array<uint8_t, kSymbolBytes> kBlank{};
    const uint16_t index = s.symbols.currentSymbol;
    const auto& bitmap = index < kSymbolSlots ? s.symbols.symbolTable[index] : kBlank;
    for (int r = 0; r < kSymbolRows; ++r) {
        const uint16_t y = static_cast<uint16_t>(kPreviewRow + r);
        for (int c = 0; c < kSymbolColumns; ++c) {
            const bool ink = bitmap[2 * r + c / 8] & (0x80 >> (c % 8));
            writePixel(s, static_cast<uint16_t>(kPreviewByteColumn * 8 + c), y, ink ? kPreviewInk : 0);
        }
    }
}

bool symbolFitsRegion(const State& s) {
    const auto& c = s.shared;
    const uint32_t x = c.cursorX, y = c.cursorY;
    return static_cast<uint16_t>(c.regionLeft + 8) <= x && x <= static_cast<uint16_t>(c.regionRight - 8) &&
           static_cast<uint16_t>(c.regionTop + 4) <= y && y <= static_cast<uint16_t>(c.regionBottom - 5);
}

namespace {
const uint8_t* bitmapOf(const State& s) {
    const uint16_t index = s.symbols.currentSymbol;
    return index < kSymbolSlots ? s.symbols.symbolTable[index].data() : nullptr; // a damaged index: none
}
} // namespace

void stampSymbolPlain(State& s) {
    auto& c = s.shared;
    const uint16_t x0 = c.penX;
    const uint8_t* bitmap = bitmapOf(s);
    for (int r = 0; r < kSymbolRows; ++r) {
        for (int col = 0; col < kSymbolColumns; ++col) {
            // Transparent: clear bits leave the plate as it is.
            if (bitmap != nullptr && (bitmap[2 * r + col / 8] & (0x80 >> (col % 8))))
                writePixel(s, c.penX, c.penY, c.drawColour);
            ++c.penX;
        }
        ++c.penY;
        c.penX = x0;
    }
}

void stampSymbol(State& s) {
    auto& c = s.shared;
    const uint16_t x0 = c.penX, y0 = c.penY;
    // A symbol wholly in the picture is inked a row of sixteen pixels at a time: the same
    // pixels in the same colour, and the same pen afterwards, as stampSymbolPlain. At an edge
    // the plain routine clips it pixel by pixel.
    if (x0 + kSymbolColumns > kScreenWidth || y0 + kSymbolRows > kVideoRows) return stampSymbolPlain(s);
    if (const uint8_t* bitmap = bitmapOf(s)) {
        const uint64_t inks = inkInEveryByte(c.drawColour & 0x0F);
        uint8_t* p = s.machine.video.pixels.data() + static_cast<uint32_t>(y0) * kScreenWidth + x0;
        for (int r = 0; r < kSymbolRows; ++r, p += kScreenWidth) {
            if (bitmap[2 * r] != 0) inkBitmapByte(p, bitmap[2 * r], inks);
            if (bitmap[2 * r + 1] != 0) inkBitmapByte(p + 8, bitmap[2 * r + 1], inks);
        }
    }
    c.penY = static_cast<uint16_t>(y0 + kSymbolRows);
}

bool placeSymbol(State& s) {
    auto& c = s.shared;
    if (!c.replaying) {
        if (!symbolFitsRegion(s)) return false;
        if (!plateHasRoom(s, kSymbolRecordSize)) return false;
    }
    const uint16_t x0 = static_cast<uint16_t>(c.cursorX - 8);
    c.penX = x0;
    c.penY = static_cast<uint16_t>(c.cursorY - 4);
    if (!c.replaying) appendSymbol(s, x0, c.penY, s.symbols.currentSymbol);
    stampSymbol(s);
    return true;
}

State::State(Machine& m, Program p) : machine(m), program(p) { loadBuiltInSymbols(symbols, p); }

} // namespace quorvan
