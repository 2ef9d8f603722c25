// Ellipses: degenerate semi-axes, the circle's shape and symmetry, clipping to the region
// bounds, the circle tool's record, and damaged semi-axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "document/plate_buffer.h"
#include "editor/drawing_tools.h"
#include "graphics/ellipse.h"
#include "graphics/screen.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;
using Point = std::pair<int, int>;

std::set<Point> inkedSet(const TestState& t) {
    std::set<Point> out;
    const auto& pixels = t.machine.video.pixels;
    for (int y = 0; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (pixels[y * kScreenWidth + x] != 0) out.insert({x, y});
    return out;
}

// All four bounds belong to the region: allInside accepts x = left and x = right. The brace
// initialisers rely on the order left, top, right, bottom, which is not the order of the circle
// tool's record.
struct Bounds {
    uint16_t left, top, right, bottom;
};

void setRegion(State& s, Bounds b) {
    s.shared.regionLeft = b.left;
    s.shared.regionTop = b.top;
    s.shared.regionRight = b.right;
    s.shared.regionBottom = b.bottom;
}

void setEllipse(State& s, uint16_t cx, uint16_t cy, uint16_t a, uint16_t b) {
    s.graphics.ellipseCentreX = cx;
    s.graphics.ellipseCentreY = cy;
    s.graphics.ellipseRadiusX = a;
    s.graphics.ellipseRadiusY = b;
}

::testing::AssertionResult allInside(const std::set<Point>& pixels, Bounds b) {
    for (const auto& [x, y] : pixels)
        if (x < b.left || x > b.right || y < b.top || y > b.bottom)
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") outside the region";
    return ::testing::AssertionSuccess();
}

constexpr Bounds kDefaultRegion{1, 20, 638, 544};

// The result is everything inked in the picture, not only this ellipse, so each caller passes a
// fresh TestState. Colour 10 must differ from 0, which inkedSet takes as empty. The region has to
// be set before the draw, because drawEllipse clips to it.
std::set<Point> drawnEllipse(TestState& t, uint16_t cx, uint16_t cy, uint16_t a, uint16_t b,
                             Bounds region = kDefaultRegion) {
    State& s = t.s();
    s.shared.drawColour = 10;
    setRegion(s, region);
    setEllipse(s, cx, cy, a, b);
    drawEllipse(s);
    return inkedSet(t);
}

TEST(DrawEllipse, DegenerateSemiAxes) {
    struct Case {
        const char* rule;
        uint16_t a, b;
        std::set<Point> pixels;
    };
    std::set<Point> segment;
    for (int y = 93; y <= 107; ++y) segment.insert({100, y});
    // The two axes are not interchangeable. b = 0 collapses the ellipse to its centre however
    // large a is, while a = 0 keeps the full height: the walk ends once row offset 0 is drawn, and
    // with b = 0 it starts there.
    const Case kCases[] = {
        {"a = b = 0 draws the centre pixel only", 0, 0, {{100, 100}}},
        {"b = 0 with a > 0 draws the centre pixel only", 5, 0, {{100, 100}}},
        {"b = 0 with a large a draws the centre pixel only", 300, 0, {{100, 100}}},
        {"a = 0 with b > 0 draws the vertical segment cy - b to cy + b", 0, 7, segment},
        {"a = 0, b = 1 draws three pixels", 0, 1, {{100, 99}, {100, 100}, {100, 101}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        EXPECT_EQ(drawnEllipse(t, 100, 100, c.a, c.b), c.pixels);
    }
}

TEST(DrawEllipse, ACircleOfRadius10HasItsFourAxisPointsAndBothSymmetries) {
    TestState t;
    const std::set<Point> circle = drawnEllipse(t, 100, 100, 10, 10);
    for (Point p : {Point{100, 90}, Point{100, 110}, Point{90, 100}, Point{110, 100}})
        EXPECT_TRUE(circle.count(p)) << "(" << p.first << ", " << p.second << ")";
    for (const auto& [x, y] : circle) {
        EXPECT_TRUE(circle.count({200 - x, y})) << "mirror about x = 100 of (" << x << ", " << y << ")";
        EXPECT_TRUE(circle.count({x, 200 - y})) << "mirror about y = 100 of (" << x << ", " << y << ")";
        // Pixels sit on whole coordinates, so the distance is rarely exactly 10: (103, 90) lies at
        // the root of 109, about 10.44.
        const double r = std::hypot(x - 100, y - 100);
        EXPECT_NEAR(r, 10.0, 1.0) << "(" << x << ", " << y << ") lies on the circle";
    }
    EXPECT_FALSE(circle.count({100, 100})) << "the centre is not drawn";
    // The square ring at offset 11 must stay empty. Together with the four axis points this pins
    // the extent to exactly 10 in every direction.
    for (int i = 89; i <= 111; ++i) {
        EXPECT_FALSE(circle.count({i, 89}));
        EXPECT_FALSE(circle.count({i, 111}));
        EXPECT_FALSE(circle.count({89, i}));
        EXPECT_FALSE(circle.count({111, i}));
    }
}

TEST(DrawEllipse, AnEllipseReachesItsSemiAxesAndIsSymmetric) {
    TestState t;
    const std::set<Point> e = drawnEllipse(t, 300, 300, 40, 15);
    for (Point p : {Point{260, 300}, Point{340, 300}, Point{300, 285}, Point{300, 315}})
        EXPECT_TRUE(e.count(p)) << "(" << p.first << ", " << p.second << ")";
    for (const auto& [x, y] : e) {
        EXPECT_TRUE(e.count({600 - x, y}));
        EXPECT_TRUE(e.count({x, 600 - y}));
        EXPECT_GE(x, 260);
        EXPECT_LE(x, 340);
        EXPECT_GE(y, 285);
        EXPECT_LE(y, 315);
    }
}

TEST(DrawEllipse, ClipsToTheRegionBoundsWithTheBoundsIncluded) {
    constexpr Bounds kRegion{50, 100, 300, 400};
    struct Case {
        const char* rule;
        uint16_t cx, cy;
        int boundAxis; // 0: a column, 1: a row
        int bound;
    };
    constexpr Case kCases[] = {
        {"centred 5 right of the left bound", 55, 250, 0, 50},
        {"centred 5 left of the right bound", 295, 250, 0, 300},
        {"centred 5 below the top bound", 150, 105, 1, 100},
        {"centred 5 above the bottom bound", 150, 395, 1, 400},
        {"centred in the top-left corner", 52, 103, 0, 50},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        const std::set<Point> circle = drawnEllipse(t, c.cx, c.cy, 20, 20, kRegion);
        EXPECT_TRUE(allInside(circle, kRegion));
        // allInside alone would also pass if clipping dropped the bound itself, so one pixel has
        // to lie exactly on it. Radius 20 with the centre 5 away makes the circle cross the bound:
        // from x = 55 it would reach column 35.
        bool onBound = false;
        for (const auto& [x, y] : circle) onBound |= (c.boundAxis == 0 ? x : y) == c.bound;
        EXPECT_TRUE(onBound) << "pixels on the bound itself are drawn";
        EXPECT_FALSE(circle.empty());
    }
}

TEST(DrawEllipse, APixelOutsideTheRegionIsNeverWritten) {
    struct Case {
        const char* rule;
        uint16_t cx, cy, a, b;
        Bounds region;
    };
    // Only containment is checked, so a case that draws nothing passes too, as the last one does.
    // The circle at column 5 with radius 20 reaches column -15; such a position must not come back
    // as a large unsigned one inside the region.
    constexpr Case kCases[] = {
        {"a circle larger than the region", 300, 300, 200, 200, {250, 250, 350, 350}},
        {"a wide ellipse across a narrow region", 320, 280, 300, 100, {1, 20, 638, 290}},
        {"a circle near column 0 of the default region", 5, 300, 20, 20, kDefaultRegion},
        {"a circle near row 0 above the default region", 300, 5, 30, 30, kDefaultRegion},
        {"a one-pixel region", 100, 100, 10, 10, {100, 90, 100, 90}},
        {"a region the ellipse does not meet", 100, 100, 10, 10, {200, 200, 300, 300}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        EXPECT_TRUE(allInside(drawnEllipse(t, c.cx, c.cy, c.a, c.b, c.region), c.region));
    }
}

// (100, 90) is the circle's top point, so this region still meets the outline and the result must
// not be empty.
TEST(DrawEllipse, OnlyTheOnePixelOfAOnePixelRegionIsDrawn) {
    TestState t;
    EXPECT_EQ(drawnEllipse(t, 100, 100, 10, 10, {100, 90, 100, 90}), (std::set<Point>{{100, 90}}));
}

TEST(DrawEllipse, DrawsInDrawColourOverWhateverThePixelsHeld) {
    TestState t;
    State& s = t.s();
    for (uint16_t x = 80; x <= 120; ++x)
        for (uint16_t y = 80; y <= 120; ++y) storePixel(t.machine.video, x, y, 5);
    // Only the low four bits reach the picture: 0x1C is 28, and 28 - 16 = 12 is the colour read
    // back.
    s.shared.drawColour = 0x1C;
    setEllipse(s, 100, 100, 10, 10);
    drawEllipse(s);
    EXPECT_EQ(t.pixel(100, 90), 12);
    EXPECT_EQ(t.pixel(110, 100), 12);
    EXPECT_EQ(t.pixel(100, 100), 5);
}

TEST(DrawEllipse, RecordsNothing) {
    TestState t;
    State& s = t.s();
    const auto before = s.plate.bytes;
    const uint16_t undoBefore = s.plate.undoCount;
    setEllipse(s, 300, 200, 30, 40);
    drawEllipse(s);
    EXPECT_EQ(s.plate.appendIndex, 0);
    EXPECT_EQ(s.plate.undoCount, undoBefore);
    EXPECT_TRUE(s.plate.bytes == before) << "the plate buffer is unchanged";
}

// The circle tool: c at the centre, r at a point 30 pixels right of it (radius
// integerRoot(900) = 31), recorded with the region bounds as clip rectangle.
TEST(CircleTool, AppendsAnEllipseRecordWithTheClipRectangleRightBottomLeftTop) {
    struct Case {
        const char* rule;
        Bounds region;
        std::vector<uint8_t> clipBytes; // right, bottom, left, top, little-endian
        uint8_t topPixel;               // the circle's top point (300, 169)
    };
    // 638 is 0x027E and gives the bytes 7E 02; 544 is 0x0220 and gives 20 02. The second region
    // begins at column 431 and row 467, while the circle ends at column 331 and row 231, so none
    // of it is drawn.
    const Case kCases[] = {
        {"the default region", kDefaultRegion, {0x7E, 0x02, 0x20, 0x02, 0x01, 0x00, 0x14, 0x00}, 6},
        {"a region the circle misses: clipped away, still recorded", {431, 467, 638, 749},
         {0x7E, 0x02, 0xED, 0x02, 0xAF, 0x01, 0xD3, 0x01}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        State& s = t.s();
        setRegion(s, c.region);
        s.shared.drawColour = 6;
        s.shared.cursorX = 300;
        s.shared.cursorY = 200;
        circleCentre(s);
        // Only x moves, so the squared distance is 30 * 30 = 900. circleCentre must run first,
        // since it takes the cursor position as the centre before the cursor moves on.
        s.shared.cursorX = 330;
        circleRadius(s);
        // The type byte 0x01, then the centre 300 = 0x012C and 200 = 0x00C8, low byte first, then
        // 31 = 0x1F once for each semi-axis. With 8 clip bytes and the colour this makes 9 + 8 + 1
        // = 18.
        std::vector<uint8_t> expected = {0x01, 0x2C, 0x01, 0xC8, 0x00, 0x1F, 0x00, 0x1F, 0x00};
        expected.insert(expected.end(), c.clipBytes.begin(), c.clipBytes.end());
        expected.push_back(0x06);
        ASSERT_EQ(expected.size(), 18u);
        const uint8_t* stream = s.plate.stream();
        EXPECT_EQ(std::vector<uint8_t>(stream, stream + 18), expected);
        EXPECT_EQ(stream[18], 0xFF) << "the end byte follows the record";
        EXPECT_EQ(s.plate.appendIndex, 18);
        EXPECT_EQ(s.plate.undoCount, 1);
        EXPECT_EQ(s.plate.undoStack[0], 0) << "the undo entry is the record's start";
        EXPECT_EQ(t.pixel(300, 169), c.topPixel);
    }
}

TEST(CircleTool, ASecondRecordFollowsTheFirst) {
    TestState t;
    State& s = t.s();
    s.shared.cursorX = 300;
    s.shared.cursorY = 200;
    circleCentre(s);
    s.shared.cursorX = 330;
    circleRadius(s);
    s.shared.cursorX = 100;
    s.shared.cursorY = 100;
    circleCentre(s);
    s.shared.cursorX = 104;
    circleRadius(s);
    // The second record starts at 18, over the former end byte. Within a record, offset 1 is the
    // low byte of the centre's x and offset 5 that of the first semi-axis, hence 19 and 23.
    const uint8_t* stream = s.plate.stream();
    EXPECT_EQ(stream[18], 0x01);
    EXPECT_EQ(stream[19], 100);
    EXPECT_EQ(stream[23], 5) << "radius integerRoot(16) = 5";
    EXPECT_EQ(stream[36], 0xFF);
    EXPECT_EQ(s.plate.appendIndex, 36);
}

TEST(DrawEllipse, DamagedHugeSemiAxesEndQuicklyAndStayInsideTheClipRectangle) {
    struct Case {
        uint16_t cx, cy, a, b;
    };
    // 60000 * 60000 does not fit in 32 signed bits, and neither does 2 * 1100 * 1100 * 1100, about
    // 2.66 billion, so the terms of the walk wrap around. A centre of 60000 reads as -5536 in 16
    // signed bits.
    constexpr Case kCases[] = {
        {300, 300, 60000, 60000}, {300, 300, 65535, 1},     {300, 300, 1, 65535},
        {300, 300, 65535, 65535}, {320, 280, 1100, 1100},   {320, 280, 40000, 3},
        {320, 280, 3, 40000},     {60000, 60000, 100, 100}, {0, 0, 65535, 300},
    };
    constexpr Bounds kRegion{100, 100, 500, 450};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "centre (" << c.cx << ", " << c.cy << "), a " << c.a << ", b " << c.b);
        TestState t;
        State& s = t.s();
        setRegion(s, kRegion);
        setEllipse(s, c.cx, c.cy, c.a, c.b);
        const auto start = std::chrono::steady_clock::now();
        drawEllipse(s);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, std::chrono::seconds(2));
        EXPECT_TRUE(allInside(inkedSet(t), kRegion));
    }
}

} // namespace
} // namespace quorvan

