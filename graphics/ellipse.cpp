#include <algorithm>

#include "document/plate_buffer.h"
#include "graphics/lines.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {

// The four pixels (cx +- x, cy +- y) of the ellipse, each written only inside the region bounds
// (compared as signed 16 bits). A column or a row outside the bounds takes its two pixels with it.
void plotFour(State& s, int32_t cx, int32_t cy, int32_t x, int32_t y) {
    const auto& c = s.shared;
    const int16_t left = static_cast<int16_t>(c.regionLeft), right = static_cast<int16_t>(c.regionRight);
    const int16_t top = static_cast<int16_t>(c.regionTop), bottom = static_cast<int16_t>(c.regionBottom);
    const int16_t x1 = static_cast<int16_t>(cx - x), x2 = static_cast<int16_t>(cx + x);
    const int16_t y1 = static_cast<int16_t>(cy + y), y2 = static_cast<int16_t>(cy - y);
    const bool in1 = x1 >= left && x1 <= right, in2 = x2 >= left && x2 <= right;
    if (!in1 && !in2) return;
    const bool down = y1 >= top && y1 <= bottom, up = y2 >= top && y2 <= bottom;
    const uint8_t colour = c.drawColour;
    if (in1 && down) writePixel(s, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), colour);
    if (in1 && up) writePixel(s, static_cast<uint16_t>(x1), static_cast<uint16_t>(y2), colour);
    if (in2 && down) writePixel(s, static_cast<uint16_t>(x2), static_cast<uint16_t>(y1), colour);
    if (in2 && up) writePixel(s, static_cast<uint16_t>(x2), static_cast<uint16_t>(y2), colour);
}

// 32-bit two's-complement arithmetic, as the working values wrap.
inline int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The walk one step at a time, every step's four pixels through plotFour.
void plotEllipsePlain(State& s) {
    auto& g = s.graphics;
    const int32_t cx = g.ellipseCentreX, cy = g.ellipseCentreY;
    const uint32_t a = g.ellipseRadiusX, b = g.ellipseRadiusY;
    const int32_t A = wrap(static_cast<int64_t>(a) * a);
    const int32_t B = wrap(static_cast<int64_t>(b) * b);
    const int32_t A2 = wrap(2LL * A), B2 = wrap(2LL * B);

    int32_t x = 0, y = static_cast<int32_t>(b);
    int32_t X = 0;
    int32_t Y = wrap(static_cast<int64_t>(A2) * static_cast<int64_t>(b));
    int32_t d = wrap(static_cast<int64_t>(B) + (A >> 2) - static_cast<int64_t>(A) * b);

    // Region 1. With sound semi-axes it ends before x passes a; the bound only keeps a damaged
    // record's overflowed values from running for billions of steps.
    while (wrap(static_cast<int64_t>(X) - Y) < 0 && x <= static_cast<int32_t>(a)) {
        plotFour(s, cx, cy, x, y);
        if (d >= 0) {
            --y;
            Y = wrap(static_cast<int64_t>(Y) - A2);
            d = wrap(static_cast<int64_t>(d) - Y);
        }
        ++x;
        X = wrap(static_cast<int64_t>(X) + B2);
        d = wrap(static_cast<int64_t>(d) + X + B);
    }

    int32_t T = wrap(static_cast<int64_t>(A) - B);
    int32_t S = wrap(static_cast<int64_t>(T) + (T >> 1));
    d = wrap(static_cast<int64_t>(d) + (wrap(static_cast<int64_t>(S) - X - Y) >> 1));

    // Region 2: y falls by one each step, so it ends after at most b + 1 points.
    for (;;) {
        plotFour(s, cx, cy, x, y);
        if (d < 0) {
            ++x;
            X = wrap(static_cast<int64_t>(X) + B2);
            d = wrap(static_cast<int64_t>(d) + X);
        }
        --y;
        Y = wrap(static_cast<int64_t>(Y) - A2);
        d = wrap(static_cast<int64_t>(d) + A - Y);
        if (y < 0) break;
    }
}

// Where the ellipse's columns and rows can be drawn: the region bounds as signed 16 bits, cut
// to the picture. A coordinate v is in when uint16(v - low) <= span, so a column cx - x that
// falls by one at each step of x is out for uint16(cx - x - low) - span more steps, and cx + x
// for 65536 - uint16(cx + x - low); rows likewise as y falls.
struct Window {
    int32_t left, top;
    uint32_t width, height; // right - left, bottom - top

    static uint32_t steps(uint32_t falling, uint32_t rising, uint32_t span) {
        const uint32_t toFalling = falling <= span ? 0 : falling - span;
        const uint32_t toRising = rising <= span ? 0 : 65536 - rising;
        return std::min(toFalling, toRising);
    }
};

