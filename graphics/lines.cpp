#include "graphics/lines.h"

#include "graphics/screen.h"

namespace quorvan {

void drawLine(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    int16_t dx = static_cast<int16_t>(g.lineEndX - c.penX);
    int16_t dy = static_cast<int16_t>(g.lineEndY - c.penY);
    int32_t ddx = dx, ddy = dy; // |-32768| needs 17 bits
    int16_t sx = 1, sy = 1;
    int32_t f = 0;
    if (ddx < 0) {
        sx = -1;
        ddx = -ddx;
    } else if (ddx == 0) {
        f = -1; // a vertical line steps only in y
    }
    if (ddy < 0) {
        sy = -1;
        ddy = -ddy;
    }
    for (;;) {
        if (g.lineStyle == 0 || g.dotPhase == 1) writePixel(s, c.penX, c.penY, c.drawColour);
        g.dotPhase = static_cast<uint8_t>(1 - g.dotPhase);
        if (c.penX == g.lineEndX && c.penY == g.lineEndY) return;
        if (f < 0) {
            c.penY = static_cast<uint16_t>(c.penY + sy);
            f += ddx;
        } else {
            c.penX = static_cast<uint16_t>(c.penX + sx);
            f -= ddy;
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
