#include "graphics/lines.h"

#include <cstddef>
#include <cstring>

#include "graphics/screen.h"

namespace quorvan {

namespace {

// Offsets into the picture in the machine's own width, so that they index without widening.
using Offset = std::ptrdiff_t;
// v >> kSignShift is all ones when v < 0, else 0: the longer run's mask without a branch.
constexpr int kSignShift = sizeof(Offset) * 8 - 1;

// A run's q + 1 positions from offset `at`, `step` apart, and the one after them where `longer`
// is all ones. Where it is 0 that store goes to the first position again, so a run's length
// costs no branch. Q is q when known as the code is made (stores in a row, no loop), else 0.
template <int Q>
inline void run(uint8_t* pixels, Offset at, Offset q, Offset step, Offset longer, uint8_t ink) {
    if constexpr (Q > 0) {
        for (Offset i = 0; i <= Q; ++i) pixels[at + i * step] = ink;
    } else {
        for (Offset i = 0; i <= q; ++i) pixels[at + i * step] = ink;
    }
    pixels[at + ((q + 1) * step & longer)] = ink;
}

// Rows 1 to dy - 1 of a line with dx >= dy, from the offset of row 1's first position; gives
// the offset of the last row's first position. Row runs hold q + 1 or q + 2 positions. SX is
// the x direction, known as the code is made so that the stores of a short run can merge.
template <int Q, int SX>
Offset shallowRows(uint8_t* pixels, Offset at, Offset dy, Offset q, Offset r, Offset rowStep, uint8_t ink) {
    const Offset toNextRow = q * SX + rowStep; // a y step below the run's last position
    Offset carried = 0;
    for (Offset row = 1; row < dy; ++row) {
        carried += r;
        const Offset longer = (dy - 1 - carried) >> kSignShift; // the carried remainder reached dy
        carried -= dy & longer;
        if constexpr (Q > 0) {
            run<Q>(pixels, at, Q, SX, longer, ink);
        } else {
            std::memset(pixels + (SX > 0 ? at : at - q), ink, static_cast<size_t>(q + 1));
            pixels[at + ((q + 1) * SX & longer)] = ink;
        }
        at += toNextRow + (SX & longer);
    }
    return at;
}

template <int Q>
Offset shallowRows(uint8_t* pixels, Offset at, Offset dy, Offset q, Offset r, Offset sx, Offset rowStep,
                   uint8_t ink) {
    return sx > 0 ? shallowRows<Q, 1>(pixels, at, dy, q, r, rowStep, ink)
                  : shallowRows<Q, -1>(pixels, at, dy, q, r, rowStep, ink);
}

// Columns 1 to dx - 1 of a line with dy > dx, from the offset of column 1's first position;
// gives the offset of the last column's first position. The first of these columns holds the
// walk's first (dy - 1) / dx + 1 y steps and the x step: q + 2 positions unless r is 0.
template <int Q>
Offset steepColumns(uint8_t* pixels, Offset at, Offset dx, Offset dy, Offset q, Offset r, Offset sx,
                    Offset rowStep, uint8_t ink) {
    const Offset toNextColumn = q * rowStep + sx; // an x step beside the run's last position
    Offset longer = r != 0 ? -1 : 0, carried = (dy - 1) % dx;
    for (Offset column = 1; column < dx; ++column) {
        run<Q>(pixels, at, q, rowStep, longer, ink);
        at += toNextColumn + (rowStep & longer);
        carried += r;
        longer = (dx - 1 - carried) >> kSignShift; // the carried remainder reached dx
        carried -= dx & longer;
    }
    return at;
}

// A solid staircase with both ends in the picture, drawn a row or a column at a time, from
// offset `at` of the picture to offset `end`. It visits the same positions as the error-term
// walk of drawLinePlain: that walk steps in x while f >= 0 and in y while f < 0, so a line with
// dx >= dy meets each of its dy + 1 rows in one run and takes a single y step between runs (a
// steeper line is the same with rows and columns swapped). With dx = q * dy + r, a run after
// the first holds q + 1 or q + 2 positions, the longer one when the remainder carried from run
// to run reaches dy; the last run ends on the end. Every position is inked, so the order of the
// runs does not matter, only their extent.
void solidStaircase(uint8_t* pixels, Offset at, Offset dx, Offset dy, Offset sx, Offset rowStep, uint8_t ink) {
    const Offset end = at + dy * rowStep + dx * sx;
    if (dx >= dy) {
        if (dy > 0) {
            // Row 0 is the start and one x step; every later row starts one y step below the
            // last position of the row above.
            pixels[at] = ink;
            pixels[at + sx] = ink;
            at += sx + rowStep;
            const Offset q = dx / dy, r = dx % dy;
            switch (q) {
            case 1: at = shallowRows<1>(pixels, at, dy, q, r, sx, rowStep, ink); break;
            case 2: at = shallowRows<2>(pixels, at, dy, q, r, sx, rowStep, ink); break;
            case 3: at = shallowRows<3>(pixels, at, dy, q, r, sx, rowStep, ink); break;
            case 4: at = shallowRows<4>(pixels, at, dy, q, r, sx, rowStep, ink); break;
            default: at = shallowRows<0>(pixels, at, dy, q, r, sx, rowStep, ink); break;
            }
        }
        // The last row, or the whole of a horizontal line.
        const Offset low = at < end ? at : end;
        std::memset(pixels + low, ink, static_cast<size_t>((at < end ? end - at : at - end) + 1));
        return;
    }
    if (dx > 0) {
        // Column 0 is the start alone (the first step is in x); every later column starts one
        // x step beside the last position of the column before.
        pixels[at] = ink;
        at += sx;
        const Offset q = dy / dx, r = dy % dx;
        switch (q) {
        case 1: at = steepColumns<1>(pixels, at, dx, dy, q, r, sx, rowStep, ink); break;
        case 2: at = steepColumns<2>(pixels, at, dx, dy, q, r, sx, rowStep, ink); break;
        case 3: at = steepColumns<3>(pixels, at, dx, dy, q, r, sx, rowStep, ink); break;
        case 4: at = steepColumns<4>(pixels, at, dx, dy, q, r, sx, rowStep, ink); break;
        case 5: at = steepColumns<5>(pixels, at, dx, dy, q, r, sx, rowStep, ink); break;
        case 6: at = steepColumns<6>(pixels, at, dx, dy, q, r, sx, rowStep, ink); break;
        case 7: at = steepColumns<7>(pixels, at, dx, dy, q, r, sx, rowStep, ink); break;
        default: at = steepColumns<0>(pixels, at, dx, dy, q, r, sx, rowStep, ink); break;
        }
    }
    // The last column, or the whole of a vertical line.
    for (;; at += rowStep) {
        pixels[at] = ink;
        if (at == end) return;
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

namespace {

// A line with an end outside the picture, as a damaged plate may hold: the walk of
// drawLinePlain with its stretches outside the picture passed over in one go. Each coordinate
// moves one way only and wraps at 16 bits; after i steps in x and j in y from any point of the
// walk, the error term is f + j * dx - i * dy, and the walk steps in x while it is >= 0. So the
// step that brings a coordinate back into the picture, and the steps of the other one before
// it, are known without walking. Once in, a coordinate cannot leave and come back within one
// line (that takes 65536 - 640 steps, more than 32768), so at most 640 + 819 positions are
// walked one at a time; the dot phase flips once at every position, drawn or passed over.
void walkDamagedLine(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    const Staircase st = staircaseOf(c.penX, c.penY, g.lineEndX, g.lineEndY);
    // 64 bits: the error term after thousands of steps, (needed - 1) * dy, passes 2^31.
    const int64_t dx = st.dx, dy = st.dy, sx = st.sx, sy = st.sy;
    int64_t x = c.penX, y = c.penY, f = st.f;
    int64_t restX = dx, restY = dy; // the walk takes exactly dx steps in x and dy in y
    uint8_t phase = g.dotPhase;
    const bool solid = g.lineStyle == 0;
    const uint8_t ink = c.drawColour & 0x0F;
    uint8_t* const pixels = s.machine.video.pixels.data();
    for (;;) {
        while (x < kScreenWidth && y < kVideoRows) {
            if (solid || phase == 1) pixels[y * kScreenWidth + x] = ink;
            phase ^= 1;
            if (restX == 0 && restY == 0) break;
            if (f < 0) {
                y = (y + sy) & 0xFFFF;
                f += dx;
                --restY;
            } else {
                x = (x + sx) & 0xFFFF;
                f -= dy;
                --restX;
            }
        }
        if (restX == 0 && restY == 0) {
            if (x >= kScreenWidth || y >= kVideoRows) phase ^= 1; // the end, outside
            break;
        }
        // Outside: the steps in x (i) and in y (j) up to the first position back inside in
        // the coordinate that is out, or to the end when that never comes.
        int64_t i = restX, j = restY;
        if (x >= kScreenWidth) {
            const int64_t need = sx > 0 ? 65536 - x : x - (kScreenWidth - 1);
            if (need <= restX) { // so dx > 0
                // The need-th x step is taken at the first j where f + j * dx - (need - 1) * dy >= 0.
                const int64_t lack = (need - 1) * dy - f;
                i = need;
                j = lack > 0 ? (lack + dx - 1) / dx : 0;
            }
        } else {
            const int64_t need = sy > 0 ? 65536 - y : y - (kVideoRows - 1);
            if (need <= restY) { // so dy > 0
                // The need-th y step is taken at the first i where f + (need - 1) * dx - i * dy < 0.
                const int64_t over = f + (need - 1) * dx;
                j = need;
                i = over >= 0 ? over / dy + 1 : 0;
            }
        }
        x = (x + i * sx) & 0xFFFF;
        y = (y + j * sy) & 0xFFFF;
        f += j * dx - i * dy;
        restX -= i;
        restY -= j;
        phase ^= static_cast<uint8_t>((i + j) & 1); // the position left and the ones passed over
    }
    c.penX = g.lineEndX;
    c.penY = g.lineEndY;
    g.dotPhase = phase;
}

} // namespace

void drawLine(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    const uint16_t x = c.penX, y = c.penY;
    const uint16_t endX = g.lineEndX, endY = g.lineEndY;
    if (x >= kScreenWidth || y >= kVideoRows || endX >= kScreenWidth || endY >= kVideoRows)
        return walkDamagedLine(s); // a damaged line: only the part in the picture is walked
    // Both ends in the picture, so every position between them is: no per-pixel test. The
    // pixels, the pen and the dot phase come out as drawLinePlain leaves them.
    const Staircase st = staircaseOf(x, y, endX, endY);
    uint8_t* const pixels = s.machine.video.pixels.data();
    const int32_t start = y * kScreenWidth + x;
    const int32_t rowStep = st.sy * kScreenWidth;
    const uint8_t ink = c.drawColour & 0x0F;
    // Every step moves one coordinate by one: the line visits |dx| + |dy| + 1 positions, and
    // the dot phase flips at each of them.
    const uint32_t positions = static_cast<uint32_t>(st.dx + st.dy + 1);
    uint8_t phase = g.dotPhase;
    if (g.lineStyle == 0) {
        solidStaircase(pixels, start, st.dx, st.dy, st.sx, rowStep, ink);
        phase = static_cast<uint8_t>(phase ^ (positions & 1));
    } else {
        // Dotted: the error-term walk one position at a time, the choice between a step in
        // y and one in x taken without a branch, so a staircase of any slope costs the same.
        uint8_t* p = pixels + start;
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
