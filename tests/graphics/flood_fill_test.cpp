// The flood fill: the column-guided fill without a stack, the seed it leaves for the record, its
// vertical limits, the picture's edges; the fill tool's record and cursor, and a fill refused
// on a full plate.
#include "graphics/flood_fill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "document/plate_buffer.h"
#include "editor/drawing_tools.h"
#include "graphics/cursors.h"
#include "graphics/screen.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;
using Picture = std::vector<uint8_t>;

Picture picture(const TestState& t) {
    return Picture(t.machine.video.pixels.begin(), t.machine.video.pixels.end());
}

void outline(State& s, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int x = x0; x <= x1; ++x) {
        writePixel(s, x, y0, colour);
        writePixel(s, x, y1, colour);
    }
    for (int y = y0; y <= y1; ++y) {
        writePixel(s, x0, y, colour);
        writePixel(s, x1, y, colour);
    }
}

void hline(State& s, int x0, int x1, int y, uint8_t colour) {
    for (int x = x0; x <= x1; ++x) writePixel(s, x, y, colour);
}

// Pixels of rows y0..y1, columns x0..x1 that do not have `colour`, counted.
int pixelsNotOf(const TestState& t, int x0, int y0, int x1, int y1, uint8_t colour) {
    // A result of 0 means the whole rectangle has the colour; all four limits are included.
    int wrong = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (t.pixel(x, y) != colour) ++wrong;
    return wrong;
}

// The rectangle of the examples, outlined in colour 1 from (10, 10) to (30, 30), in a region
// whose vertical limits lie outside it.
class RectangleFill : public ::testing::Test {
protected:
    // The limits 0 and 749 lie well outside rows 10 to 30, so in these tests a pass is ended by
    // the outline or by a pixel in the seed column, not by a region limit. The interior is columns
    // and rows 11 to 29.
    void SetUp() override {
        s().shared.regionTop = 0;
        s().shared.regionBottom = 749;
        outline(s(), 10, 10, 30, 30, 1);
    }
    State& s() { return t.s(); }
    // A fill as replay runs it: seed and colour in the cells.
    void replayFill(uint16_t x, uint16_t y, uint8_t colour) {
        // floodFill takes its seed from the cursor cells and its colour from drawColour. Unlike
        // fillAtCursor, this path appends no record and draws no crosshair.
        s().shared.cursorX = x;
        s().shared.cursorY = y;
        s().shared.drawColour = colour;
        floodFill(s());
    }
    void expectOutlineKept() {
        // The outline must still be colour 1 and its surroundings colour 0, so a run that leaks
        // through an edge or passes over it is caught on whichever side it comes out.
        EXPECT_EQ(pixelsNotOf(t, 10, 10, 30, 10, 1), 0) << "top edge";
        EXPECT_EQ(pixelsNotOf(t, 10, 30, 30, 30, 1), 0) << "bottom edge";
        EXPECT_EQ(pixelsNotOf(t, 10, 10, 10, 30, 1), 0) << "left edge";
        EXPECT_EQ(pixelsNotOf(t, 30, 10, 30, 30, 1), 0) << "right edge";
        EXPECT_EQ(pixelsNotOf(t, 0, 0, 639, 9, 0), 0) << "nothing above the rectangle";
        EXPECT_EQ(pixelsNotOf(t, 0, 31, 639, 60, 0), 0) << "nothing below the rectangle";
        EXPECT_EQ(pixelsNotOf(t, 0, 10, 9, 30, 0), 0) << "nothing left of it";
        EXPECT_EQ(pixelsNotOf(t, 31, 10, 639, 30, 0), 0) << "nothing right of it";
    }
    TestState t;
};

TEST_F(RectangleFill, FillsTheInteriorAndKeepsTheOutline) {
    replayFill(20, 20, 5);
    EXPECT_EQ(pixelsNotOf(t, 11, 11, 29, 29, 5), 0) << "interior 11..29 x 11..29 in colour 5";
    expectOutlineKept();
    EXPECT_EQ(s().graphics.fillSeedX, 20);
    EXPECT_EQ(s().graphics.fillSeedY, 21) << "the downward pass ran: the seed moves one row down";
    // The downward pass fills rows 21 to 29 and stops when it reads the outline at (20, 30). The
    // pen is the position of the pass and stays there, so it shows where the pass ended.
    EXPECT_EQ(s().shared.penX, 20) << "the last pass ended on the outline in the seed column";
    EXPECT_EQ(s().shared.penY, 30);
    EXPECT_EQ(s().shared.cursorX, 20) << "the crosshair is not moved";
    EXPECT_EQ(s().shared.cursorY, 20);
    EXPECT_EQ(s().shared.drawColour, 5);
}

