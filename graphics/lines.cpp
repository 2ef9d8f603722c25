#include "graphics/lines.h"

#include "graphics/screen.h"

namespace quorvan {

void drawLine(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    // The pen and the dot phase are worked on in locals and stored when the line ends.
    uint16_t x = c.penX, y = c.penY;
    const uint16_t endX = g.lineEndX, endY = g.lineEndY;
    uint8_t phase = g.dotPhase;
    const bool solid = g.lineStyle == 0;
    const uint8_t colour = c.drawColour;
    int32_t dx = static_cast<int16_t>(endX - x); // 16-bit signed differences; |-32768| needs 17 bits
    int32_t dy = static_cast<int16_t>(endY - y);
    int16_t sx = 1, sy = 1;
    int32_t f = 0;
    if (dx < 0) {
        sx = -1;
        dx = -dx;
    } else if (dx == 0) {
        f = -1; // a vertical line steps only in y
    }
    if (dy < 0) {
        sy = -1;
        dy = -dy;
    }
    // Every step moves one coordinate by one: the line visits |dx| + |dy| + 1 positions.
    const uint32_t positions = static_cast<uint32_t>(dx + dy + 1);
    if (x < kScreenWidth && y < kVideoRows && endX < kScreenWidth && endY < kVideoRows) {
        // Both ends in the picture, so every position between them is: no per-pixel test.
        uint8_t* p = s.machine.video.pixels.data() + y * kScreenWidth + x;
        const int32_t rowStep = sy * kScreenWidth;
        const uint8_t ink = colour & 0x0F;
        // The choice between a step in y and one in x follows the error term's sign; taken
        // without a branch, a staircase of any slope costs the same.
        for (uint32_t i = 0;; ++i) {
            if (solid || phase == 1) *p = ink;
            phase ^= 1;
            if (i + 1 == positions) break;
            const int32_t inY = f >> 31; // all ones when f < 0
            p += (rowStep & inY) | (sx & ~inY);
            f += (dx & inY) - (dy & ~inY);
        }
        x = endX;
        y = endY;
    } else {
        for (;;) {
            if (solid || phase == 1) writePixel(s, x, y, colour);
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
    c.penX = x;
    c.penY = y;
    g.dotPhase = phase;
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

uint16_t integerRoot(uint32_t n) {
    // Count the odd numbers 1, 3, 5, ... that can be taken off one after another; every borrow
    // of the low 16 bits from the high 16 bits costs one more, which is n / 65536 in all.
    uint32_t rest = n - (n >> 16);
    uint32_t odd = 1;
    while (rest >= odd) {
        rest -= odd;
        odd += 2;
    }
    return static_cast<uint16_t>((odd + 2) / 2);
}

} // namespace quorvan
