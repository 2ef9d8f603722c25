// The plate frames of the three kinds, the header tag, the page-area borders and the status
// items written into the text cells of the header strip.
#include "document/plate_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/main_loop.h"
#include "editor/status_row.h"
#include "graphics/cursors.h"
#include "graphics/screen.h"
#include "platform/text_font.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;
using Picture = std::vector<uint8_t>;

// The frame as the editor draws it: its lines, and over them the status items.
void drawFrameAsEditor(State& s) {
    // The result gates the status items: for a kind that has no frame the picture must stay
    // exactly as it was, so nothing may be written after a false.
    if (drawPlateFrame(s)) drawStatusItems(s);
}

// The pixels are copied, so a picture taken before a call stays valid for comparison after later
// drawing has changed the screen.
Picture picture(const TestState& t) {
    return Picture(t.machine.video.pixels.begin(), t.machine.video.pixels.end());
}

// Both corners are inclusive. For example, (0, 0) to (639, 749) covers 640 x 750 pixels and leaves
// row 750 as it was.
void paint(State& s, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) writePixel(s, x, y, colour);
}

// A text cell of row 0 holds exactly the character: its glyph in `colour`, the rest colour 0.
void expectCell(const TestState& t, int column, uint8_t code, uint8_t colour) {
    const uint8_t* glyph = textFontGlyph(code);
    for (int r = 0; r < kTextCellHeight; ++r)
        for (int k = 0; k < kTextCellWidth; ++k) {
            // The top bit of a glyph byte is the leftmost pixel of the row. A clear bit demands
            // colour 0, so a background left over from earlier drawing fails the check as much as
            // missing ink does.
            const uint8_t want = (glyph[r] & (0x80 >> k)) ? colour : 0;
            // A fatal assertion leaves just this helper, so a wrong cell is reported by its first
            // bad pixel and expectText still goes on to the next character.
            ASSERT_EQ(t.pixel(column * kTextCellWidth + k, r), want)
                << "cell " << column << " ('" << static_cast<char>(code) << "'), row " << r << ", column " << k;
        }
}

// The platform's text output writes in colour 7.
void expectText(const TestState& t, int column, const std::string& text) {
    // Each character takes one cell, so text at column 30 starts at x = 240. Blanks are checked
    // like any other character. The cast to uint8_t keeps codes above 127 from turning negative
    // where char is signed.
    for (size_t i = 0; i < text.size(); ++i) expectCell(t, column + static_cast<int>(i), static_cast<uint8_t>(text[i]), 7);
}

// The bounds are inclusive, as in paint. A reversed range visits no pixel and gives true, so the
// corners must be passed in ascending order.
bool allOf(const TestState& t, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (t.pixel(x, y) != colour) return false;
    return true;
}

// Both ends belong to the line. Which end comes second matters for the last line of a kind,
// because the pen is expected to rest on (x2, y2).
struct Line {
    int x1, y1, x2, y2;
};

// The frame lines of each kind (all solid, colour 1).
const std::vector<Line> kFrameLines[] = {
    {{0, 19, 639, 19}, {0, 545, 639, 545}, {0, 19, 0, 750}, {639, 19, 639, 750}, {0, 750, 639, 750}},
    {{0, 19, 639, 19}, {0, 19, 0, 750}, {639, 19, 639, 750}, {0, 750, 639, 750}},
    {{0, 19, 639, 19},
     {0, 466, 639, 466},
     {0, 19, 0, 750},
     {639, 19, 639, 750},
     {0, 750, 639, 750},
     {430, 466, 430, 750},
     {0, 608, 430, 608}},
};
// Indexed by plate kind. The two leading blanks belong to the tag: they let all three tags start
// at cell 30 while the shorter ones show their first visible character in cell 32.
const char* const kTags[] = {"<SID/STAR>", "  <APT>", "  <APR>"};

// Below the text row (rows 16 on) exactly the given lines are drawn, in colour 1.
void expectOnlyLines(const TestState& t, const std::vector<Line>& lines) {
    Picture want(static_cast<size_t>(kScreenWidth) * kVideoRows, 0);
    // The expected picture fills the box between the two ends, whichever way round they are given.
    // This is right for horizontal and vertical lines; a slanted line in the table would come out
    // as a solid rectangle.
    for (const auto& l : lines)
        for (int y = std::min(l.y1, l.y2); y <= std::max(l.y1, l.y2); ++y)
            for (int x = std::min(l.x1, l.x2); x <= std::max(l.x1, l.x2); ++x) want[y * kScreenWidth + x] = 1;
    const Picture got = picture(t);
    int wrong = 0;
    // Rows 0 to 15 are skipped because they hold the text row, whose cells the tests check
    // separately. Everything below must match, so stray pixels count as errors too.
    for (size_t i = 16 * kScreenWidth; i < got.size(); ++i) {
        if (got[i] == want[i]) continue;
        // Just the first wrong pixel is reported with its coordinates, while the counter goes on
        // for the total. A missing line would otherwise give hundreds of failures.
        if (wrong++ == 0)
            ADD_FAILURE() << "first wrong pixel (" << i % kScreenWidth << ", " << i / kScreenWidth << "): "
                          << int(got[i]) << " instead of " << int(want[i]);
    }
    EXPECT_EQ(wrong, 0) << "pixels below the text row that differ from the frame";
}