TEST_F(RectangleFill, TheFillAloneRecordsNothingAndDrawsNoCursor) {
    replayFill(20, 20, 5);
    EXPECT_EQ(s().plate.appendIndex, 0);
    EXPECT_EQ(s().plate.undoCount, 0);
    // An empty stream is a lone end byte at index 0.
    EXPECT_EQ(s().plate.stream()[0], kEndByte);
    EXPECT_EQ(t.pixel(20, 20), 5) << "no white crosshair on the seed";
    EXPECT_EQ(s().graphics.cursorUnderColour, 5) << "the filled colour under the crosshair is still taken";
    EXPECT_EQ(pixelsNotOf(t, 0, 0, 9, 15, 0), 0) << "no coordinate readout in the status row";
}

TEST_F(RectangleFill, TheFillToolRecordsTheSeedAndShowsTheCursorAgain) {
    // The fill tool runs with the crosshair drawn on the seed.
    s().shared.cursorX = 20;
    s().shared.cursorY = 20;
    // The crosshair turns the seed pixel to colour 15, so the fill starts on a pixel that is not
    // empty and has to replace it. The ASSERT after it makes sure this starting state really
    // holds.
    drawCursor(s());
    ASSERT_EQ(t.pixel(20, 20), 15);
    s().shared.drawColour = 5;
    fillAtCursor(s());

    // Type byte 3, then x = 20 and y = 21, low byte first, then colour 5. The row is 21 and not
    // the cursor's 20 because the downward pass moved the seed before the record was made.
    const uint8_t* stream = s().plate.stream();
    EXPECT_EQ(std::vector<uint8_t>(stream, stream + 7), (std::vector<uint8_t>{3, 20, 0, 21, 0, 5, kEndByte}))
        << "FillRecord (20, 21) in colour 5, then the end byte";
    EXPECT_EQ(s().plate.appendIndex, 6);
    ASSERT_EQ(s().plate.undoCount, 1);
    EXPECT_EQ(s().plate.undoStack[0], 0);

    EXPECT_EQ(t.pixel(20, 20), 15) << "the crosshair is white again on the seed";
    EXPECT_EQ(s().graphics.cursorUnderColour, 5) << "the pixel under it is the filled colour";
    // Rows 0..15 carry the coordinate readout; below it the interior is filled.
    for (int y = 16; y <= 29; ++y)
        for (int x = 11; x <= 29; ++x)
            if (x != 20 || y != 20) {
                ASSERT_EQ(t.pixel(x, y), 5) << "at (" << x << ", " << y << ")";
            }
}

TEST_F(RectangleFill, ADotInTheSeedColumnStopsTheUpwardPass) {
    // The fill looks at the seed column alone to decide whether it goes on to the next row. The
    // dot at (20, 15) therefore ends the upward pass after row 16, although rows 11 to 14 can be
    // reached round it on either side.
    writePixel(s(), 20, 15, 2);
    replayFill(20, 20, 5);
    EXPECT_EQ(pixelsNotOf(t, 11, 16, 29, 29, 5), 0) << "rows 16..29 are filled";
    EXPECT_EQ(pixelsNotOf(t, 11, 11, 29, 14, 0), 0) << "rows 11..14 stay empty although connected";
    EXPECT_EQ(pixelsNotOf(t, 11, 15, 19, 15, 0), 0) << "row 15 left of the dot stays empty";
    EXPECT_EQ(pixelsNotOf(t, 21, 15, 29, 15, 0), 0) << "row 15 right of the dot stays empty";
    EXPECT_EQ(t.pixel(20, 15), 2) << "the dot is unchanged";
    EXPECT_EQ(s().graphics.fillSeedY, 21);
}

TEST_F(RectangleFill, ANonEmptyPixelBelowTheSeedPreventsTheDownwardPass) {
    // With (20, 21) not empty the downward pass does not start, so the rows below stay empty and
    // the seed row for the record stays 20.
    writePixel(s(), 20, 21, 2);
    replayFill(20, 20, 5);
    EXPECT_EQ(pixelsNotOf(t, 11, 11, 29, 20, 5), 0) << "the seed row and the rows above are filled";
    EXPECT_EQ(pixelsNotOf(t, 11, 21, 19, 21, 0), 0) << "row 21 is not filled";
    EXPECT_EQ(pixelsNotOf(t, 21, 21, 29, 29, 0), 0) << "nor anything below the seed row";
    EXPECT_EQ(pixelsNotOf(t, 11, 22, 29, 29, 0), 0);
    EXPECT_EQ(s().graphics.fillSeedX, 20);
    EXPECT_EQ(s().graphics.fillSeedY, 20) << "the record keeps the seed row itself";
}

