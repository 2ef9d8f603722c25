#include "graphics/lines.h"

#include <cstring>

#include "graphics/screen.h"

namespace quorvan {

namespace {

// One row's run of n positions from p, in the line's x direction.
inline void rowRun(uint8_t* p, int32_t sx, int32_t n, uint8_t ink) {
    std::memset(sx > 0 ? p : p - (n - 1), ink, static_cast<size_t>(n));
}

// One column's run of n positions from p, rowStep apart.
inline void columnRun(uint8_t* p, int32_t rowStep, int32_t n, uint8_t ink) {
    for (int32_t i = 0; i < n; ++i) p[i * rowStep] = ink;
}

// A solid staircase with both ends in the picture, drawn a row or a column at a time. It
// visits the same positions as the error-term walk of drawLinePlain: that walk steps in x while
// f >= 0 and in y while f < 0, so a line with dx >= dy meets each of its dy + 1 rows in one run
// and takes a single y step between runs (a steeper line is the same with rows and columns
// swapped). With dx = q * dy + r, a run of that walk holds q + 1 or q + 2 positions, the longer
// one when the remainder carried from run to run reaches dy; the last run ends on the end.
// Every position is inked, so the order of the runs does not matter, only their extent.
void solidStaircase(uint8_t* p, int32_t dx, int32_t dy, int32_t sx, int32_t rowStep, uint8_t ink) {
    int32_t left = dx + dy + 1; // positions still to draw
    if (dx == 0) return columnRun(p, rowStep, left, ink);
    if (dy == 0) return rowRun(p, sx, left, ink);
    if (dx >= dy) {
        // Row 0 is the start and one x step; every later row starts one y step below the
        // last position of the row above.
        const int32_t q = dx / dy, r = dx % dy;
        int32_t run = 2, carried = 0;
        for (int32_t row = 0; row < dy; ++row) {
            rowRun(p, sx, run, ink);
            p += (run - 1) * sx + rowStep;
            left -= run;
            carried += r;
            const int32_t carry = carried >= dy;
            carried -= dy & -carry;
            run = q + 1 + carry;
        }
        rowRun(p, sx, left, ink);
    } else {
        // Column 0 is the start alone (the first step is in x); every later column starts one
        // x step beside the last position of the column before.
        *p = ink;
        p += sx;
        left -= 1;
        const int32_t q = dy / dx, r = dy % dx;
        int32_t run = (dy - 1) / dx + 2, carried = (dy - 1) % dx;
        for (int32_t column = 1; column < dx; ++column) {
            columnRun(p, rowStep, run, ink);
            p += (run - 1) * rowStep + sx;
            left -= run;
            carried += r;
            const int32_t carry = carried >= dx;
            carried -= dx & -carry;
            run = q + 1 + carry;
        }
        columnRun(p, rowStep, left, ink);
    }
}

// The differences, directions and start of the error term of a line from (x, y) to (endX, endY).
struct Staircase {
    int32_t dx, dy, sx, sy, f;
};

Staircase staircaseOf(uint16_t x, uint16_t y, uint16_t endX, uint16_t endY) {
    Staircase st{static_cast<int16_t>(endX - x), static_cast<int16_t>(endY - y), 1, 1, 0};
    // 16-bit signed differences; |-32768| needs 17 bits
    if (st.dx < 0) {
        st.sx = -1;
        st.dx = -st.dx;
    } else if (st.dx == 0) {
        st.f = -1; // a vertical line steps only in y
    }
    if (st.dy < 0) {
        st.sy = -1;
        st.dy = -st.dy;
    }
    return st;
}

} // namespace

void drawLinePlain(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    uint16_t x = c.penX, y = c.penY;
    const uint16_t endX = g.lineEndX, endY = g.lineEndY;
    uint8_t phase = g.dotPhase;
    const bool solid = g.lineStyle == 0;
    const uint8_t colour = c.drawColour;
    const Staircase st = staircaseOf(x, y, endX, endY);
    int32_t f = st.f;
    for (;;) {
        if (solid || phase == 1) writePixel(s, x, y, colour);
        phase ^= 1;
        if (x == endX && y == endY) break;
        if (f < 0) {
            y = static_cast<uint16_t>(y + st.sy);
            f += st.dx;
        } else {
            x = static_cast<uint16_t>(x + st.sx);
            f -= st.dy;
        }
    }
    c.penX = x;
    c.penY = y;
    g.dotPhase = phase;
}

void drawLine(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    const uint16_t x = c.penX, y = c.penY;
    const uint16_t endX = g.lineEndX, endY = g.lineEndY;
    if (x >= kScreenWidth || y >= kVideoRows || endX >= kScreenWidth || endY >= kVideoRows)
        return drawLinePlain(s); // a damaged line: every position is tested on its own
    // Both ends in the picture, so every position between them is: no per-pixel test. The
    // pixels, the pen and the dot phase come out as drawLinePlain leaves them.
    const Staircase st = staircaseOf(x, y, endX, endY);
    uint8_t* p = s.machine.video.pixels.data() + y * kScreenWidth + x;
    const int32_t rowStep = st.sy * kScreenWidth;
    const uint8_t ink = c.drawColour & 0x0F;
    // Every step moves one coordinate by one: the line visits |dx| + |dy| + 1 positions, and
    // the dot phase flips at each of them.
    const uint32_t positions = static_cast<uint32_t>(st.dx + st.dy + 1);
    uint8_t phase = g.dotPhase;
    if (g.lineStyle == 0) {
        solidStaircase(p, st.dx, st.dy, st.sx, rowStep, ink);
        phase = static_cast<uint8_t>(phase ^ (positions & 1));
    } else {
        // Dotted: the error-term walk one position at a time, the choice between a step in
        // y and one in x taken without a branch, so a staircase of any slope costs the same.
        int32_t f = st.f;
        for (uint32_t i = 0;; ++i) {
            if (phase == 1) *p = ink;
            phase ^= 1;
            if (i + 1 == positions) break;
            const int32_t inY = f >> 31; // all ones when f < 0
            p += (rowStep & inY) | (st.sx & ~inY);
            f += (st.dx & inY) - (st.dy & ~inY);
        }
    }
    c.penX = endX;
    c.penY = endY;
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
