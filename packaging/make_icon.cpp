// Makes the desktop icon of Quorvan: the plate font's cross with capped arms (built-in symbol
// 16, the final approach fix of the profiles) scaled up in yellow on the blue of the plate frame,
// as an RGBA PNG of SIZE x SIZE pixels.
//
//   quorvan-make-icon SIZE OUT.png
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless/png_snapshot.h"
#include "state/state.h"

namespace {

constexpr int kIconSymbol = 16;

struct Rgba {
    uint8_t r, g, b, a;
};

// The plate palette's blue and yellow (6-bit DAC values 0,0,38 and 48,48,8), and a lighter rim.
constexpr Rgba kBlue{0, 0, 38 * 255 / 63, 255};
constexpr Rgba kRim{21 * 255 / 63, 21 * 255 / 63, 63 * 255 / 63, 255};
constexpr Rgba kYellow{48 * 255 / 63, 48 * 255 / 63, 8 * 255 / 63, 255};
constexpr Rgba kClear{0, 0, 0, 0};

bool symbolInk(const std::array<uint8_t, quorvan::kSymbolBytes>& bitmap, int row, int column) {
    const uint8_t byte = bitmap[static_cast<size_t>(row * 2 + column / 8)];
    return (byte >> (7 - column % 8)) & 1;
}


} // namespace

int main(int argc, char** argv) {
    int size = 0;
    if (argc == 3) {
        const std::string text = argv[1];
        std::from_chars(text.data(), text.data() + text.size(), size);
    }
    if (size < 32 || size > 1024) {
        std::fprintf(stderr, "Usage: quorvan-make-icon SIZE OUT.png  (SIZE 32 to 1024)\n");
        return 2;
    }
    quorvan::SymbolCells symbols;
    quorvan::loadBuiltInSymbols(symbols, quorvan::Program::Editor);
    const auto& bitmap = symbols.symbolTable[kIconSymbol];

    // A rounded tile with a rim, and the symbol scaled by a whole factor, centred on it.
    std::vector<Rgba> pixels(static_cast<size_t>(size) * size, kClear);
    const int radius = size / 8, rim = std::max(1, size / 32);
    auto insideRounded = [&](int x, int y, int inset) {
        const int lo = inset, hi = size - 1 - inset, r = radius - inset;
        const int cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
        const int cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
        const int dx = x - cx, dy = y - cy;
        return x >= lo && x <= hi && y >= lo && y <= hi && dx * dx + dy * dy <= r * r;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (insideRounded(x, y, 0)) pixels[static_cast<size_t>(y) * size + x] = insideRounded(x, y, rim) ? kBlue : kRim;
    const int scale = size * 3 / 4 / quorvan::kSymbolColumns;
    const int left = (size - scale * quorvan::kSymbolColumns) / 2, top = (size - scale * quorvan::kSymbolRows) / 2;
    for (int row = 0; row < quorvan::kSymbolRows; ++row)
        for (int column = 0; column < quorvan::kSymbolColumns; ++column) {
            if (!symbolInk(bitmap, row, column)) continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    pixels[static_cast<size_t>(top + row * scale + dy) * size + left + column * scale + dx] = kYellow;
        }
    static_assert(sizeof(Rgba) == 4);
    if (!quorvan::writeRgbaPng(&pixels[0].r, size, size, argv[2])) {
        std::fprintf(stderr, "quorvan-make-icon: cannot write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
