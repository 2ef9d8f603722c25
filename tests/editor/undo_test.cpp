// Undo: the last record goes, the plate is drawn again from scratch, and the editing session
// finds its drawing state, its cursor and its view as they were.
#include <gtest/gtest.h>

#include "document/plate_buffer.h"
#include "document/replay.h"
#include "document/plate_frames.h"
#include "editor/drawing_tools.h"
#include "editor/main_loop.h"
#include "editor/undo.h"
#include "graphics/ellipse.h"
#include "graphics/cursors.h"
#include "graphics/flood_fill.h"
#include "graphics/lines.h"
#include "graphics/plate_font.h"
#include "graphics/screen.h"
#include "support/plate_records.h"

namespace quorvan {
namespace {

using namespace test;

// The SID/STAR frame lines.
bool onSidStarFrame(int x, int y) {
    // Three horizontal lines across the full width, and two vertical ones at the screen's edges
    // from the top line down to the bottom one.
    return ((y == 19 || y == 545 || y == 750) && x >= 0 && x <= 639) || ((x == 0 || x == 639) && y >= 19 && y <= 750);
}

// An editing session on a new SID/STAR plate, with the drawing tools as their keys run them.
class UndoSession : public ::testing::Test {
protected:
    // The cursor is drawn last, on the finished plate, because moveCrosshair starts by erasing one
    // and so needs it on the screen.
    void SetUp() override {
        showNewPlate(s(), 0);
        drawCursor(s());
    }
    State& s() { return t.s(); }
    void moveCrosshair(uint16_t x, uint16_t y) {
        // Erase comes before the new position is stored: eraseCursor gets only the state, so it
        // has to find the old place there.
        eraseCursor(s());
        s().shared.cursorX = x;
        s().shared.cursorY = y;
        drawCursor(s());
    }
    // s at one point, e at another.
    void line(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
        moveCrosshair(x1, y1);
        s().shared.penX = x1;
        s().shared.penY = y1;
        moveCrosshair(x2, y2);
        auto& g = s().graphics;
        g.lineEndX = x2;
        g.lineEndY = y2;
        g.lineStyle = 0;
        // The record is given the same pen and end point that drawLine takes from the state, so a
        // replay can draw the same line again.
        ASSERT_TRUE(appendLine(s(), s().shared.penX, s().shared.penY, g.lineEndX, g.lineEndY));
        drawLine(s());
    }
    // c at the centre, then r with the given radius.
    void circle(uint16_t cx, uint16_t cy, uint16_t radius) {
        moveCrosshair(cx, cy);
        s().graphics.ellipseCentreX = cx;
        s().graphics.ellipseCentreY = cy;
        s().graphics.ellipseRadiusX = radius;
        s().graphics.ellipseRadiusY = radius;
        drawEllipse(s());
        ASSERT_TRUE(appendEllipse(s()));
    }
    void fill(uint16_t x, uint16_t y) {
        moveCrosshair(x, y);
        // No append call is needed here: fillAtCursor records the fill as well, as the undo count
        // of 3 after a line, a circle and a fill shows.
        fillAtCursor(s());
    }
    // Below the text row only the frame and the crosshair.
    void expectFrameAndCrosshairOnly() {
        // Rows 0 to 15 hold the text row with its swatch and preview, so the check begins at row
        // 16.
        for (int y = 16; y < kVideoRows; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                uint8_t want = onSidStarFrame(x, y) ? 1 : 0;
                // The crosshair is one pixel of colour 15 and is tested after the frame, so it
                // wins where the two meet.
                if (x == s().shared.cursorX && y == s().shared.cursorY) want = 15;
                ASSERT_EQ(t.pixel(x, y), want) << "at (" << x << ", " << y << ")";
            }
    }
    TestState t;
};

TEST_F(UndoSession, ALineACircleAndAFillUndoneLeaveTheFrameAlone) {
    s().shared.drawColour = 2;
    line(50, 100, 300, 100);
    s().shared.drawColour = 3;
    circle(200, 300, 50);
    s().shared.drawColour = 4;
    fill(200, 300);
    // Undo draws the plate from its records, so this pixel can vanish only if the screen is
    // cleared first.
    writePixel(s(), 500, 500, 7); // a mark that no record holds
    ASSERT_EQ(s().plate.undoCount, 3);
    ASSERT_EQ(s().plate.appendIndex, kLineRecordSize + kEllipseRecordSize + kFillRecordSize);

    undoLast(s());
    EXPECT_EQ(s().plate.appendIndex, kLineRecordSize + kEllipseRecordSize);
    // The stream must end directly after its last record, so the end byte now stands where the
    // fill record began.
    EXPECT_EQ(s().plate.stream()[kLineRecordSize + kEllipseRecordSize], kEndByte);
    // The circle's rightmost point is 200 + 50 = 250. The next pixel checked, 20 to the right of
    // the centre, lies inside the circle but clear of the crosshair, which still stands on the
    // centre.
    EXPECT_EQ(t.pixel(250, 300), 3) << "the circle stays";
    EXPECT_EQ(t.pixel(220, 300), 0) << "the fill is gone";
    EXPECT_EQ(t.pixel(500, 500), 0) << "the screen was cleared";

    undoLast(s());
    EXPECT_EQ(s().plate.appendIndex, kLineRecordSize);
    EXPECT_EQ(t.pixel(250, 300), 0) << "the circle is gone";
    EXPECT_EQ(t.pixel(120, 100), 2) << "the line stays";

    undoLast(s());
    EXPECT_EQ(s().plate.appendIndex, 0);
    EXPECT_EQ(s().plate.stream()[0], kEndByte);
    EXPECT_EQ(s().plate.undoCount, 0);
    expectFrameAndCrosshairOnly();
    // Colour 4 was chosen for the fill. It stays the drawing colour although that record, and all
    // others, are gone.
    EXPECT_EQ(s().shared.drawColour, 4);
    EXPECT_TRUE(allOf(t, 80, 0, 119, 15, 4)) << "the swatch shows the colour chosen before";

    // With the count at 0 a further undo must not move appendIndex below 0 or disturb the picture.
    undoLast(s()); // nothing left to undo
    EXPECT_EQ(s().plate.appendIndex, 0);
    expectFrameAndCrosshairOnly();
}

TEST_F(UndoSession, TheEditingStateIsGivenBackWhateverTheReplayedRecordsUsed) {
    for (EditMode mode : {EditMode::Graphics, EditMode::Text}) {
        SCOPED_TRACE(mode == EditMode::Graphics ? "graphics mode" : "text mode");
        emptyPlate(s());
        s().editor.editMode = mode;
        // Records in colours and places of their own.
        s().shared.drawColour = 9;
        // The records are only appended, not drawn, so the ellipse pixel checked after the undo
        // has to come from the replay.
        ASSERT_TRUE(appendLine(s(), 10, 30, 300, 30));
        s().shared.drawColour = 10;
        s().shared.regionLeft = 350;
        s().shared.regionTop = 350;
        s().shared.regionRight = 450;
        s().shared.regionBottom = 450;
        s().graphics.ellipseCentreX = 400;
        s().graphics.ellipseCentreY = 400;
        s().graphics.ellipseRadiusX = s().graphics.ellipseRadiusY = 30;
        ASSERT_TRUE(appendEllipse(s()));
        s().shared.drawColour = 11;
        ASSERT_TRUE(appendSymbol(s(), 500 - 8, 100 - 4, 5));
        s().shared.drawColour = 12;
        ASSERT_TRUE(openTextRecord(s(), 20, 200, 0, 'H'));
        closeTextRecord(s(), 1);
        s().shared.drawColour = 13;
        // The fill is the newest record and so the one that undo removes. The four before it stay
        // and are replayed, each with its own colour.
        ASSERT_TRUE(appendFill(s(), 300, 300));

        // The session's state at the moment of F6.
        auto& c = s().shared;
        // These values differ from the ones used for the records above, so anything that the
        // replay changes and undo does not put back fails a check below.
        c.drawColour = 4;
        c.cursorX = 123;
        c.cursorY = 234;
        c.regionLeft = 1;
        c.regionTop = 20;
        c.regionRight = 638;
        c.regionBottom = 544;
        c.textX = 64;
        c.textY = 300;
        s().symbols.currentSymbol = 7;
        c.penX = 11;
        c.penY = 22;
        s().graphics.ellipseCentreX = 33;
        s().graphics.ellipseCentreY = 44;

        undoLast(s());
        // The 11 is the length of the text record with its single character; the fill's bytes are
        // no longer counted.
        EXPECT_EQ(s().plate.appendIndex, kLineRecordSize + kEllipseRecordSize + kSymbolRecordSize + 11);
        // The ellipse's top point: centre row 400 less radius 30.
        EXPECT_EQ(t.pixel(400, 370), 10) << "the remaining records are drawn again";
        EXPECT_EQ(c.drawColour, 4);
        EXPECT_EQ(c.cursorX, 123);
        EXPECT_EQ(c.cursorY, 234);
        EXPECT_EQ(c.regionLeft, 1);
        EXPECT_EQ(c.regionTop, 20);
        EXPECT_EQ(c.regionRight, 638);
        EXPECT_EQ(c.regionBottom, 544);
        EXPECT_EQ(c.textX, 64);
        EXPECT_EQ(c.textY, 300);
        EXPECT_EQ(s().symbols.currentSymbol, 7);
        EXPECT_EQ(c.penX, 11);
        EXPECT_EQ(c.penY, 22);
        EXPECT_EQ(s().graphics.ellipseCentreX, 33);
        EXPECT_EQ(s().graphics.ellipseCentreY, 44);
        EXPECT_TRUE(allOf(t, 80, 0, 119, 15, 4)) << "the swatch in the kept colour";
        // Symbol 7, the solid diamond, in the preview: the symbol that F3 places.
        EXPECT_EQ(t.pixel(128 + 7, 3 + 2), 15);
        EXPECT_EQ(t.pixel(128 + 5, 3 + 4), 15);
        EXPECT_EQ(t.pixel(128 + 4, 3 + 4), 0);
        // Only the cursor of the current mode may come back, so each branch also checks that the
        // other cursor's place is empty. The text cursor is five pixels wide, at row 300 + 9 =
        // 309.
        if (mode == EditMode::Graphics) {
            EXPECT_EQ(t.pixel(123, 234), 15) << "the crosshair where it stood";
            EXPECT_TRUE(allOf(t, 64, 309, 68, 309, 0));
        } else {
            EXPECT_TRUE(allOf(t, 64, 309, 68, 309, 15)) << "the text cursor nine rows below the origin";
            EXPECT_EQ(t.pixel(123, 234), 0);
        }
    }
}

TEST_F(UndoSession, UndoWhileTypingRemovesTheWholeLineOfText) {
    s().shared.drawColour = 2;
    line(50, 100, 300, 100);
    // The text tool: two characters typed at (20, 200).
    s().editor.editMode = EditMode::Text;
    s().shared.drawColour = 3;
    ASSERT_TRUE(openTextRecord(s(), 20, 200, 0, 'H'));
    drawGlyph(s(), 'H', 20, 200, 3);
    // The second character joins the open record and adds no undo entry, which is why one undo
    // takes away both letters.
    ASSERT_TRUE(appendTextChar(s(), 'L'));
    drawGlyph(s(), 'L', 26, 200, 3);
    s().editor.typedCount = 2;
    // Characters are 6 pixels apart, so after two of them the next place is 20 + 2 * 6 = 32.
    s().shared.textX = 32;
    s().shared.textY = 200;

    undoLast(s());
    EXPECT_EQ(s().plate.appendIndex, kLineRecordSize);
    EXPECT_EQ(s().plate.stream()[kLineRecordSize], kEndByte);
    // The line's entry is the one left: the two typed characters had shared a single entry.
    EXPECT_EQ(s().plate.undoCount, 1);
    EXPECT_EQ(s().editor.typedCount, 0) << "no text record is open any more";
    expectGlyph(t, 20, 200, kBlankGlyph, 3);
    expectGlyph(t, 26, 200, kBlankGlyph, 3);
    EXPECT_TRUE(allOf(t, 50, 100, 300, 100, 2)) << "the line before it stays";
    // The text position is not moved back to the start of the removed text; the cursor reappears
    // at 32, in row 200 + 9 = 209.
    EXPECT_EQ(s().shared.textX, 32);
    EXPECT_TRUE(allOf(t, 32, 209, 36, 209, 15)) << "the text cursor is shown again";
}

// Undo goes by its entries, not by the bytes in the stream: in the second case there are records
// to remove, yet without entries they must stay.
TEST(Undo, WithNothingRecordedNothingHappens) {
    struct Case {
        const char* rule;
        Bytes records; // none of them with an undo entry
    } const cases[] = {
        {"an empty plate", {}},
        {"records without undo entries, as a damaged plate's are once loaded",
         join({lineRecord(10, 100, 200, 100, 2), fillRecord(300, 300, 4)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        State& s = t.s();
        putPlate(s, 0, c.records);
        replay(s);
        // Put there after the replay and before the picture is kept, so that even a redraw giving
        // the same plate would show up as a missing pixel.
        writePixel(s, 500, 500, 7);
        s.shared.drawColour = 6;
        s.shared.cursorX = 123;
        const Picture before = picture(t);
        // One byte more than the records, so that the end byte is compared too.
        const Bytes stream(s.plate.stream(), s.plate.stream() + c.records.size() + 1);
        undoLast(s);
        EXPECT_TRUE(picture(t) == before) << "no redraw, no cursor";
        EXPECT_EQ(Bytes(s.plate.stream(), s.plate.stream() + stream.size()), stream);
        EXPECT_EQ(s.plate.appendIndex, c.records.size());
        EXPECT_EQ(s.shared.drawColour, 6);
    }
}

TEST_F(UndoSession, TheViewKeepsItsScrollPosition) {
    scrollViewDown(s());
    scrollViewDown(s());
    line(50, 600, 300, 600);
    // Both sides of the scroll position are kept: the editor's own start and step counts, and the
    // start that the video hardware was last given.
    const uint16_t start = s().graphics.displayStart;
    const uint8_t up = s().graphics.viewStepsUp, down = s().graphics.viewStepsDown;
    const uint16_t shown = t.machine.video.displayStart;
    // The two scroll steps above may have left entries in the log; emptied here, it holds only
    // what undo itself programs.
    t.machine.clearDisplayStartLog();
    undoLast(s());
    EXPECT_TRUE(t.machine.displayStartLog().empty()) << "the display start is not programmed";
    EXPECT_EQ(t.machine.video.displayStart, shown);
    EXPECT_EQ(s().graphics.displayStart, start);
    EXPECT_EQ(s().graphics.viewStepsUp, up);
    EXPECT_EQ(s().graphics.viewStepsDown, down);
}

} // namespace
} // namespace quorvan