TEST_F(RectangleFill, ASeedOnABoundaryPixelIsReplacedAndTheRunGoesThroughIt) {
    // A vertical line of colour 2 through the seed column, from row 11 to row 29.
    for (int y = 11; y <= 29; ++y) writePixel(s(), 20, y, 2);
    // The seed pixel is coloured whatever it held, and the left and right runs of its row start
    // from it and reach columns 11 and 29. The passes then find colour 2 at (20, 19) and (20, 21)
    // and do not start.
    replayFill(20, 20, 5);
    EXPECT_EQ(pixelsNotOf(t, 11, 20, 29, 20, 5), 0) << "the seed row runs through the seed to the outline";
    EXPECT_EQ(t.pixel(20, 19), 2) << "above: the seed column is not empty, no upward pass";
    EXPECT_EQ(t.pixel(20, 21), 2) << "below: the pixel was not empty, no downward pass";
    EXPECT_EQ(pixelsNotOf(t, 11, 11, 19, 19, 0), 0);
    EXPECT_EQ(pixelsNotOf(t, 21, 21, 29, 29, 0), 0);
    EXPECT_EQ(s().graphics.fillSeedY, 20);
}

TEST_F(RectangleFill, ABoundaryUnderTheSeedWithEmptyColumnAboveAndBelow) {
    // A horizontal line of colour 2 across the seed row: the seed pixel alone is replaced.
    hline(s(), 11, 29, 20, 2);
    // Here the row is blocked and the column is free. The runs stop right beside the seed, but
    // (20, 19) and (20, 21) are empty, so both passes run and fill their rows in full.
    replayFill(20, 20, 5);
    EXPECT_EQ(t.pixel(20, 20), 5) << "the seed pixel takes the fill colour";
    EXPECT_EQ(pixelsNotOf(t, 11, 20, 19, 20, 2), 0) << "the run stops at the next non-empty pixels";
    EXPECT_EQ(pixelsNotOf(t, 21, 20, 29, 20, 2), 0);
    EXPECT_EQ(pixelsNotOf(t, 11, 11, 29, 19, 5), 0) << "rows above: their seed-column pixel is empty";
    EXPECT_EQ(pixelsNotOf(t, 11, 21, 29, 29, 5), 0) << "rows below likewise";
}

TEST_F(RectangleFill, ColourZeroChangesNothingButTheSeedAndEndsAtTheSameBoundaries) {
    writePixel(s(), 20, 20, 15); // the crosshair mark on the seed
    Picture before = picture(t);
    // In colour 0 a filled pixel looks just like an empty one, so the fill colour cannot serve as
    // a mark of where a pass has been; the passes must still end on the outline. The snapshot
    // receives the one expected change, at the seed, before the comparison.
    replayFill(20, 20, 0);
    before[20 * kScreenWidth + 20] = 0; // the seed pixel is erased
    EXPECT_TRUE(picture(t) == before);
    EXPECT_EQ(s().graphics.fillSeedY, 21) << "the downward pass ran as for any colour";
    EXPECT_EQ(s().shared.penX, 20) << "and ended on the outline below";
    EXPECT_EQ(s().shared.penY, 30);
}

TEST(FloodFillLimits, TheUpwardPassStopsAtRegionTop) {
    TestState t;
    State& s = t.s();
    s.shared.regionTop = 20;
    s.shared.regionBottom = 544;
    // A box open at the top: walls at x 100 and 200 from row 10 to row 60, floor at row 60.
    for (int y = 10; y <= 60; ++y) {
        writePixel(s, 100, y, 1);
        writePixel(s, 200, y, 1);
    }
    hline(s, 100, 200, 60, 1);
    writePixel(s, 150, 41, 2); // no downward pass, so the pen shows where the upward one ended
    s.shared.cursorX = 150;
    s.shared.cursorY = 40;
    s.shared.drawColour = 5;
    floodFill(s);
    EXPECT_EQ(pixelsNotOf(t, 101, 20, 199, 40, 5), 0) << "rows 20 (regionTop) to 40 are filled";
    EXPECT_EQ(pixelsNotOf(t, 101, 10, 199, 19, 0), 0) << "row regionTop - 1 and above are not touched";
    // After row 20 the limit ends the pass before the pen returns to the seed column, so penX
    // still holds the wall at 100. A pass that is ended by a pixel leaves the seed column in penX
    // instead.
    EXPECT_EQ(s.shared.penY, 19) << "the pen stops on the row just outside the limit";
    EXPECT_EQ(s.shared.penX, 100) << "at the column where the row before's left run stopped";
}

