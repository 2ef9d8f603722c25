#include "graphics/lines.h"

#include <algorithm>

#include "graphics/screen.h"

namespace quorvan {

namespace {

// Floor and ceiling of n / d for d > 0, n of either sign.
int64_t floorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
int64_t ceilDiv(int64_t n, int64_t d) { return -floorDiv(-n, d); }

// The steps (0 to `steps`) of one coordinate, starting at `from` and moving by `step` in 16
// bits, at which it lies in 0 to `size` - 1: one stretch, or none. Coming back into the picture
// after leaving it takes 65536 - size steps, more than a line's 32768.
struct Stretch {
    int64_t first, last; // empty when first > last
};
Stretch stepsInside(uint16_t from, int32_t step, int64_t steps, int64_t size) {
    int64_t first = 0, last = 0;
    if (from < size) {
        last = step > 0 ? size - 1 - from : from;
    } else {
        first = step > 0 ? 65536 - from : from - (size - 1);
        last = first + size - 1;
    }
    return {first, std::min(last, steps)};
}

} // namespace

void drawLine(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    const uint16_t startX = c.penX, startY = c.penY;
    const uint16_t endX = g.lineEndX, endY = g.lineEndY;
    // 16-bit signed differences, made positive in 32 bits: |-32768| needs 17.
    int32_t dx = static_cast<int16_t>(endX - startX), dy = static_cast<int16_t>(endY - startY);
    int32_t sx = 1, sy = 1, f0 = 0;
    if (dx < 0) {
        sx = -1;
        dx = -dx;
    } else if (dx == 0) {
        f0 = -1; // a vertical line steps only in y
    }
    if (dy < 0) {
        sy = -1;
        dy = -dy;
    }
    // The walk takes dx steps in x and dy in y, one position each, and the dot phase flips at
    // every position: where the pen and the phase end up is known without walking.
    const uint8_t phase0 = g.dotPhase;
    c.penX = endX;
    c.penY = endY;
    g.dotPhase = static_cast<uint8_t>(phase0 ^ ((dx + dy + 1) & 1));

    // A damaged plate's line may run tens of thousands of positions outside the picture. Only
    // its positions inside it are walked: those after i steps in x and j in y with i and j in
    // the stretches below, which make one stretch of the walk.
    const Stretch inX = stepsInside(startX, sx, dx, kScreenWidth);
    const Stretch inY = stepsInside(startY, sy, dy, kVideoRows);
    if (inX.first > inX.last || inY.first > inY.last) return;
    // The walk steps in x while f = f0 + j dx - i dy >= 0: the i-th step in x comes at the first
    // j where f0 + j dx - (i - 1) dy >= 0, the j-th step in y at the first i where
    // f0 + (j - 1) dx - i dy < 0.
    int64_t i = 0, j = 0;
    while (i < inX.first || j < inY.first) {
        if (i < inX.first) {
            j = std::max(j, ceilDiv(int64_t{inX.first - 1} * dy - f0, dx));
            i = inX.first;
        }
        if (j < inY.first) {
            i = std::max(i, floorDiv(f0 + int64_t{inY.first - 1} * dx, dy) + 1);
            j = inY.first;
        }
    }
    if (i > inX.last || j > inY.last) return; // it passes by the picture

    uint16_t x = static_cast<uint16_t>(startX + sx * i), y = static_cast<uint16_t>(startY + sy * j);
    int64_t f = f0 + j * dx - i * dy;
    const bool solid = g.lineStyle == 0;
    const uint8_t colour = c.drawColour;
    VideoMemory& video = s.machine.video;
    uint8_t phase = static_cast<uint8_t>(phase0 ^ ((i + j) & 1));
    // Once out of the picture, the walk does not come back into it.
    while (x < kScreenWidth && y < kVideoRows) {
        if (solid || phase == 1) storePixel(video, x, y, colour);
        phase ^= 1;
        if (x == endX && y == endY) break;
        if (f < 0) {
            y = static_cast<uint16_t>(y + sy);
            f += dx;
        } else {
            x = static_cast<uint16_t>(x + sx);
            f -= dy;
        }
    }
}

void drawLineTable(State& s, const FrameLine* table, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        const FrameLine& l = table[i];
        s.shared.penX = l.x1;
        s.shared.penY = l.y1;
        s.graphics.lineEndX = l.x2;
        s.graphics.lineEndY = l.y2;
        s.shared.drawColour = l.colour;
        s.graphics.lineStyle = l.style;
        drawLine(s);
    }
}

} // namespace quorvan
