/*
 * Draws two square icons in memory, a rounded program tile and a plate-file sheet, and returns
 * them as raw RGBA bytes. Each builder paints a Picture from back to front, where a later pixel
 * simply replaces an earlier one, and stamps the same built-in symbol on it through drawSymbol.
 * The measures come from the requested size by whole-number division, with lower limits on line
 * widths so that they don't vanish in small icons.
 */
#include "graphics/icons.h"

#include <algorithm>

#include "state/state.h"

namespace quorvan {

namespace {

constexpr int kIconSymbol = 16;

struct Rgba {
    uint8_t r, g, b, a;
};
static_assert(sizeof(Rgba) == 4);

// 8-bit values of 6-bit DAC colours: the plate palette's blue (0, 0, 38) and yellow (48, 48, 8),
// the default palette's light blue (21, 21, 63) as a rim, and paper.
constexpr uint8_t eightBit(int v) { return static_cast<uint8_t>(v * 255 / 63); }
// eightBit rounds down: 38 becomes 153, 48 becomes 194 and 21 becomes 85.
constexpr Rgba kBlue{0, 0, eightBit(38), 255};
constexpr Rgba kRim{eightBit(21), eightBit(21), eightBit(63), 255};
constexpr Rgba kYellow{eightBit(48), eightBit(48), eightBit(8), 255};
constexpr Rgba kPaper{250, 250, 246, 255};
constexpr Rgba kPaperEdge{eightBit(21), eightBit(21), eightBit(21), 255};
constexpr Rgba kFold{214, 214, 208, 255};
constexpr Rgba kClear{0, 0, 0, 0};

// A square canvas held row by row from the top, fully transparent at first. Pixels put outside it
// are dropped, so shapes may run over its edges.
class Picture {
public:
    explicit Picture(int size) : size_(size), pixels_(static_cast<size_t>(size) * size, kClear) {}
    void put(int x, int y, Rgba colour) {
        if (x >= 0 && x < size_ && y >= 0 && y < size_) pixels_[static_cast<size_t>(y) * size_ + x] = colour;
    }
    // All four bounds are inclusive; a right below left, or a bottom above top, paints nothing.
    void fill(int left, int top, int right, int bottom, Rgba colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) put(x, y, colour);
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(pixels_.size() * 4);
        for (size_t i = 0; i < pixels_.size(); ++i) {
            out[4 * i] = pixels_[i].r;
            out[4 * i + 1] = pixels_[i].g;
            out[4 * i + 2] = pixels_[i].b;
            out[4 * i + 3] = pixels_[i].a;
        }
        return out;
    }

private:
    int size_;
    std::vector<Rgba> pixels_;
};

// The symbol's ink, `scale` pixels a dot, its top-left corner at (left, top).
void drawSymbol(Picture& picture, int left, int top, int scale, Rgba colour) {
    SymbolCells symbols;
    loadBuiltInSymbols(symbols, Program::Editor);
    const auto& bitmap = symbols.symbolTable[kIconSymbol];
    // A row is two bytes with the leftmost dot in the highest bit, so column 10 is bit 5 of the
    // second byte.
    for (int row = 0; row < kSymbolRows; ++row)
        for (int column = 0; column < kSymbolColumns; ++column)
            if ((bitmap[static_cast<size_t>(row * 2 + column / 8)] >> (7 - column % 8)) & 1)
                picture.fill(left + column * scale, top + row * scale, left + (column + 1) * scale - 1,
                             top + (row + 1) * scale - 1, colour);
}

} // namespace

std::vector<uint8_t> drawProgramIcon(int size) {
    // A rounded tile with a rim, and the symbol scaled by a whole factor, centred on it.
    Picture picture(size);
    const int radius = size / 8, rim = std::max(1, size / 32);
    // Moves the point to the nearest spot in the rectangle spanned by the corner centres and
    // compares the distance with the radius, so only the corners are cut. The inset shrinks sides
    // and radius together, which keeps the rim even round the corners.
    auto insideRounded = [&](int x, int y, int inset) {
        const int lo = inset, hi = size - 1 - inset, r = radius - inset;
        const int cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
        const int cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
        const int dx = x - cx, dy = y - cy;
        return x >= lo && x <= hi && y >= lo && y <= hi && dx * dx + dy * dy <= r * r;
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (insideRounded(x, y, 0)) picture.put(x, y, insideRounded(x, y, rim) ? kBlue : kRim);
    // Rounded down to a whole factor so that dots stay square; at 0, for a very small size, fill
    // paints nothing and the tile stays plain.
    const int scale = size * 3 / 4 / kSymbolColumns;
    drawSymbol(picture, (size - scale * kSymbolColumns) / 2, (size - scale * kSymbolRows) / 2, scale, kYellow);
    return picture.bytes();
}

std::vector<uint8_t> drawPlateFileIcon(int size) {
    // A portrait sheet, three quarters as wide as high, its top-right corner folded down.
    Picture picture(size);
    // Size 64 gives a sheet 45 wide and 60 high, from (9, 2) to (53, 61), with a fold of 11.
    const int height = size * 15 / 16, width = height * 3 / 4;
    const int left = (size - width) / 2, top = (size - height) / 2, right = left + width - 1, bottom = top + height - 1;
    const int fold = width / 4, line = std::max(1, size / 48);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            // Grows towards the top-right corner: at size 64 it is 0 at (42, 13), 11 along the
            // diagonal from (42, 2) to (53, 13), and 22 at the corner (53, 2), which is left
            // transparent.
            const int intoFold = (x - (right - fold)) + (top + fold - y); // > fold: cut off
            if (intoFold > fold) continue;
            const bool edge = x - left < line || right - x < line || bottom - y < line || y - top < line ||
                              intoFold > fold - line;
            // The edge is tested first, so the outline also runs along the diagonal, over the
            // fold's own colour.
            picture.put(x, y, edge ? kPaperEdge : (intoFold > 0 && x > right - fold && y < top + fold ? kFold : kPaper));
        }
    // The plate's frame below the fold: its border and the header rule.
    const int margin = std::max(2, width / 10);
    const int frameLeft = left + margin, frameRight = right - margin, frameTop = top + fold + margin / 2,
              frameBottom = bottom - margin, rule = frameTop + height / 10;
    picture.fill(frameLeft, frameTop, frameRight, frameTop + line - 1, kBlue);
    picture.fill(frameLeft, frameBottom - line + 1, frameRight, frameBottom, kBlue);
    picture.fill(frameLeft, frameTop, frameLeft + line - 1, frameBottom, kBlue);
    picture.fill(frameRight - line + 1, frameTop, frameRight, frameBottom, kBlue);
    picture.fill(frameLeft, rule, frameRight, rule + line - 1, kBlue);
    // Held at 1 or more, so a small sheet still gets its symbol.
    const int scale = std::max(1, (frameRight - frameLeft) * 3 / 4 / kSymbolColumns);
    // The + 1 is needed because the frame's right and bottom bounds are inclusive.
    const int symbolLeft = (frameLeft + frameRight + 1 - scale * kSymbolColumns) / 2;
    const int symbolTop = (rule + frameBottom + 1 - scale * kSymbolRows) / 2;
    drawSymbol(picture, symbolLeft, symbolTop, scale, kBlue);
    return picture.bytes();
}

} // namespace quorvan