TEST(FloodFillLimits, TheDownwardPassStopsAtRegionBottom) {
    TestState t;
    State& s = t.s();
    s.shared.regionTop = 20;
    s.shared.regionBottom = 100;
    for (int y = 10; y <= 200; ++y) {
        writePixel(s, 100, y, 1);
        writePixel(s, 200, y, 1);
    }
    // The ceiling holds the upward pass at row 51, well before regionTop. The walls go on to row
    // 200 with no floor between them, so only regionBottom can end the downward pass.
    hline(s, 100, 200, 50, 1); // a ceiling
    s.shared.cursorX = 150;
    s.shared.cursorY = 60;
    s.shared.drawColour = 5;
    floodFill(s);
    EXPECT_EQ(pixelsNotOf(t, 101, 51, 199, 100, 5), 0) << "rows 51..100 (regionBottom) are filled";
    EXPECT_EQ(pixelsNotOf(t, 101, 101, 199, 200, 0), 0) << "row regionBottom + 1 and below are not";
    EXPECT_EQ(s.graphics.fillSeedY, 61);
    EXPECT_EQ(s.shared.penY, 101) << "the pen stops on the row just outside the limit";
    EXPECT_EQ(s.shared.penX, 100) << "at the column where the row before's left run stopped";
}

// What a fill does at the edges of the picture.
TEST(FloodFillPictureEdges, RunsColourColumnsZeroAndLastAndPassesStopAtRowZero) {
    TestState t;
    State& s = t.s();
    s.shared.regionTop = 0; // the header strip: no frame columns, no top limit inside the picture
    s.shared.regionBottom = 18;
    hline(s, 0, 639, 12, 1); // a floor under the seed row, so no downward pass
    s.shared.cursorX = 300;
    s.shared.cursorY = 11;
    s.shared.drawColour = 5;
    floodFill(s);
    EXPECT_EQ(pixelsNotOf(t, 0, 0, 639, 11, 5), 0) << "rows 0..11 filled from column 0 to column 639";
    EXPECT_EQ(pixelsNotOf(t, 0, 12, 639, 12, 1), 0);
    EXPECT_EQ(pixelsNotOf(t, 0, 13, 639, 30, 0), 0);
    // The left run steps from column 0 to 0 - 1, which is 65535 in 16 bits, and the row goes the
    // same way above row 0.
    EXPECT_EQ(s.shared.penX, 65535) << "the last left run went past column 0";
    EXPECT_EQ(s.shared.penY, 65535) << "the upward pass went past row 0";
}

TEST(FloodFillPictureEdges, AnUpwardPassStopsAboveRowZeroWhateverRegionTopSays) {
    // Replay may start a fill with region bounds that do not contain the seed.
    TestState t;
    State& s = t.s();
    // Rows 0 to 11 all lie above regionTop = 300, yet they are filled: a limit that the seed has
    // already passed does not hold the upward pass back, and the top edge of the picture has to
    // end it.
    s.shared.regionTop = 300;
    s.shared.regionBottom = 544;
    hline(s, 0, 639, 12, 1);
    s.shared.cursorX = 300;
    s.shared.cursorY = 11;
    s.shared.drawColour = 5;
    floodFill(s);
    EXPECT_EQ(pixelsNotOf(t, 0, 0, 639, 11, 5), 0) << "rows 0..11 filled";
    EXPECT_EQ(pixelsNotOf(t, 0, 13, 639, kVideoRows - 1, 0), 0) << "nothing wraps to the bottom rows";
    EXPECT_EQ(s.shared.penX, 300) << "the pass stopped at its read in the seed column";
    EXPECT_EQ(s.shared.penY, 65535);
}

TEST(FloodFillPictureEdges, ADownwardPassStopsBelowTheLastRow) {
    TestState t;
    State& s = t.s();
    s.shared.regionTop = 0;
    // The limit of 1000 is not reached, so the last row of the picture, 818, has to end the pass.
    // The line at row 790 stops the upward pass at row 791.
    s.shared.regionBottom = 1000; // a limit below the picture
    hline(s, 0, 639, 790, 1);
    s.shared.cursorX = 300;
    s.shared.cursorY = 800;
    s.shared.drawColour = 5;
    floodFill(s);
    EXPECT_EQ(pixelsNotOf(t, 0, 791, 639, kVideoRows - 1, 5), 0) << "rows 791..818 filled";
    EXPECT_EQ(s.graphics.fillSeedY, 801);
    EXPECT_EQ(s.shared.penX, 300);
    EXPECT_EQ(s.shared.penY, 819) << "the pass stops on the first row outside the picture";
}

