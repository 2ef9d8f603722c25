/*
 * Keeps one symbol table for built-in and user symbols, and draws the selected entry as a preview
 * or onto the plate. loadUserSymbols extends the table and its count, selectNextSymbol steps
 * through that count, and both drawing routines read the entry at currentSymbol. A bitmap has two
 * bytes a row with bit 7 leftmost, and an index of kSymbolSlots or more never reaches the table.
 */
#include "graphics/symbols.h"

#include <cstring>

#include "graphics/screen.h"

namespace quorvan {

namespace {

constexpr uint16_t kPreviewRow = 3;
constexpr uint16_t kPreviewByteColumn = 16; // pixel column 128
constexpr uint8_t kPreviewInk = 15;

} // namespace

// Call it once: a second call would fill the same slots but add to symbolCount again.
void loadUserSymbols(State& s) {
    auto& sym = s.symbols;
    auto& dos = s.machine.dos;
    if (!dos.openFile("user.shp", sym.userSymbolHandle)) return; // no file, no user symbols
    uint16_t bytesRead = 0;
    // Bytes the file does not supply keep the buffer's zeros.
    if (!dos.readFile(sym.userSymbolHandle, sym.userSymbolBuffer.data(),
                      static_cast<uint16_t>(sym.userSymbolBuffer.size()), bytesRead))
        s.shared.fileError = 6;
    // A failed close replaces the 6 of a failed read with 7; neither stops the symbols from being
    // taken if the magic is there.
    if (!dos.closeFile(sym.userSymbolHandle)) s.shared.fileError = 7;
    const auto& b = sym.userSymbolBuffer;
    if (!checkMagic(b.data())) return;
    int n = b[3];
    // The count byte comes from the file: 200 is taken as 25, which keeps the copies within the
    // user slots.
    if (n > kMaxUserSymbols) n = kMaxUserSymbols;
    sym.symbolCount = static_cast<uint16_t>(sym.symbolCount + n);
    for (int i = 0; i < n; ++i)
        std::memcpy(sym.symbolTable[kBuiltInSymbols + i].data(), b.data() + 4 + i * kSymbolBytes, kSymbolBytes);
}

void selectNextSymbol(State& s) {
    auto& sym = s.symbols;
    const uint16_t next = static_cast<uint16_t>(sym.currentSymbol + 1);
    // A currentSymbol already past the count also goes back to 0.
    sym.currentSymbol = next < sym.symbolCount ? next : 0;
    drawSymbolPreview(s);
}

void drawSymbolPreview(State& s) {
    // Opaque: every bit sets its pixel to white or black. A damaged index shows a blank.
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

// With regionLeft 100 and regionRight 200 the cursor may be at x 108 to 192, which puts the symbol
// in columns 100 to 199.
bool symbolFitsRegion(const State& s) {
    const auto& c = s.shared;
    const uint32_t x = c.cursorX, y = c.cursorY;
    return static_cast<uint16_t>(c.regionLeft + 8) <= x && x <= static_cast<uint16_t>(c.regionRight - 8) &&
           static_cast<uint16_t>(c.regionTop + 4) <= y && y <= static_cast<uint16_t>(c.regionBottom - 5);
}

void stampSymbol(State& s) {
    auto& c = s.shared;
    const uint16_t x0 = c.penX;
    const uint16_t index = s.symbols.currentSymbol;
    const uint8_t* bitmap = index < kSymbolSlots ? s.symbols.symbolTable[index].data() : nullptr; // damaged: none
    for (int r = 0; r < kSymbolRows; ++r) {
        for (int col = 0; col < kSymbolColumns; ++col) {
            // Transparent: clear bits leave the plate as it is.
            if (bitmap != nullptr && (bitmap[2 * r + col / 8] & (0x80 >> (col % 8))))
                writePixel(s, c.penX, c.penY, c.drawColour);
            // The pen moves for clear bits too, or the later pixels of the row would shift left.
            ++c.penX;
        }
        ++c.penY;
        c.penX = x0;
    }
}

void placeSymbol(State& s) {
    auto& c = s.shared;
    // Near the left edge this wraps: cursorX 3 gives 65531, and the sixth column is back at x = 0.
    c.penX = static_cast<uint16_t>(c.cursorX - 8);
    c.penY = static_cast<uint16_t>(c.cursorY - 4);
    stampSymbol(s);
}

} // namespace quorvan