constexpr uint16_t kSymbol0[9] = {0x0180, 0x0180, 0x01C0, 0x0220, 0x0210, 0x021C, 0x021C, 0x07E0, 0x0600};

// The symbol occupies x 128..143 and rows 3..11, with ink in colour 15 whatever the drawing colour
// is. Clear bits must be colour 0, so the preview is checked as a full block and not just for its
// ink.
void expectPreviewOfSymbol0(const TestState& t) {
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 16; ++c)
            ASSERT_EQ(t.pixel(128 + c, 3 + r), (kSymbol0[r] & (0x8000 >> c)) ? 15 : 0) << "preview row " << r << ", column " << c;
}

// ---------------------------------------------------------------------------------------------

TEST(PlateFrames, ANewSidStarPlateShowsFrameTagAndStatusItems) {
    TestState t;
    State& s = t.s();
    // The paint ends at row 749 because the screen clear does not reach row 750. Any 9 that
    // survives makes one of the checks below fail.
    paint(s, 0, 0, 639, 749, 9); // what a plate before it left
    s.shared.drawColour = 6;
    showNewPlate(s, 0);
    EXPECT_EQ(s.plate.plateKind(), 0);
    EXPECT_EQ(s.shared.drawColour, 1) << "a session on a new plate starts with colour 1";
    expectText(t, 30, "<SID/STAR>");
    EXPECT_TRUE(allOf(t, 80, 0, 119, 15, 1)) << "the swatch: a solid 40 x 16 block in colour 1";
    expectText(t, 50, "<GR>");
    expectPreviewOfSymbol0(t);
    expectOnlyLines(t, kFrameLines[0]);
    // Nothing else in the text row: the coordinates come with the session's crosshair.
    EXPECT_TRUE(allOf(t, 0, 0, 79, 15, 0)) << "cells 0..9";
    // Cell n covers x = 8n to 8n + 7, so cell 15 is x 120..127, the gap between the swatch and the
    // symbol preview.
    EXPECT_TRUE(allOf(t, 120, 0, 127, 15, 0)) << "cell 15";
    EXPECT_TRUE(allOf(t, 128, 0, 143, 2, 0) && allOf(t, 128, 12, 143, 15, 0)) << "cells 16, 17 around the preview";
    EXPECT_TRUE(allOf(t, 144, 0, 239, 15, 0)) << "cells 18..29";
    EXPECT_TRUE(allOf(t, 320, 0, 399, 15, 0)) << "cells 40..49";
    // This range includes cells 55..58, where the page tag goes, so it also shows that a new plate
    // starts without one.
    EXPECT_TRUE(allOf(t, 432, 0, 639, 15, 0)) << "cells 54..79";
}

TEST(PlateFrames, EachKindHasItsLinesAndTagAndLeavesColourOne) {
    for (uint16_t kind = 0; kind < 3; ++kind) {
        // The starting colours include 0 and differ from 1, so the final colour 1 and the colour
        // of the lines must come from the frame itself.
        for (uint8_t colour : {0, 7, 14}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", colour before " + std::to_string(colour));
            TestState t;
            State& s = t.s();
            s.plate.setPlateKind(kind);
            s.shared.drawColour = colour;
            drawFrameAsEditor(s);
            EXPECT_EQ(s.shared.drawColour, 1) << "drawColour is 1 after the frame whatever it was";
            expectText(t, 30, kTags[kind]);
            expectOnlyLines(t, kFrameLines[kind]);
            // This is where the order within kFrameLines counts; expectOnlyLines does not depend
            // on it. Kinds 0 and 1 end at (639, 750), kind 2 at (430, 608), the end of its last
            // divider.
            EXPECT_EQ(s.shared.penX, kFrameLines[kind].back().x2) << "the pen on the last line's end";
            EXPECT_EQ(s.shared.penY, kFrameLines[kind].back().y2);
        }
    }
}

