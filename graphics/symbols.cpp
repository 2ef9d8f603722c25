#include "graphics/symbols.h"

#include <cstring>

#include "document/plate_buffer.h"
#include "graphics/pixel_rows.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {

constexpr uint16_t kPreviewRow = 3;
constexpr uint16_t kPreviewByteColumn = 16; // pixel column 128
constexpr uint8_t kPreviewInk = 15;

} // namespace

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

} // namespace quorvan