namespace quorvan {
namespace {

// The ellipse's walk, step by step: four(x, y) at every step, each of the four pixels of a
// step clipped on its own.
template <class Four>
void walkEllipse(const State& s, Four four) {
    // Sums and products are formed in 64 bits and then cut to 32, so the terms wrap in a
    // controlled way where plain int32_t arithmetic would overflow, which C++ leaves undefined.
    auto wrap = [](int64_t v) { return int32_t(uint32_t(v)); };
    const auto& g = s.graphics;
    const uint32_t a = g.ellipseRadiusX, b = g.ellipseRadiusY;
    const int32_t A = wrap(int64_t(a) * a), B = wrap(int64_t(b) * b), A2 = wrap(2LL * A), B2 = wrap(2LL * B);
    // X holds 2 * b * b * x and Y holds 2 * a * a * y, so a step changes them by the constants B2
    // and A2. For a = b = 10 both constants are 200 and Y starts at 2000.
    int32_t x = 0, y = int32_t(b), X = 0, Y = wrap(int64_t(A2) * int64_t(b));
    // The sign of d tells on which side of the curve the midpoint between the two next candidate
    // pixels lies. For a = b = 10 it starts at 100 + 25 - 1000 = -875, and y stays 10 for x = 0 to
    // 3, then drops to 9 at x = 4.
    int32_t d = wrap(int64_t(B) + (A >> 2) - int64_t(A) * b);
    // The flat part, one column per step, ends when X catches up with Y, where the slope reaches
    // 45 degrees. The test on x limits the loop to a + 1 steps even when wrapped terms keep the
    // difference negative.
    while (wrap(int64_t(X) - Y) < 0 && x <= int32_t(a)) {
        four(x, y);
        if (d >= 0) {
            --y;
            Y = wrap(int64_t(Y) - A2);
            d = wrap(int64_t(d) - Y);
        }
        ++x;
        X = wrap(int64_t(X) + B2);
        d = wrap(int64_t(d) + X + B);
    }
    const int32_t T = wrap(int64_t(A) - B), S = wrap(int64_t(T) + (T >> 1));
    // Moves d from the midpoint of the flat part to that of the steep part. At radius 10 the walk
    // arrives at (7, 7) with d = 625 and X = Y = 1400, so d becomes 625 - 1400 = -775.
    d = wrap(int64_t(d) + (wrap(int64_t(S) - X - Y) >> 1));
    // The steep part goes one row down per step and one column out only when d is negative. It
    // ends after row offset 0 has been plotted, so it takes at most b + 1 steps whatever d does.
    for (;;) {
        four(x, y);
        if (d < 0) {
            ++x;
            X = wrap(int64_t(X) + B2);
            d = wrap(int64_t(d) + X);
        }
        --y;
        Y = wrap(int64_t(Y) - A2);
        d = wrap(int64_t(d) + A - Y);
        if (y < 0) break;
    }
}

void ellipseOnePixelAtATime(State& s) {
    auto plot = [&s](int32_t px, int32_t py) {
        const auto& c = s.shared;
        // Positions and bounds are both compared as signed 16-bit values: column 65535 counts as
        // -1 and a bound of 40000 as -25536. A region whose left bound exceeds its right one lets
        // nothing through.
        const int16_t x = int16_t(px), y = int16_t(py);
        if (x < int16_t(c.regionLeft) || x > int16_t(c.regionRight) || y < int16_t(c.regionTop) ||
            y > int16_t(c.regionBottom))
            return;
        writePixel(s, uint16_t(x), uint16_t(y), c.drawColour);
    };
    const int32_t cx = s.graphics.ellipseCentreX, cy = s.graphics.ellipseCentreY;
    walkEllipse(s, [&](int32_t x, int32_t y) {
        plot(cx - x, cy + y), plot(cx - x, cy - y), plot(cx + x, cy + y), plot(cx + x, cy - y);
    });
}

TEST(DrawEllipse, ClipsAsThePixelAtATimeWalkOnRandomEllipsesAndRegions) {
    std::mt19937 random(31);
    test::TwoPictures t(random);
    std::uniform_int_distribution<int> any(0, 65535), near(-60, 700), radius(0, 400), colour(0, 255), kind(0, 3);
    for (int i = 0; i < 600; ++i) {
        // A quarter of the coordinates come from the whole 16-bit range, the rest from -60 to 700,
        // where -60 turns into 65476. The region bounds are drawn independently, so left may
        // exceed right.
        auto coordinate = [&] { return uint16_t(kind(random) == 0 ? any(random) : near(random)); };
        const uint16_t cx = coordinate(), cy = coordinate();
        const uint16_t a = uint16_t(kind(random) == 0 ? any(random) : radius(random));
        const uint16_t b = uint16_t(kind(random) == 0 ? any(random) : radius(random));
        const Bounds region{coordinate(), coordinate(), coordinate(), coordinate()};
        const uint8_t ink = uint8_t(colour(random));
        for (TestState* one : {&t.drawn, &t.model}) {
            State& s = one->s();
            s.shared.drawColour = ink;
            setRegion(s, region);
            setEllipse(s, cx, cy, a, b);
        }
        drawEllipse(t.drawn.s());
        ellipseOnePixelAtATime(t.model.s());
        if (i % 20 == 19) {
            ASSERT_TRUE(t.samePixels()) << "after ellipse " << i << " at (" << cx << ", " << cy << "), " << a << " by " << b;
        }
    }
    ASSERT_TRUE(t.samePixels());
}

} // namespace
} // namespace quorvan