TEST(PlateFrames, TheAirportAndApproachTagsBlankCells30And31) {
    for (uint16_t kind : {1, 2}) {
        SCOPED_TRACE(kTags[kind]);
        TestState t;
        State& s = t.s();
        paint(s, 240, 0, 255, 15, 9); // cells 30 and 31 hold something
        s.plate.setPlateKind(kind);
        drawFrameAsEditor(s);
        EXPECT_TRUE(allOf(t, 240, 0, 255, 15, 0)) << "the two blanks replace cells 30 and 31";
        expectText(t, 32, kind == 1 ? "<APT>" : "<APR>");
    }
}

TEST(PlateFrames, AKindOtherThanZeroToTwoDrawsNothing) {
    // 256 has a low byte of 0, so a kind cut down to eight bits would pass for kind 0 and draw a
    // frame. 65535 is the largest value the field can take.
    for (uint16_t kind : {3, 256, 65535}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        TestState t;
        State& s = t.s();
        s.plate.setPlateKind(kind);
        s.shared.drawColour = 6;
        // Taken after the kind and colour are set, so any difference later comes from the frame
        // call alone.
        const Picture before = picture(t);
        drawFrameAsEditor(s);
        EXPECT_TRUE(picture(t) == before) << "no frame, no tag, no status items";
        EXPECT_EQ(s.shared.drawColour, 6) << "it returns at once";
    }
}

TEST(PlateFrames, DisplayOnlyDrawsTheLinesAlone) {
    for (uint16_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        TestState t;
        State& s = t.s();
        s.shared.displayOnly = 1;
        s.plate.setPlateKind(kind);
        s.shared.drawColour = 6;
        drawFrameAsEditor(s);
        // Row 18 is the last row above the top border at row 19, so the whole strip between the
        // screen edge and the frame has to be empty.
        EXPECT_TRUE(allOf(t, 0, 0, 639, 18, 0)) << "no tag, swatch, mode tag or preview in the header strip";
        expectOnlyLines(t, kFrameLines[kind]);
        EXPECT_EQ(s.shared.drawColour, 1);
    }
}

TEST(PlateFrames, AReservedMenuRowOnlyClearsTheScreen) {
    TestState t;
    State& s = t.s();
    s.plate.setPlateKind(2);
    paint(s, 0, 0, 639, 750, 9);
    s.shared.drawColour = 6;
    // Rows 0 to 2 of the menu choose a kind. Row 3 stands for none, so the kind and the drawing
    // colour set above have to survive the call.
    showNewPlate(s, 3);
    EXPECT_TRUE(allOf(t, 0, 0, 639, 749, 0));
    EXPECT_TRUE(allOf(t, 0, 750, 639, 750, 9)) << "the clear stops above row 750";
    EXPECT_EQ(s.plate.plateKind(), 2);
    EXPECT_EQ(s.shared.drawColour, 6);
}

TEST(PlateFrames, Row750SurvivesAScreenClearAndIsDrawnAgain) {
    TestState t;
    State& s = t.s();
    drawFrameAsEditor(s);
    clearScreen(s);
    EXPECT_TRUE(allOf(t, 0, 0, 639, 749, 0));
    EXPECT_TRUE(allOf(t, 0, 750, 639, 750, 1)) << "the bottom border and the borders' lowest pixels stay";
    // The clear has left row 750 in place, so it is erased by hand. Without this step the next
    // check would pass on the old border even if the frame did not draw it again.
    paint(s, 0, 750, 639, 750, 0);
    drawFrameAsEditor(s);
    EXPECT_TRUE(allOf(t, 0, 750, 639, 750, 1)) << "every frame draws row 750 again";
    expectOnlyLines(t, kFrameLines[0]);
}

// ---------------------------------------------------------------------------------------------

TEST(PageAreaFrame, DrawsTheSideBordersAndPutsTheTextOriginHome) {
    TestState t;
    State& s = t.s();
    s.shared.drawColour = 9;
    // The origin starts away from its home, so the values expected below can come only from the
    // call.
    s.shared.textX = 100;
    s.shared.textY = 100;
    drawPageAreaFrame(s);
    EXPECT_EQ(s.shared.drawColour, 9) << "the borders' colour does not stay";
    EXPECT_EQ(s.shared.textX, 4);
    EXPECT_EQ(s.shared.textY, 547);
    // The borders, and the text cursor bar five pixels wide nine rows below the origin.
    for (int y = 16; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            uint8_t want = 0;
            // The side borders begin at row 546, directly under the row where a kind 0 frame has
            // its dividing rule, and run down to row 750 inclusive.
            if ((x == 0 || x == 639) && y >= 546 && y <= 750) want = 1;
            // Row 556 is the origin's 547 plus 9, and x 4..8 starts at the origin's x. The bar
            // lies clear of both borders, so the two conditions do not overlap.
            if (y == 556 && x >= 4 && x <= 8) want = 15;
            ASSERT_EQ(t.pixel(x, y), want) << "at (" << x << ", " << y << "): no rule at 545, no bottom border";
        }
}