TEST(FloodFillPictureEdges, ASeedOutsideThePictureFillsNothing) {
    struct Seed {
        const char* rule;
        uint16_t x, y;
    } const seeds[] = {
        {"right of column 639", 700, 100},
        {"below row 818", 300, 900},
        {"far away", 65535, 65535},
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.rule);
        // Both ways must leave the picture alone, but the tool still appends its 6 bytes: the
        // record does not depend on any pixel having been filled.
        for (bool tool : {false, true}) {
            SCOPED_TRACE(tool ? "the fill tool" : "the fill alone");
            TestState t;
            State& s = t.s();
            s.shared.regionTop = 0;
            s.shared.regionBottom = 65534;
            s.shared.cursorX = seed.x;
            s.shared.cursorY = seed.y;
            s.shared.drawColour = 5;
            if (tool) {
                fillAtCursor(s);
            } else {
                floodFill(s);
            }
            // The tool writes the coordinate readout in the status row.
            EXPECT_EQ(pixelsNotOf(t, 0, 16, 639, kVideoRows - 1, 0), 0) << "no pixel of the picture is filled";
            if (!tool) {
                EXPECT_EQ(pixelsNotOf(t, 0, 0, 639, 15, 0), 0);
                EXPECT_EQ(s.plate.appendIndex, 0);
            } else {
                EXPECT_EQ(s.plate.appendIndex, kFillRecordSize) << "its record is still appended";
                EXPECT_EQ(s.plate.stream()[0], 3);
            }
        }
    }
}

TEST(FillToolFullPlate, AFillThatCannotBeRecordedChangesNothing) {
    TestState t;
    State& s = t.s();
    outline(s, 100, 100, 200, 200, 1);
    auto& p = s.plate;
    // A record fits when appendIndex plus its size is at most 12,000; here 11,995 + 6 = 12,001 is
    // one too many. The end byte stands at appendIndex and counts in streamBytes, hence the + 1
    // below.
    p.appendIndex = kMaxStreamLength - kFillRecordSize + 1; // 11,995: six bytes do not fit
    p.stream()[p.appendIndex] = kEndByte;
    p.streamBytes = static_cast<uint16_t>(p.appendIndex + 1);
    ASSERT_FALSE(plateHasRoom(s, kFillRecordSize));
    s.shared.cursorX = 150;
    s.shared.cursorY = 150;
    // The crosshair is drawn before the snapshot, so it belongs to the picture that the refused
    // fill has to leave unchanged. The pen gets values far from the seed, so that any move of a
    // pass would show.
    drawCursor(s);
    s.shared.penX = 11;
    s.shared.penY = 22;
    s.shared.drawColour = 5;
    const Picture before = picture(t);

    fillAtCursor(s);
    EXPECT_TRUE(s.editor.fullShown) << "the status row says <FULL>";
    const Picture after = picture(t);
    // The comparison starts at row 16, because the text in the status row changes the rows above
    // it.
    EXPECT_TRUE(std::equal(after.begin() + 16 * kScreenWidth, after.end(), before.begin() + 16 * kScreenWidth))
        << "no pixel changes below the status row";
    EXPECT_EQ(p.appendIndex, 11995);
    EXPECT_EQ(p.undoCount, 0);
    EXPECT_EQ(p.stream()[11995], kEndByte);
    EXPECT_EQ(s.shared.penX, 11) << "the pen does not move";
    EXPECT_EQ(s.shared.penY, 22);
}

TEST(FillToolFullPlate, AFillThatJustFitsIsDrawnAndRecorded) {
    TestState t;
    State& s = t.s();
    outline(s, 100, 100, 200, 200, 1);
    auto& p = s.plate;
    // 11,994 + 6 = 12,000 just meets the limit. The end byte then stands at index 12,000 itself,
    // so the buffer needs room for one byte more than kMaxStreamLength.
    p.appendIndex = kMaxStreamLength - kFillRecordSize; // 11,994: the record ends at 12,000
    p.stream()[p.appendIndex] = kEndByte;
    p.streamBytes = static_cast<uint16_t>(p.appendIndex + 1);
    s.shared.cursorX = 150;
    s.shared.cursorY = 150;
    s.shared.drawColour = 5;
    fillAtCursor(s);
    EXPECT_FALSE(s.editor.fullShown);
    EXPECT_EQ(p.appendIndex, kMaxStreamLength);
    EXPECT_EQ(p.stream()[kMaxStreamLength], kEndByte);
    EXPECT_EQ(t.pixel(120, 120), 5);
}

} // namespace
} // namespace quorvan
