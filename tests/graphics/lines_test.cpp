// Lines: the staircases and the order in which they visit pixels, the dotted pattern's phase
// carried across lines, line tables, a damaged line, and the circle tool's integer root.
#include "graphics/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graphics/ellipse.h"
#include "graphics/screen.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;
using Point = std::pair<int, int>;

// Every pixel of the picture that is not colour 0, with its colour.
std::vector<std::pair<Point, uint8_t>> inkedPixels(const TestState& t) {
    std::vector<std::pair<Point, uint8_t>> out;
    const auto& pixels = t.machine.video.pixels;
    for (int y = 0; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (uint8_t c = pixels[y * kScreenWidth + x]; c != 0) out.push_back({{x, y}, c});
    return out;
}

std::set<Point> inkedSet(const TestState& t) {
    std::set<Point> out;
    for (const auto& [p, c] : inkedPixels(t)) out.insert(p);
    return out;
}

// The start goes into the pen cells, which drawLine moves to the end of the line, so they must be
// set again before each draw. The dot phase is not touched here: a test that needs a certain phase
// sets it itself.
void setLine(State& s, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour, uint8_t style) {
    s.shared.penX = x1;
    s.shared.penY = y1;
    s.graphics.lineEndX = x2;
    s.graphics.lineEndY = y2;
    s.shared.drawColour = colour;
    s.graphics.lineStyle = style;
}

struct LineCase {
    const char* rule;
    uint16_t x1, y1, x2, y2;
    std::vector<Point> visits; // in order, start first
};

// The table is built once, on the first call, and shared by two tests. The solid test compares
// only the set of positions, while the dotted one depends on their order as well.
const std::vector<LineCase>& lineCases() {
    static const std::vector<LineCase> cases = {
        {"a diagonal is a staircase that begins with a step in x", 10, 10, 13, 13,
         {{10, 10}, {11, 10}, {11, 11}, {12, 11}, {12, 12}, {13, 12}, {13, 13}}},
        {"a vertical line upward stays in its column", 5, 20, 5, 10,
         {{5, 20}, {5, 19}, {5, 18}, {5, 17}, {5, 16}, {5, 15}, {5, 14}, {5, 13}, {5, 12}, {5, 11}, {5, 10}}},
        {"a vertical line downward stays in its column", 7, 1, 7, 4, {{7, 1}, {7, 2}, {7, 3}, {7, 4}}},
        {"a horizontal line to the left", 50, 7, 40, 7,
         {{50, 7}, {49, 7}, {48, 7}, {47, 7}, {46, 7}, {45, 7}, {44, 7}, {43, 7}, {42, 7}, {41, 7}, {40, 7}}},
        {"a horizontal line to the right", 3, 5, 6, 5, {{3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {"a single point", 30, 30, 30, 30, {{30, 30}}},
        {"a shallow line steps in x, then in y when the error term is negative", 20, 40, 23, 41,
         {{20, 40}, {21, 40}, {21, 41}, {22, 41}, {23, 41}}},
        {"a shallow line of slope one half", 300, 50, 304, 52,
         {{300, 50}, {301, 50}, {301, 51}, {302, 51}, {303, 51}, {303, 52}, {304, 52}}},
        {"a steep line takes its one x step first", 200, 300, 201, 303,
         {{200, 300}, {201, 300}, {201, 301}, {201, 302}, {201, 303}}},
        {"a line up and to the left", 101, 203, 100, 200,
         {{101, 203}, {100, 203}, {100, 202}, {100, 201}, {100, 200}}},
        {"a line down and to the left", 403, 100, 400, 101,
         {{403, 100}, {402, 100}, {402, 101}, {401, 101}, {400, 101}}},
        {"a line up and to the right", 500, 600, 502, 598,
         {{500, 600}, {501, 600}, {501, 599}, {502, 599}, {502, 598}}},
    };
    return cases;
}

TEST(DrawLine, SolidLinesVisitExactlyTheirStaircaseAndLeaveThePenOnTheEnd) {
    for (const auto& c : lineCases()) {
        SCOPED_TRACE(c.rule);
        TestState t;
        setLine(t.s(), c.x1, c.y1, c.x2, c.y2, 5, 0);
        drawLine(t.s());
        const std::set<Point> expected(c.visits.begin(), c.visits.end());
        EXPECT_EQ(inkedSet(t), expected);
        for (const auto& [p, colour] : inkedPixels(t)) EXPECT_EQ(colour, 5);
        // This checks the table as much as the line: a step changes x or y but never both, so (10,
        // 10) to (13, 13) takes 3 + 3 + 1 = 7 positions. The coordinates are promoted to int, so a
        // difference may be negative before abs.
        EXPECT_EQ(c.visits.size(), size_t(std::abs(c.x2 - c.x1) + std::abs(c.y2 - c.y1) + 1))
            << "a 4-connected line visits |dx| + |dy| + 1 positions";
        EXPECT_EQ(t.s().shared.penX, c.x2);
        EXPECT_EQ(t.s().shared.penY, c.y2);
    }
}

// A dotted line draws every second position of its staircase, so it shows the visiting order.
TEST(DrawLine, DottedLinesDrawEverySecondPositionInVisitingOrder) {
    for (const auto& c : lineCases()) {
        for (uint8_t phase : {1, 0}) {
            SCOPED_TRACE(testing::Message() << c.rule << ", dot phase " << int(phase));
            TestState t;
            t.s().graphics.dotPhase = phase;
            setLine(t.s(), c.x1, c.y1, c.x2, c.y2, 3, 1);
            drawLine(t.s());
            std::set<Point> expected;
            // Phase 1 draws positions 0, 2, 4 and so on, phase 0 the others. On the diagonal from
            // (10, 10), phase 1 shows (10, 10), (11, 11), (12, 12) and (13, 13), and phase 0 the
            // three corners between them.
            for (size_t i = phase == 1 ? 0 : 1; i < c.visits.size(); i += 2) expected.insert(c.visits[i]);
            EXPECT_EQ(inkedSet(t), expected);
            EXPECT_EQ(t.s().graphics.dotPhase, (phase + c.visits.size()) % 2)
                << "the phase flips once at every position";
            EXPECT_EQ(t.s().shared.penX, c.x2);
            EXPECT_EQ(t.s().shared.penY, c.y2);
        }
    }
}

TEST(DrawLine, AnyNonZeroStyleIsDotted) {
    for (uint8_t style : {1, 2, 0x80, 0xFF}) {
        SCOPED_TRACE(testing::Message() << "style " << int(style));
        TestState t;
        setLine(t.s(), 10, 10, 13, 10, 2, style);
        drawLine(t.s());
        EXPECT_EQ(inkedSet(t), (std::set<Point>{{10, 10}, {12, 10}}));
    }
}

TEST(DotPhase, StartsAt1AndASolidLineFlipsItAtEveryPositionToo) {
    // The phase counts positions, not dots: 3 positions turn 1 into 0, 4 leave it at 0, and a
    // single point brings it back to 1. All three lines use one state, because the carried phase
    // is what is tested.
    TestState t;
    EXPECT_EQ(t.s().graphics.dotPhase, 1);
    setLine(t.s(), 10, 10, 12, 10, 4, 0); // three positions
    drawLine(t.s());
    EXPECT_EQ(t.s().graphics.dotPhase, 0);
    setLine(t.s(), 10, 20, 10, 23, 4, 0); // four positions
    drawLine(t.s());
    EXPECT_EQ(t.s().graphics.dotPhase, 0);
    setLine(t.s(), 50, 50, 50, 50, 4, 0); // one position
    drawLine(t.s());
    EXPECT_EQ(t.s().graphics.dotPhase, 1);
}

TEST(DotPhase, ADottedPointIsDrawnOnlyInPhase1AndFlipsThePhaseOnce) {
    for (uint8_t phase : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "dot phase " << int(phase));
        TestState t;
        t.s().graphics.dotPhase = phase;
        // The phase flips whether or not the point is drawn, since a position counts even when it
        // is left blank.
        setLine(t.s(), 77, 88, 77, 88, 6, 1);
        drawLine(t.s());
        EXPECT_EQ(t.pixel(77, 88), phase == 1 ? 6 : 0);
        EXPECT_EQ(inkedSet(t).size(), phase == 1 ? 1u : 0u);
        EXPECT_EQ(t.s().graphics.dotPhase, 1 - phase);
    }
}

TEST(DotPhase, IsNeverResetSoASolidLineBeforeADottedOneShiftsItsDots) {
    TestState t;
    setLine(t.s(), 0, 500, 4, 500, 2, 0); // five positions: phase 1 -> 0
    drawLine(t.s());
    setLine(t.s(), 100, 100, 106, 100, 9, 1);
    drawLine(t.s());
    // The solid line used five positions, so the dotted one begins in phase 0 and its dots fall on
    // the odd offsets: 101, 103 and 105.
    for (int x = 100; x <= 106; ++x) EXPECT_EQ(t.pixel(x, 100), (x - 100) % 2 == 1 ? 9 : 0) << "x " << x;
}

TEST(DotPhase, TwoDottedLinesOfOneGeometryInARow) {
    struct Case {
        const char* rule;
        uint16_t x1, y1, x2, y2;
        bool oppositePhases;
    };
    constexpr Case kCases[] = {
        {"an odd number of positions: the second line fills the gaps of the first", 10, 10, 14, 10, true},
        {"an odd number of positions on a staircase", 10, 10, 13, 13, true},
        {"an even number of positions: both lines dot the same positions", 10, 10, 13, 10, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        setLine(t.s(), c.x1, c.y1, c.x2, c.y2, 2, 1);
        drawLine(t.s());
        const std::set<Point> first = inkedSet(t);
        setLine(t.s(), c.x1, c.y1, c.x2, c.y2, 3, 1);
        drawLine(t.s());
        std::set<Point> second, stillFirst;
        // A pixel drawn by both lines ends up in colour 3, so those still in colour 2 are the ones
        // the second line passed over. Five positions turn phase 1 into 0 and give opposite dots;
        // four bring it back to 1.
        for (const auto& [p, colour] : inkedPixels(t)) (colour == 3 ? second : stillFirst).insert(p);
        if (c.oppositePhases) {
            EXPECT_EQ(stillFirst, first) << "the second line draws none of the first's positions";
            EXPECT_EQ(first.size() + second.size(), size_t(std::abs(c.x2 - c.x1) + std::abs(c.y2 - c.y1) + 1))
                << "together they cover every position";
        } else {
            EXPECT_EQ(second, first);
            EXPECT_TRUE(stillFirst.empty());
        }
    }
}

TEST(DrawLineTable, DrawsInOrderAndLeavesColourStyleAndPenOfTheLastLine) {
    const FrameLine table[] = {
        {10, 10, 14, 10, 4, 0},  // solid, five positions: phase 1 -> 0
        {20, 30, 20, 36, 9, 1},  // dotted from phase 0: rows 31, 33, 35
        {40, 50, 43, 50, 12, 7}, // dotted from phase 1 (seven positions before): 40, 42
    };
    TestState t;
    // Colour 1 belongs to no entry of the table, so the 12 read afterwards must come from the last
    // one. The cells of the last entry stay in the state, the style as the 7 it was given.
    t.s().shared.drawColour = 1;
    drawLineTable(t.s(), table);
    using ColouredSet = std::set<std::pair<Point, uint8_t>>;
    ColouredSet expected;
    for (int x = 10; x <= 14; ++x) expected.insert({{x, 10}, 4});
    for (int y : {31, 33, 35}) expected.insert({{20, y}, 9});
    for (int x : {40, 42}) expected.insert({{x, 50}, 12});
    const auto inked = inkedPixels(t);
    EXPECT_EQ(ColouredSet(inked.begin(), inked.end()), expected);
    EXPECT_EQ(t.s().shared.drawColour, 12);
    EXPECT_EQ(t.s().graphics.lineStyle, 7);
    EXPECT_EQ(t.s().shared.penX, 43);
    EXPECT_EQ(t.s().shared.penY, 50);
    EXPECT_EQ(t.s().graphics.lineEndX, 43);
    EXPECT_EQ(t.s().graphics.lineEndY, 50);
    // 5 + 7 + 4 = 16 positions in all, an even number, so the phase is back at its starting value.
    EXPECT_EQ(t.s().graphics.dotPhase, 1);
}

TEST(DrawLineTable, ALaterLineOverwritesAnEarlierOne) {
    const FrameLine table[] = {{0, 5, 9, 5, 2, 0}, {5, 5, 5, 5, 11, 0}};
    TestState t;
    drawLineTable(t.s(), table);
    EXPECT_EQ(t.pixel(4, 5), 2);
    EXPECT_EQ(t.pixel(5, 5), 11);
    EXPECT_EQ(t.pixel(6, 5), 2);
}

TEST(DrawLine, ADamagedLineToX65535RunsLeftAndWritesNothingOutsideThePicture) {
    TestState t;
    setLine(t.s(), 600, 100, 65535, 100, 7, 0);
    drawLine(t.s()); // 16-bit difference -601: leftward, through column 0 to 65535
    std::set<Point> expected;
    for (int x = 0; x <= 600; ++x) expected.insert({x, 100});
    EXPECT_EQ(inkedSet(t), expected) << "only row 100 from column 600 down to 0";
    EXPECT_EQ(t.s().shared.penX, 65535);
    EXPECT_EQ(t.s().shared.penY, 100);
    // 601 steps make 602 positions: columns 600 to 0 are 601 of them, and 65535, one left of
    // column 0, is the last and is not drawn.
    EXPECT_EQ(t.s().graphics.dotPhase, (1 + 602) % 2) << "602 positions visited";
}

TEST(DrawLine, DamagedLinesBelowThePictureWriteNothingThere) {
    struct Case {
        const char* rule;
        uint16_t x1, y1, x2, y2;
    };
    // Pixels are stored row by row, so column 700 of one row shares its index with column 60 of
    // the next. An unchecked write would therefore show up as ink outside the line's bounding box.
    // The pen still has to arrive at the end, even outside the picture.
    constexpr Case kCases[] = {
        {"a vertical line running from row 810 down past row 818", 20, 810, 20, 830},
        {"a line right of the picture", 700, 10, 710, 12},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        setLine(t.s(), c.x1, c.y1, c.x2, c.y2, 8, 0);
        drawLine(t.s());
        for (const auto& [p, colour] : inkedPixels(t)) {
            EXPECT_GE(p.first, std::min(c.x1, c.x2));
            EXPECT_LE(p.first, std::max(c.x1, c.x2));
            EXPECT_GE(p.second, std::min(c.y1, c.y2));
            EXPECT_LE(p.second, std::max(c.y1, c.y2));
        }
        EXPECT_EQ(t.s().shared.penX, c.x2);
        EXPECT_EQ(t.s().shared.penY, c.y2);
    }
}

// ---------------------------------------------------------------------------------------------
// Lines that leave the picture: drawLine walks only the stretch inside it, and leaves the
// pixels, the pen and the dot phase as the walk of every position does.

// The error-term walk one position at a time, each position tested on its own: the reference
// drawLine's walk of only the stretch of a line inside the picture is held to.
void walkEveryPosition(State& s) {
    uint16_t x = s.shared.penX, y = s.shared.penY;
    const uint16_t endX = s.graphics.lineEndX, endY = s.graphics.lineEndY;
    // The difference is taken modulo 65536 and read as signed, so the walk goes the shorter way
    // round. A difference of 32768 reads as -32768 and runs towards lower coordinates; its
    // negation fits because dx and dy are 32 bits wide.
    int32_t dx = int16_t(endX - x), dy = int16_t(endY - y), sx = 1, sy = 1, f = 0;
    if (dx < 0) {
        sx = -1;
        dx = -dx;
    } else if (dx == 0) {
        // With dx = 0 the error term stays at -1, since a step in y adds dx, so the walk never
        // leaves its column. A horizontal line starts at 0 and stays there, because a step in x
        // takes off dy = 0.
        f = -1;
    }
    if (dy < 0) {
        sy = -1;
        dy = -dy;
    }
    uint8_t phase = s.graphics.dotPhase;
    for (;;) {
        if (s.graphics.lineStyle == 0 || phase == 1) writePixel(s, x, y, s.shared.drawColour);
        // The flip comes before the end test, so the last position counts too and a single point
        // flips the phase once.
        phase ^= 1;
        if (x == endX && y == endY) break;
        // The sign of f picks the axis of the step. From (20, 40) to (23, 41), with dx = 3 and dy
        // = 1, f runs 0, -1, 2, 1, 0 and the steps are x, y, x, x. The start at 0 makes a sloping
        // line begin in x.
        if (f < 0) {
            y = uint16_t(y + sy);
            f += dx;
        } else {
            x = uint16_t(x + sx);
            f -= dy;
        }
    }
    s.shared.penX = x;
    s.shared.penY = y;
    s.graphics.dotPhase = phase;
}


// One line, with the same cells, drawn by drawLine into one picture and by the walk of every
// position into the other; a failure when the pen or the dot phase come out different.
testing::AssertionResult drawBoth(test::TwoPictures& t, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                                  uint8_t colour, uint8_t style, uint8_t phase) {
    // Both states get the same cells and the same phase for every line, while the ink of earlier
    // lines stays in both pictures. Pixels are not compared here: the callers ask samePixels for
    // that.
    for (TestState* one : {&t.drawn, &t.model}) {
        setLine(one->s(), x1, y1, x2, y2, colour, style);
        one->s().graphics.dotPhase = phase;
    }
    drawLine(t.drawn.s());
    walkEveryPosition(t.model.s());
    const auto& a = t.drawn.s();
    const auto& b = t.model.s();
    if (a.shared.penX != b.shared.penX || a.shared.penY != b.shared.penY || a.graphics.dotPhase != b.graphics.dotPhase)
        return testing::AssertionFailure() << "pen or dot phase differ";
    return testing::AssertionSuccess();
}

TEST(DrawLine, MatchesTheWalkOfEveryPositionOnRandomLines) {
    struct Case {
        const char* kind;
        int maxLength; // largest |dx| and |dy|; 0 for ends anywhere in the picture
        bool anyCoordinate; // ends anywhere in 16 bits, as a damaged plate may hold them
        int lines;
    };
    constexpr Case kCases[] = {
        {"short lines, where runs of one and two positions meet", 12, false, 20000},
        {"lines of up to 80 positions each way", 80, false, 8000},
        {"lines anywhere in the picture", 0, false, 3000},
        {"damaged lines with ends anywhere in 16 bits", 0, true, 300},
    };
    std::mt19937 random(12);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        test::TwoPictures t(random);
        std::uniform_int_distribution<int> x(0, kScreenWidth - 1), y(0, kVideoRows - 1), any(0, 65535),
            offset(-c.maxLength, c.maxLength), colour(0, 255), style(0, 3), phase(0, 1);
        for (int i = 0; i < c.lines; ++i) {
            int x1 = x(random), y1 = y(random), x2 = x(random), y2 = y(random);
            if (c.maxLength > 0) {
                // The clamp keeps the second end in the picture, so a line near an edge may come
                // out shorter than the offset that was drawn for it.
                x2 = std::clamp(x1 + offset(random), 0, kScreenWidth - 1);
                y2 = std::clamp(y1 + offset(random), 0, kVideoRows - 1);
            }
            if (c.anyCoordinate) {
                // x1 moves to anywhere in 16 bits in about half of the lines, and y2 likewise but
                // independently; the other two coordinates stay in the picture.
                x1 = any(random) % 2 ? any(random) : x1;
                y2 = any(random) % 2 ? any(random) : y2;
            }
            const uint8_t lineStyle = style(random) == 0 ? 1 : 0; // a quarter dotted
            ASSERT_TRUE(drawBoth(t, uint16_t(x1), uint16_t(y1), uint16_t(x2), uint16_t(y2), uint8_t(colour(random)),
                               lineStyle, uint8_t(phase(random))))
                << "line " << i << " from (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
            // drawBoth compares pen and phase after every line; the whole pictures are compared
            // after each fiftieth line and after the last one of a case.
            if (i % 50 == 49 || i + 1 == c.lines) {
                ASSERT_TRUE(t.samePixels()) << "after line " << i;
            }
        }
    }
}

TEST(DrawLine, PassesOverTheStretchesOutsideThePictureAsTheWalkOfEveryPosition) {
    std::mt19937 random(21);
    test::TwoPictures t(random);
    // Coordinates near the picture's edges and the 16-bit wrap, where runs leave and enter it.
    const int near[] = {0, 1, 5, 300, 634, 638, 639, 640, 641, 700, 745, 817, 818, 819, 820, 900,
                        32767, 32768, 65000, 65530, 65535};
    std::uniform_int_distribution<int> pick(0, int(std::size(near)) - 1), jitter(-6, 6), any(0, 65535),
        colour(0, 255), style(0, 1), phase(0, 1), kind(0, 2);
    for (int i = 0; i < 1500; ++i) {
        int c[4];
        // Adding up to 6 either way and keeping 16 bits carries a value across the wrap: 0 - 6
        // becomes 65530, a position just left of or above the picture. A third of the coordinates
        // come from the whole range instead.
        for (int& v : c) v = kind(random) == 0 ? any(random) : (near[pick(random)] + jitter(random)) & 0xFFFF;
        if (kind(random) == 0) { // a short line somewhere near the first end
            // The second end lies up to 6 * 40 = 240 positions away on each axis, cut to 16 bits,
            // so a line that starts near an edge can also end near it.
            c[2] = (c[0] + jitter(random) * (1 + any(random) % 40)) & 0xFFFF;
            c[3] = (c[1] + jitter(random) * (1 + any(random) % 40)) & 0xFFFF;
        }
        const uint8_t ink = uint8_t(colour(random)), lineStyle = uint8_t(style(random)), dots = uint8_t(phase(random));
        for (TestState* one : {&t.drawn, &t.model}) {
            setLine(one->s(), uint16_t(c[0]), uint16_t(c[1]), uint16_t(c[2]), uint16_t(c[3]), ink, lineStyle);
            one->s().graphics.dotPhase = dots;
        }
        drawLine(t.drawn.s());
        walkEveryPosition(t.model.s());
        const auto& a = t.drawn.s();
        const auto& b = t.model.s();
        ASSERT_TRUE(a.shared.penX == b.shared.penX && a.shared.penY == b.shared.penY &&
                    a.graphics.dotPhase == b.graphics.dotPhase)
            << "line " << i << " from (" << c[0] << ", " << c[1] << ") to (" << c[2] << ", " << c[3] << ")";
        if (i % 25 == 24) {
            ASSERT_TRUE(t.samePixels()) << "after line " << i;
        }
    }
    ASSERT_TRUE(t.samePixels());
}


// Damaged lines of every kind against the walk of every position: the pen, the dot phase and
// every pixel after each line.
TEST(DrawLine, MatchesTheWalkOfEveryPositionOnDamagedLinesOfEveryKind) {
    enum Kind { kAnywhere, kOneEndInside, kThroughACorner, kEvenSlope, kWrapping, kStraight, kLongest };
    struct Case {
        const char* kind;
        Kind shape;
        int lines;
    };
    constexpr Case kCases[] = {
        {"both ends anywhere in 16 bits", kAnywhere, 500},
        {"one end in the picture, the other anywhere", kOneEndInside, 500},
        {"diagonals from outside through a corner of the picture", kThroughACorner, 500},
        {"slopes of small whole ratios through the picture, whose error term meets 0 at an edge",
         kEvenSlope, 800},
        {"lines that leave through 0 or 65535 and wrap around", kWrapping, 400},
        {"vertical and horizontal lines anywhere", kStraight, 400},
        {"a difference of 32768 in x or in y", kLongest, 300},
    };
    std::mt19937 random(1111);
    std::uniform_int_distribution<int> any(0, 65535), inX(0, kScreenWidth - 1), inY(0, kVideoRows - 1),
        small(0, 40), far(32768, 65535), coin(0, 1), colour(0, 255);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.kind);
        test::TwoPictures t(random);
        for (int n = 0; n < c.lines; ++n) {
            // All four coordinates start out anywhere in 16 bits, and a shape replaces only those
            // it fixes. They are plain ints that may go negative or beyond 65535; the casts at the
            // draw cut them to 16 bits.
            int x1 = any(random), y1 = any(random), x2 = any(random), y2 = any(random);
            switch (c.shape) {
            case kAnywhere: break;
            case kOneEndInside:
                if (coin(random)) {
                    x1 = inX(random), y1 = inY(random);
                } else {
                    x2 = inX(random), y2 = inY(random);
                }
                break;
            case kThroughACorner: {
                // From just outside a corner, across it into the picture or past it.
                const bool right = coin(random), bottom = coin(random);
                const int cornerX = right ? kScreenWidth - 1 : 0, cornerY = bottom ? kVideoRows - 1 : 0;
                const int out = 1 + small(random), back = small(random) * (1 + small(random));
                const int ox = right ? 1 : -1, oy = bottom ? 1 : -1;
                // ox and oy point away from the picture. At the corner (639, 818), out = 3 with
                // one column more gives (643, 821). The other end lies on the far side of the
                // corner, up to two rows off the diagonal, so the line passes the corner itself or
                // close beside it.
                x1 = cornerX + ox * (out + small(random) % 3), y1 = cornerY + oy * out;
                x2 = cornerX - ox * back, y2 = cornerY - oy * (back + small(random) % 5 - 2);
                if (coin(random)) std::swap(x1, x2), std::swap(y1, y2);
                break;
            }
            case kEvenSlope: {
                // k * (p, q) on both sides of a point of the picture, from and to anywhere.
                const int p = 1 + small(random) % 4, q = 1 + small(random) % 4;
                // before + after stays within limit, so neither difference exceeds 32768: for p =
                // 1 and q = 2 the limit is 16384. Up to 32767 the signed 16-bit difference keeps
                // its direction; at exactly 32768 it reads as negative.
                const int limit = 32768 / std::max(p, q);
                std::uniform_int_distribution<int> reach(0, limit);
                const int sx = coin(random) ? 1 : -1, sy = coin(random) ? 1 : -1;
                const int x0 = inX(random), y0 = inY(random), before = reach(random) % (limit + 1);
                const int after = std::uniform_int_distribution<int>(0, limit - before)(random);
                // Both ends are whole multiples of (p, q) away from (x0, y0). While the
                // differences stay below 32768, the walk passes through this point of the picture
                // with its error term back at 0, where a tie decides the next step.
                x1 = x0 - sx * p * before, y1 = y0 - sy * q * before;
                x2 = x0 + sx * p * after, y2 = y0 + sy * q * after;
                break;
            }
            case kWrapping:
                // A 16-bit difference the other way round from the picture's side of the end.
                x1 = inX(random), y1 = inY(random);
                if (coin(random)) {
                    // A distance of 32768 or more is read the other way round: 40000 to the right
                    // becomes 40000 - 65536 = -25536, a walk to the left through column 0 and on
                    // from 65535.
                    x2 = x1 + (coin(random) ? 1 : -1) * far(random);
                } else {
                    y2 = y1 + (coin(random) ? 1 : -1) * far(random);
                }
                break;
            case kStraight:
                if (coin(random)) {
                    x2 = x1;
                    // Half of the vertical lines are moved to a column of the picture; the others
                    // keep a column from the whole range. The rows stay anywhere in both cases.
                    if (coin(random)) x1 = x2 = inX(random);
                } else {
                    y2 = y1;
                    if (coin(random)) y1 = y2 = inY(random);
                }
                break;
            case kLongest: {
                if (coin(random)) x1 = inX(random), y1 = inY(random);
                const int which = small(random) % 3; // in x, in y or in both
                // which = 0 sets x, 1 sets y and 2 sets both. A difference of 32768 is walked as
                // 32768 steps towards lower coordinates, the longest way along one axis; with both
                // axes the walk visits 65537 positions.
                if (which != 1) x2 = x1 + 32768;
                if (which != 0) y2 = y1 + 32768;
                break;
            }
            }
            ASSERT_TRUE(drawBoth(t, uint16_t(x1), uint16_t(y1), uint16_t(x2), uint16_t(y2), uint8_t(colour(random)),
                               uint8_t(coin(random)), uint8_t(coin(random))))
                << "line " << n << " from (" << x1 << ", " << y1 << ") to (" << x2 << ", " << y2 << ")";
            ASSERT_TRUE(t.samePixels()) << "line " << n << " from (" << (x1 & 0xFFFF) << ", " << (y1 & 0xFFFF)
                                        << ") to (" << (x2 & 0xFFFF) << ", " << (y2 & 0xFFFF) << ")";
        }
    }
}

// Lines that start on either side of an edge of the picture or of the 16-bit wrap: the first
// step back in may be due at once or only after a step of the other coordinate.
TEST(DrawLine, MatchesTheWalkOfEveryPositionFromEitherSideOfEveryEdge) {
    // The values stand on both sides of each edge: 639 and 640, 818 and 819, 65535 and 0. The 9 *
    // 9 = 81 starting points get 16 ends each, 1296 lines in all.
    const int xs[] = {0, 1, 300, 638, 639, 640, 641, 65534, 65535}, ys[] = {0, 1, 400, 817, 818, 819, 820, 65534, 65535};
    std::mt19937 random(77);
    std::uniform_int_distribution<int> any(0, 65535), inX(0, kScreenWidth - 1), inY(0, kVideoRows - 1),
        near(-50, 50), kind(0, 3), coin(0, 1);
    test::TwoPictures t(random);
    for (int x1 : xs)
        for (int y1 : ys)
            for (int n = 0; n < 16; ++n) {
                int x2, y2;
                switch (kind(random)) {
                case 0: x2 = any(random), y2 = any(random); break;
                case 1: x2 = inX(random), y2 = inY(random); break;
                case 2: x2 = x1 + near(random), y2 = y1 + near(random); break;
                default: { // a diagonal, whose error term comes back to 0 at every second step
                    // With both differences equal to k, a step in x takes f from 0 to -k and the
                    // following step in y brings it back to 0. k = 0 gives a single point.
                    const int k = any(random) % 2000;
                    x2 = x1 + (coin(random) ? k : -k), y2 = y1 + (coin(random) ? k : -k);
                }
                }
                ASSERT_TRUE(drawBoth(t, uint16_t(x1), uint16_t(y1), uint16_t(x2), uint16_t(y2), uint8_t(1 + n),
                                   uint8_t(n & 1), uint8_t(coin(random))))
                    << "line from (" << x1 << ", " << y1 << ") to (" << (x2 & 0xFFFF) << ", " << (y2 & 0xFFFF) << ")";
                ASSERT_TRUE(t.samePixels()) << "line from (" << x1 << ", " << y1 << ") to (" << (x2 & 0xFFFF) << ", "
                                            << (y2 & 0xFFFF) << ")";
            }
}

TEST(DrawLine, MatchesTheWalkOfEveryPositionAtThePictureEdgesAndOnEveryOctant) {
    // Lines from the corners and along the edges, and short lines of every slope from one point.
    std::vector<std::array<int, 4>> lines;
    const int xs[] = {0, 1, 638, 639}, ys[] = {0, 1, 749, 750, 817, 818};
    for (int x1 : xs)
        for (int y1 : ys)
            for (int x2 : xs)
                for (int y2 : ys) lines.push_back({x1, y1, x2, y2});
    // The 19 by 19 ends round (300, 400) take in both signs of each difference, with vertical,
    // horizontal and diagonal lines and the single point among them.
    for (int dx = -9; dx <= 9; ++dx)
        for (int dy = -9; dy <= 9; ++dy) lines.push_back({300, 400, 300 + dx, 400 + dy});
    for (int k = 1; k <= 40; ++k) {
        // The runs in x between two steps in y are about 600 / k long, so at k = 7 runs of 85 and
        // 86 have to mix. The next line does the same with the long side in y.
        lines.push_back({10, 10, 10 + 600, 10 + k}); // long runs with every remainder
        lines.push_back({20, 10, 20 + k, 10 + 700});
    }
    std::mt19937 random(3);
    for (uint8_t style : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "style " << int(style));
        test::TwoPictures t(random);
        for (const auto& l : lines) {
            // Each line starts in phase 1 again, so the dots of one line do not depend on the
            // length of the line before it.
            ASSERT_TRUE(drawBoth(t, uint16_t(l[0]), uint16_t(l[1]), uint16_t(l[2]), uint16_t(l[3]), 9, style, 1));
            ASSERT_TRUE(t.samePixels()) << "line from (" << l[0] << ", " << l[1] << ") to (" << l[2] << ", "
                                        << l[3] << ")";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// integerRoot

TEST(IntegerRoot, KnownValues) {
    struct Case {
        uint32_t n;
        uint16_t root;
    };
    // The result is one more than the whole root: 99 gives 9 + 1 = 10 and 100 gives 10 + 1 = 11.
    // From 65536 on, n is first reduced: 65536 - 1 = 65535 still gives 256, and 65537 - 1 = 65536
    // gives 257.
    constexpr Case kCases[] = {
        {0, 1},     {1, 2},     {2, 2},     {3, 2},      {4, 3},       {99, 10},
        {100, 11},  {65535, 256}, {65536, 256}, {65537, 257}, {966770, 984},
    };
    for (const auto& c : kCases) EXPECT_EQ(integerRoot(c.n), c.root) << "n = " << c.n;
}

// floor(sqrt(m)) in integers.
uint32_t floorRoot(uint32_t m) {
    // The root in double is a starting guess, which the two loops correct down or up until r * r
    // <= m < (r + 1) * (r + 1). The products are 64 bits wide because 65536 * 65536 does not fit
    // in 32.
    auto r = static_cast<uint32_t>(std::sqrt(static_cast<double>(m)));
    while (uint64_t(r) * r > m) --r;
    while (uint64_t(r + 1) * (r + 1) <= m) ++r;
    return r;
}

// One is taken off for each full 65536 in n. For 966770 that is 14, which leaves 966756 with the
// whole root 983, so the result is 984.
uint32_t closedForm(uint32_t n) { return floorRoot(n - n / 65536) + 1; }

TEST(IntegerRoot, MatchesTheClosedFormBelow2To24) {
    std::vector<uint32_t> values;
    for (uint32_t n = 0; n < 70000; ++n) values.push_back(n);
    // Around every point where floor(sqrt(n - floor(n / 65536))) changes.
    for (uint32_t k = 1; k < 4096; ++k) {
        const uint32_t square = k * k;
        // This undoes the reduction, to find where the root reaches k: for k = 256 the square is
        // 65536 and n is 65536 + 1 = 65537, the first value that gives 257.
        const uint32_t n = square + square / 65535;
        // The offsets cover n - 3 to n + 3. The first test keeps the unsigned subtraction from
        // going below 0, and the second keeps the value under the top of the range.
        for (uint32_t d = 0; d < 7; ++d)
            if (n + d >= 3 && n + d - 3 < (1u << 24)) values.push_back(n + d - 3);
    }
    // Around every multiple of 65536, where one more is taken off.
    for (uint32_t m = 1; m < 256; ++m)
        for (uint32_t d = 0; d < 5; ++d) values.push_back(m * 65536 + d - 2);
    // Spread over the whole range by a fixed linear congruential sequence.
    uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i) {
        // The product wraps modulo 2 to the 32nd, which is defined for unsigned arithmetic. The
        // shift by 8 leaves 24 bits, so every value lands in the tested range.
        seed = seed * 1103515245u + 12345u;
        values.push_back(seed >> 8);
    }
    values.push_back((1u << 24) - 1);
    for (uint32_t n : values) {
        ASSERT_LT(n, 1u << 24);
        ASSERT_EQ(integerRoot(n), closedForm(n)) << "n = " << n;
    }
}

} // namespace
} // namespace quorvan