// The stretches where nothing shows take thousands of steps, each waiting on the last's d.
// They run here on local copies of the walk's values (the lambdas' captures below are kept in
// memory under the sanitizers; not inlined, so that these stay in registers), with each
// step's sums regrouped so that only a shift, an and and an add wait on d: the same values,
// as 32-bit unsigned sums wrap alike in any order.

// Region 1's steps (step1 below) until x reaches columnX with y down to rowY, or the region
// ends.
[[gnu::noinline]] void passRegion1(int32_t& xOut, int32_t& yOut, uint32_t& XOut, uint32_t& YOut, uint32_t& dOut,
                                   uint32_t A2, uint32_t B2, uint32_t B, int32_t a, int32_t columnX, int32_t rowY) {
    int32_t x = xOut, y = yOut;
    uint32_t X = XOut, Y = YOut, d = dOut;
    do {
        // d - (Y - A2) + (X + B2) + B where d >= 0, else d + (X + B2) + B.
        const uint32_t down = ~static_cast<uint32_t>(static_cast<int32_t>(d) >> 31); // all ones when d >= 0
        const uint32_t lowerY = Y - A2;
        X += B2;
        d += X + B - (lowerY & down);
        y += static_cast<int32_t>(down);
        Y -= A2 & down;
        ++x;
    } while (static_cast<int32_t>(X - Y) < 0 && x <= a && (x < columnX || y > rowY));
    xOut = x, yOut = y, XOut = X, YOut = Y, dOut = d;
}

// Region 2's steps (step2 below) until y is down to rowY with x at columnX, or y passes 0.
[[gnu::noinline]] void passRegion2(int32_t& xOut, int32_t& yOut, uint32_t& XOut, uint32_t& YOut, uint32_t& dOut,
                                   uint32_t A, uint32_t A2, uint32_t B2, int32_t columnX, int32_t rowY) {
    int32_t x = xOut, y = yOut;
    uint32_t X = XOut, Y = YOut, d = dOut;
    auto step = [&] {
        // d + (X + B2) + A - (Y - A2) where d < 0, else d + A - (Y - A2).
        const uint32_t across = static_cast<uint32_t>(static_cast<int32_t>(d) >> 31); // all ones when d < 0
        const uint32_t wider = X + B2;
        Y -= A2;
        d += ((A - Y) + (wider & across)); // the first sum does not wait on d
        X += B2 & across;
        x -= static_cast<int32_t>(across);
        --y;
    };
    step();
    // Two steps a pass while the first leaves a row still to pass over, so the walk goes on.
    while (y >= 1 && y - 1 > rowY) {
        step();
        step();
    }
    while (y >= 0 && (y > rowY || x < columnX)) step();
    xOut = x, yOut = y, XOut = X, YOut = Y, dOut = d;
}

