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

} // namespace

bool drawEllipse(State& s) {
    auto& g = s.graphics;
    if (!s.shared.replaying && !plateHasRoom(s, kEllipseRecordSize)) return false;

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

    if (!s.shared.replaying) appendEllipse(s);
    return true;
}

} // namespace quorvan
