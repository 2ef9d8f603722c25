// The crosshair and its coordinate readout: drawCursor leaves every pixel, the text cursor and
// the colour under the crosshair as drawCursorPlain does, wherever the crosshair is.
#include "graphics/cursors.h"

#include <gtest/gtest.h>

#include <random>

#include "graphics/screen.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

TEST(DrawCursor, MatchesThePlainDrawingOnRandomPictures) {
    struct Case {
        const char* where;
        int maxX, maxY; // the crosshair anywhere in 0..max
    };
    constexpr Case kCases[] = {
        {"in the picture", kScreenWidth - 1, kVideoRows - 1},
        {"over the readout's cells", 80, 20},
        {"past three digits and outside the picture", 65535, 65535},
    };
    std::mt19937 random(11);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.where);
        test::TwoPictures t(random);
        std::uniform_int_distribution<int> x(0, c.maxX), y(0, c.maxY), wide(995, 1005);
        for (int i = 0; i < 400; ++i) {
            uint16_t cx = uint16_t(x(random)), cy = uint16_t(y(random));
            if (i % 7 == 0) cx = uint16_t(wide(random));
            if (i % 11 == 0) cy = uint16_t(wide(random));
            for (test::TestState* one : {&t.fast, &t.plain}) {
                one->s().shared.cursorX = cx;
                one->s().shared.cursorY = cy;
                one->machine.setTextCursor(uint8_t(i % 5), uint8_t(i % 13));
            }
            drawCursor(t.fast.s());
            drawCursorPlain(t.plain.s());
            ASSERT_TRUE(t.samePixels()) << "crosshair at (" << cx << ", " << cy << ")";
            ASSERT_EQ(t.fast.s().graphics.cursorUnderColour, t.plain.s().graphics.cursorUnderColour);
            ASSERT_EQ(t.fast.machine.video.textRow, t.plain.machine.video.textRow);
            ASSERT_EQ(t.fast.machine.video.textColumn, t.plain.machine.video.textColumn);
            if (i % 3 == 0) { // the crosshair moves on: its pixel is put back
                eraseCursor(t.fast.s());
                eraseCursor(t.plain.s());
            }
        }
    }
}

} // namespace
} // namespace quorvan