// The same walk in 32-bit unsigned arithmetic, which wraps as the walk's values do, with its
// steps taken without a branch. The pixels are stored straight into the picture: the window
// keeps them in it. Where no column or no row of the ellipse can be drawn, the walk runs on
// with nothing but its arithmetic up to the first step where one can; a damaged record's huge
// semi-axes make tens of thousands of such steps, most of them far outside the picture.
void plotEllipse(State& s) {
    const auto& c = s.shared;
    const auto& g = s.graphics;
    const int32_t left = std::max<int32_t>(static_cast<int16_t>(c.regionLeft), 0);
    const int32_t right = std::min<int32_t>(static_cast<int16_t>(c.regionRight), kScreenWidth - 1);
    const int32_t top = std::max<int32_t>(static_cast<int16_t>(c.regionTop), 0);
    const int32_t bottom = std::min<int32_t>(static_cast<int16_t>(c.regionBottom), kVideoRows - 1);
    if (left > right || top > bottom) return; // nothing of the walk shows
    const Window w{left, top, static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)};
    uint8_t* const pixels = s.machine.video.pixels.data();
    const uint8_t ink = c.drawColour & 0x0F;
    const int32_t cx = g.ellipseCentreX, cy = g.ellipseCentreY;
    // A step's pixels where they show. Where no column or no row of the step is in, it draws
    // nothing and gives the steps of x until a column is in and the steps down of y until a
    // row is.
    uint32_t toColumn = 0, toRow = 0;
    auto plot = [&](int32_t x, int32_t y) {
        const uint32_t u1 = static_cast<uint32_t>(cx - x - w.left) & 0xFFFF;
        const uint32_t u2 = static_cast<uint32_t>(cx + x - w.left) & 0xFFFF;
        const uint32_t v1 = static_cast<uint32_t>(cy + y - w.top) & 0xFFFF;
        const uint32_t v2 = static_cast<uint32_t>(cy - y - w.top) & 0xFFFF;
        const bool in1 = u1 <= w.width, in2 = u2 <= w.width, down = v1 <= w.height, up = v2 <= w.height;
        if ((in1 || in2) && (down || up)) {
            uint8_t* const column1 = pixels + w.left + u1;
            uint8_t* const column2 = pixels + w.left + u2;
            const int32_t row1 = (w.top + static_cast<int32_t>(v1)) * kScreenWidth;
            const int32_t row2 = (w.top + static_cast<int32_t>(v2)) * kScreenWidth;
            if (in1 && down) column1[row1] = ink;
            if (in1 && up) column1[row2] = ink;
            if (in2 && down) column2[row1] = ink;
            if (in2 && up) column2[row2] = ink;
            return true;
        }
        toColumn = Window::steps(u1, u2, w.width);
        toRow = Window::steps(v1, v2, w.height);
        return false;
    };

    const uint32_t a = g.ellipseRadiusX, b = g.ellipseRadiusY;
    const uint32_t A = a * a, B = b * b, A2 = 2 * A, B2 = 2 * B;
    int32_t x = 0, y = static_cast<int32_t>(b);
    uint32_t X = 0, Y = A2 * b;
    uint32_t d = B + static_cast<uint32_t>(static_cast<int32_t>(A) >> 2) - A * b;

    // Region 1: x rises by one at each step, y falls by one where d >= 0.
    auto step1 = [&] {
        const uint32_t down = ~static_cast<uint32_t>(static_cast<int32_t>(d) >> 31); // all ones when d >= 0
        y += static_cast<int32_t>(down);
        Y -= A2 & down;
        d -= Y & down;
        ++x;
        X += B2;
        d += X + B;
    };
    auto inRegion1 = [&] { return static_cast<int32_t>(X - Y) < 0 && x <= static_cast<int32_t>(a); };
    while (inRegion1()) {
        if (plot(x, y)) {
            step1();
            continue;
        }
        // The rest of the walk reaches no further than x = a + 1 + y (region 2 moves x at most
        // once a step) and y = min(0, y - (a + 1 - x)) (region 1 moves y at most once a step,
        // region 2 runs to 0): where no column or no row comes in within that, nothing more shows.
        const int64_t furthestX = static_cast<int64_t>(a) + 1 + std::max(y, 0);
        const int64_t lowestY = std::min<int64_t>(0, y - (static_cast<int64_t>(a) + 1 - x));
        if (toColumn > furthestX - x || toRow > y - lowestY) return;
        // Nothing shows while x is short of the next column in or y above the next row in.
        const int32_t columnX = x + static_cast<int32_t>(toColumn), rowY = y - static_cast<int32_t>(toRow);
        passRegion1(x, y, X, Y, d, A2, B2, B, static_cast<int32_t>(a), columnX, rowY);
    }

    const uint32_t T = A - B;
    const uint32_t S = T + static_cast<uint32_t>(static_cast<int32_t>(T) >> 1);
    d += static_cast<uint32_t>(static_cast<int32_t>(S - X - Y) >> 1);

    // Region 2: y falls by one at each step down to 0, x rises by one where d < 0.
    auto step2 = [&] {
        const uint32_t across = static_cast<uint32_t>(static_cast<int32_t>(d) >> 31); // all ones when d < 0
        x -= static_cast<int32_t>(across);
        X += B2 & across;
        d += X & across;
        --y;
        Y -= A2;
        d += A - Y;
    };
    for (;;) {
        if (plot(x, y)) {
            step2();
            if (y < 0) break;
            continue;
        }
        // y falls to 0 and x rises at most once a step: no row or no column left comes in.
        if (static_cast<int64_t>(toRow) > y || static_cast<int64_t>(toColumn) > y) break;
        const int32_t columnX = x + static_cast<int32_t>(toColumn), rowY = y - static_cast<int32_t>(toRow);
        passRegion2(x, y, X, Y, d, A, A2, B2, columnX, rowY);
        if (y < 0) break;
    }
}

} // namespace

bool drawEllipsePlain(State& s) {
    if (!s.shared.replaying && !plateHasRoom(s, kEllipseRecordSize)) return false;
    plotEllipsePlain(s);
    if (!s.shared.replaying) appendEllipse(s);
    return true;
}

bool drawEllipse(State& s) {
    if (!s.shared.replaying && !plateHasRoom(s, kEllipseRecordSize)) return false;
    plotEllipse(s);
    if (!s.shared.replaying) appendEllipse(s);
    return true;
}

} // namespace quorvan