TEST(PageAreaFrame, DisplayOnlyShowsNoTextCursor) {
    TestState t;
    State& s = t.s();
    s.shared.displayOnly = 1;
    drawPageAreaFrame(s);
    EXPECT_EQ(s.shared.textX, 4);
    EXPECT_EQ(s.shared.textY, 547);
    // The range covers row 556 at x 4..8, where the cursor bar would be; the origin is still moved
    // home.
    EXPECT_TRUE(allOf(t, 1, 546, 638, 750, 0));
    EXPECT_TRUE(allOf(t, 0, 546, 0, 750, 1));
    EXPECT_TRUE(allOf(t, 639, 546, 639, 750, 1));
}

// ---------------------------------------------------------------------------------------------

TEST(StatusRow, ItemsReplaceTheirWholeCells) {
    struct Case {
        const char* rule;
        // A plain function pointer, so the lambdas below cannot capture anything. Each one has to
        // set up its mode, page or position in the state it is given.
        void (*write)(State&);
        int column;
        std::string text;
    } const cases[] = {
        {"mode tag in graphics mode", [](State& s) { drawModeTag(s); }, 50, "<GR>"},
        {"mode tag in text mode",
         [](State& s) {
             s.editor.editMode = EditMode::Text;
             drawModeTag(s);
         },
         50, "<TX>"},
        {"page tag of page 3",
         [](State& s) {
             s.shared.currentPage = 3;
             showPageTag(s);
         },
         55, "<P3>"},
        {"page tag of page 5",
         [](State& s) {
             s.shared.currentPage = 5;
             showPageTag(s);
         },
         55, "<P5>"},
        {"page tag cleared",
         [](State& s) {
             // The tag is shown first, so that the clear has both the tag and the painted
             // background to replace.
             showPageTag(s);
             clearPageTag(s);
         },
         55, "    "},
        {"SID/STAR tag", [](State& s) { showPlateTag(s, 0); }, 30, "<SID/STAR>"},
        {"coordinates of (5, 20) with leading zeros",
         [](State& s) {
             s.shared.cursorX = 5;
             s.shared.cursorY = 20;
             showCoordinates(s);
         },
         0, "005  020 "},
        {"coordinates of (639, 750)",
         [](State& s) {
             s.shared.cursorX = 639;
             s.shared.cursorY = 750;
             showCoordinates(s);
         },
         0, "639  750 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        State& s = t.s();
        // Colour 12 is neither the text's 7 nor its background 0. An item that drew its ink
        // without clearing the rest of the cell would leave 12 showing.
        paint(s, 0, 0, 639, 15, 12); // whatever the user drew in the header strip
        c.write(s);
        expectText(t, c.column, c.text);
        if (c.column > 0) {
            // The nearest pixel column to the left: for column 50 it is x = 399. Items in column 0
            // have no neighbour there, hence the condition.
            const int before = c.column * 8 - 1;
            EXPECT_TRUE(allOf(t, before, 0, before, 15, 12)) << "the cell before is not touched";
        }
        // The first pixel column past the text: a four-character tag at column 50 gives (50 + 4) *
        // 8 = 432, and the nine characters of the coordinates give 72.
        const int after = (c.column + static_cast<int>(c.text.size())) * 8;
        EXPECT_TRUE(allOf(t, after, 0, after, 15, 12)) << "the cell after is not touched";
    }
}

TEST(StatusRow, TheSwatchIsASolidBlockInTheDrawingColour) {
    for (uint8_t colour : {0, 1, 5, 14}) {
        SCOPED_TRACE("colour " + std::to_string(colour));
        TestState t;
        State& s = t.s();
        // The painted strip reaches ten pixels or so past the swatch on either side, so a block
        // that is too wide or too narrow shows against colour 12, even when the swatch itself is
        // colour 0.
        paint(s, 70, 0, 130, 15, 12);
        s.shared.drawColour = colour;
        drawColourSwatch(s);
        EXPECT_TRUE(allOf(t, 80, 0, 119, 15, colour)) << "x 80..119, rows 0..15";
        EXPECT_TRUE(allOf(t, 79, 0, 79, 15, 12));
        EXPECT_TRUE(allOf(t, 120, 0, 120, 15, 12));
        EXPECT_TRUE(allOf(t, 80, 16, 119, 16, 0)) << "text row 0 only";
    }
}

} // namespace
} // namespace quorvan
