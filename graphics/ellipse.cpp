#include "graphics/ellipse.h"

#include "graphics/screen.h"

namespace quorvan {

namespace {

// The region bounds as signed 16-bit values, as the ellipse is clipped to them.
struct Clip {
    int16_t left, top, right, bottom;
};

// The four pixels (cx +- x, cy +- y) of the ellipse, each written only inside the clip. A row
// or a column outside it takes its two pixels with it.
void plotFour(VideoMemory& video, const Clip& clip, int32_t cx, int32_t cy, int32_t x, int32_t y, uint8_t colour) {
    const int16_t y1 = static_cast<int16_t>(cy + y), y2 = static_cast<int16_t>(cy - y);
    const bool down = y1 >= clip.top && y1 <= clip.bottom, up = y2 >= clip.top && y2 <= clip.bottom;
    if (!down && !up) return;
    const int16_t x1 = static_cast<int16_t>(cx - x), x2 = static_cast<int16_t>(cx + x);
    const bool in1 = x1 >= clip.left && x1 <= clip.right, in2 = x2 >= clip.left && x2 <= clip.right;
    if (in1 && down) storePixel(video, static_cast<uint16_t>(x1), static_cast<uint16_t>(y1), colour);
    if (in1 && up) storePixel(video, static_cast<uint16_t>(x1), static_cast<uint16_t>(y2), colour);
    if (in2 && down) storePixel(video, static_cast<uint16_t>(x2), static_cast<uint16_t>(y1), colour);
    if (in2 && up) storePixel(video, static_cast<uint16_t>(x2), static_cast<uint16_t>(y2), colour);
}

// The working values are 32-bit two's-complement: unsigned sums wrap alike, and these read
// them as signed.
bool negative(uint32_t v) { return static_cast<int32_t>(v) < 0; }
uint32_t shiftRightArithmetic(uint32_t v, int n) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> n); }

} // namespace

void drawEllipse(State& s) {
    const auto& g = s.graphics;
    const auto& c = s.shared;
    const Clip clip{static_cast<int16_t>(c.regionLeft), static_cast<int16_t>(c.regionTop),
                    static_cast<int16_t>(c.regionRight), static_cast<int16_t>(c.regionBottom)};
    const uint8_t colour = c.drawColour;
    VideoMemory& video = s.machine.video;
    const int32_t cx = g.ellipseCentreX, cy = g.ellipseCentreY;
    const uint32_t a = g.ellipseRadiusX, b = g.ellipseRadiusY;
    const uint32_t A = a * a, B = b * b, A2 = 2 * A, B2 = 2 * B;
    int32_t x = 0, y = static_cast<int32_t>(b);
    uint32_t X = 0, Y = A2 * b;
    uint32_t d = B + shiftRightArithmetic(A, 2) - A * b;

    // Region 1. With sound semi-axes it ends before x passes a; the bound only keeps a damaged
    // record's overflowed values from running for billions of steps.
    while (negative(X - Y) && x <= static_cast<int32_t>(a)) {
        plotFour(video, clip, cx, cy, x, y, colour);
        if (!negative(d)) {
            --y;
            Y -= A2;
            d -= Y;
        }
        ++x;
        X += B2;
        d += X + B;
    }

    const uint32_t T = A - B;
    const uint32_t S = T + shiftRightArithmetic(T, 1);
    d += shiftRightArithmetic(S - X - Y, 1);

    // Region 2: y falls by one each step, so it ends after at most b + 1 points.
    for (;;) {
        plotFour(video, clip, cx, cy, x, y, colour);
        if (negative(d)) {
            ++x;
            X += B2;
            d += X;
        }
        --y;
        Y -= A2;
        d += A - Y;
        if (y < 0) break;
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
