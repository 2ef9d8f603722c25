// Replay: the frame, then every record through the drawing routines, recording nothing; the
// page text of the current page; where damaged streams end; the cells replay leaves behind.
#include "document/replay.h"

#include <gtest/gtest.h>

#include <random>

#include "document/plate_buffer.h"
#include "document/plate_frames.h"
#include "graphics/plate_font.h"
#include "graphics/screen.h"
#include "graphics/symbols.h"
#include "support/plate_records.h"

namespace quorvan {
namespace {

using namespace test;

TEST(Replay, AnEmptyStreamReplaysAsItsFrameAlone) {
    // Kind 3 has no frame. It is included to show that replay copes with a missing frame and still
    // leaves its indexes at the end byte.
    for (uint16_t kind = 0; kind < 4; ++kind) {
        for (uint8_t displayOnly : {0, 1}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + (displayOnly ? ", display only" : ""));
            TestState replayed, framed;
            for (TestState* t : {&replayed, &framed}) {
                t->s().plate.setPlateKind(kind);
                t->s().shared.displayOnly = displayOnly;
            }
            replay(replayed.s());
            // Compared with the bare frame, without drawStatusItems: replay adds no swatch, mode
            // tag or symbol preview of its own.
            drawPlateFrame(framed.s());
            EXPECT_TRUE(picture(replayed) == picture(framed));
            EXPECT_EQ(replayed.s().plate.readIndex, 0) << "left on the end byte";
            EXPECT_EQ(replayed.s().plate.appendIndex, 0);
            EXPECT_EQ(replayed.s().plate.undoCount, 0);
        }
    }
}

TEST(Replay, PageTextIsDrawnOnItsPageAndPageZeroTextOnEvery) {
    // The arguments run x, y, page, colour, characters. The first text belongs to page 3, the
    // second to page 0, which replay shows whatever the current page is.
    const Bytes records = join({textRecord(20, 100, 3, 2, "H"), textRecord(40, 100, 0, 3, "LT")});
    for (uint16_t page = 1; page <= 5; ++page) {
        SCOPED_TRACE("currentPage " + std::to_string(page));
        TestState t;
        putPlate(t.s(), 0, records);
        t.s().shared.currentPage = page;
        replay(t.s());
        // The blank glyph demands that the cell is empty, so on the other four pages the test
        // proves the absence of the H and not just a different colour.
        expectGlyph(t, 20, 100, page == 3 ? kGlyphH : kBlankGlyph, 2);
        expectGlyph(t, 40, 100, kGlyphL, 3);
        expectGlyph(t, 46, 100, kGlyphT, 3, "the next character 6 pixels to the right");
        // The end byte follows the records directly, so its index equals their total size. Replay
        // stops on it and does not step past it.
        EXPECT_EQ(t.s().plate.readIndex, records.size());
    }
}

TEST(PageTextWalk, DrawsOnlyTheTextOfTheCurrentPageAndKeepsOriginAndColour) {
    TestState t;
    State& s = t.s();
    // The text records are mixed with every other record type used here, so the walk has to step
    // over each by its correct length. One wrong length would put it out of step and lose the
    // second page 3 text, which comes last.
    putPlate(s, 0,
             join({lineRecord(10, 560, 100, 560, 4), textRecord(20, 570, 3, 2, "HA"), textRecord(40, 590, 0, 3, "L"),
                   fillRecord(300, 300, 5), textRecord(60, 610, 2, 6, "T"), symbolRecord(200, 650, 17, 7),
                   ellipseRecord(300, 650, 20, 20, 638, 749, 1, 546, 8), textRecord(80, 630, 3, 9, "T")}));
    s.shared.currentPage = 3;
    // Drawing text moves the origin and changes the colour, as the replay tests below show. These
    // odd values reveal whether the walk puts both back.
    s.shared.textX = 77;
    s.shared.textY = 88;
    s.shared.drawColour = 11;
    // putPlate just loads the records, so this picture holds none of them, and every difference
    // found later was made by the walk.
    const Picture before = picture(t);
    redrawPageText(s);
    expectGlyph(t, 20, 570, kGlyphH, 2);
    expectGlyph(t, 26, 570, kGlyphA, 2);
    expectGlyph(t, 80, 630, kGlyphT, 9);
    expectGlyph(t, 40, 590, kBlankGlyph, 3, "page 0 text is not drawn by the walk");
    expectGlyph(t, 60, 610, kBlankGlyph, 6, "nor another page's");
    int changed = 0;
    const Picture after = picture(t);
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    // The walk starts on empty cells and draws in colours other than 0, so each inked pixel counts
    // as one change. An equal sum, with the three glyphs already checked, leaves no room for a
    // stray pixel elsewhere.
    EXPECT_EQ(changed, inkedPixels(kGlyphH) + inkedPixels(kGlyphA) + inkedPixels(kGlyphT))
        << "nothing but the page-3 glyphs: no line, fill, symbol or ellipse";
    EXPECT_EQ(s.shared.textX, 77);
    EXPECT_EQ(s.shared.textY, 88);
    EXPECT_EQ(s.shared.drawColour, 11);
}

// ---------------------------------------------------------------------------------------------
// Where a stream ends.

TEST(ReplayEnd, AnUnknownTypeByteEndsReplayAndTheWalk) {
    for (uint8_t type : {5, 0x10, 0x80, 0xFE}) {
        SCOPED_TRACE("type byte " + std::to_string(type));
        TestState t;
        State& s = t.s();
        // The unknown byte stands between two valid groups. Its length cannot be known, so there
        // is no way to find the next record, and the intact ones behind it must stay undrawn.
        putPlate(s, 0,
                 join({lineRecord(10, 100, 100, 100, 2), textRecord(20, 560, 1, 3, "H"), Bytes{type},
                       lineRecord(10, 200, 100, 200, 4), textRecord(40, 560, 1, 3, "L")}));
        replay(s);
        EXPECT_TRUE(allOf(t, 10, 100, 100, 100, 2)) << "the records before it are drawn";
        // This text belongs to page 1 and the test does not set currentPage, so it relies on a
        // fresh state starting on page 1.
        expectGlyph(t, 20, 560, kGlyphH, 3);
        EXPECT_TRUE(allOf(t, 10, 200, 100, 200, 0)) << "the rest not";
        expectGlyph(t, 40, 560, kBlankGlyph, 3);

        // Wipes the text that replay drew, so that a glyph found at row 560 afterwards can come
        // only from the page-text walk.
        clearRows(s, 546, 204);
        redrawPageText(s);
        expectGlyph(t, 20, 560, kGlyphH, 3);
        expectGlyph(t, 40, 560, kBlankGlyph, 3, "the page-text walk stops there too");
    }
}

TEST(ReplayEnd, WithoutAnEndByteTheWalksStopAtTheBytesSupplied) {
    TestState t;
    State& s = t.s();
    // The buffer holds more records behind the supplied bytes; they are not the plate's.
    const Bytes supplied = join({lineRecord(10, 100, 100, 100, 2), textRecord(20, 560, 1, 3, "H")});
    putPlate(s, 0, join({supplied, lineRecord(10, 200, 100, 200, 4), textRecord(40, 560, 1, 3, "L")}), false);
    // The limit is lowered to the first two records while the others stay readable in the buffer.
    // A walk that looked for an end byte alone would run on and draw them.
    s.plate.streamBytes = static_cast<uint16_t>(supplied.size());
    replay(s);
    EXPECT_TRUE(allOf(t, 10, 100, 100, 100, 2));
    expectGlyph(t, 20, 560, kGlyphH, 3);
    EXPECT_TRUE(allOf(t, 10, 200, 100, 200, 0));
    expectGlyph(t, 40, 560, kBlankGlyph, 3);

    clearRows(s, 546, 204);
    redrawPageText(s);
    expectGlyph(t, 20, 560, kGlyphH, 3);
    expectGlyph(t, 40, 560, kBlankGlyph, 3);
}

TEST(ReplayEnd, ARecordCutByTheEndOfTheBytesIsNotDrawnAtAll) {
    // The missing count is taken off the end of the record. The cases follow the byte order: a
    // line ends with colour then style, and a text has its colour just before its characters, so
    // dropping four bytes of "HLT" removes the colour as well.
    struct Case {
        const char* rule;
        Bytes record;
        int missing; // bytes of the record the file does not supply
    } const cases[] = {
        {"a LineRecord without its style byte", lineRecord(10, 200, 100, 200, 4), 1},
        {"a LineRecord without its colour and style", lineRecord(10, 200, 100, 200, 4), 2},
        {"an EllipseRecord without its colour", ellipseRecord(300, 300, 50, 50, 638, 544, 1, 20, 4), 1},
        {"a SymbolRecord without its colour", symbolRecord(300, 300, 17, 4), 1},
        {"a FillRecord without its colour", fillRecord(300, 300, 4), 1},
        {"a TextRecord with one of three characters missing", textRecord(40, 560, 0, 4, "HLT"), 1},
        {"a TextRecord without its characters", textRecord(40, 560, 0, 4, "HLT"), 3},
        {"a TextRecord without its colour", textRecord(40, 560, 0, 4, "HLT"), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t, framed;
        State& s = t.s();
        const Bytes first = lineRecord(10, 100, 100, 100, 2);
        putPlate(s, 0, join({first, c.record}), false);
        // The whole record is in the buffer and just the limit is shortened. Reading past the
        // limit would therefore find correct bytes and draw the record in full, which the picture
        // comparison would catch.
        s.plate.streamBytes = static_cast<uint16_t>(first.size() + c.record.size() - c.missing);
        replay(s);
        // The picture is the frame and the first line, nothing of the cut record.
        drawPlateFrame(framed.s());
        // The expected line is set pixel by pixel, both ends included, so the reference does not
        // depend on the replay code under test.
        for (int x = 10; x <= 100; ++x) writePixel(framed.s(), x, 100, 2);
        EXPECT_TRUE(picture(t) == picture(framed));

        clearRows(s, 546, 204);
        redrawPageText(s);
        expectGlyph(t, 40, 560, kBlankGlyph, 4, "nor by the page-text walk");
    }
}

TEST(ReplayEnd, ATextRecordOfNoCharactersDrawsNothingAndTheWalkGoesOn) {
    TestState t;
    State& s = t.s();
    // There is one empty record for page 0 and one for page 1, each ahead of a real text. Zero
    // characters must still advance past the fixed part of the record, or the walk would stall or
    // lose its place.
    putPlate(s, 0,
             join({textRecord(20, 100, 0, 2, "", 0), textRecord(20, 560, 1, 2, "", 0), textRecord(40, 100, 0, 3, "H"),
                   textRecord(40, 560, 1, 3, "L")}));
    replay(s);
    expectGlyph(t, 20, 100, kBlankGlyph, 2);
    expectGlyph(t, 40, 100, kGlyphH, 3, "the record after the empty one is drawn");
    expectGlyph(t, 40, 560, kGlyphL, 3);

    clearRows(s, 546, 204);
    // The walk has to pass the empty page 1 record before it reaches the L, which is the last
    // record in the stream.
    redrawPageText(s);
    expectGlyph(t, 20, 560, kBlankGlyph, 2);
    expectGlyph(t, 40, 560, kGlyphL, 3);
}

// ---------------------------------------------------------------------------------------------
// The cells replay leaves as the last record of each type set them.

class ReplayCells : public ::testing::Test {
protected:
    // Loads the records, copies the stream and then replays it. The copy must come before replay,
    // since it is the reference for finding out whether replay has changed a byte.
    void replayRecords(const Bytes& records) {
        putPlate(t.s(), 0, records);
        // One byte more than the records, so that the end byte is compared too.
        kept = Bytes(t.s().plate.stream(), t.s().plate.stream() + records.size() + 1);
        replay(t.s());
    }
    // Call this after replayRecords. With kept still empty, kept.size() - 1 would wrap round to a
    // huge value.
    void expectNothingRecorded() {
        const auto& p = t.s().plate;
        // The append position is the index of the end byte, where the next record would go. If
        // replay recorded what it draws, the index would have moved on.
        EXPECT_EQ(p.appendIndex, kept.size() - 1);
        EXPECT_EQ(p.undoCount, 0);
        EXPECT_EQ(Bytes(p.stream(), p.stream() + kept.size()), kept) << "the stream is not touched";
        EXPECT_EQ(p.readIndex, kept.size() - 1) << "readIndex is left at the end byte";
    }
    State& s() { return t.s(); }
    // GoogleTest builds a new fixture object for each test, so no cells or pixels carry over from
    // one test to the next.
    TestState t;
    Bytes kept;
};

TEST_F(ReplayCells, ALineRecordSetsPenLineEndStyleAndColour) {
    // The two lines differ in end point, colour and style, so the cells checked below show that
    // the last record wins. The trailing 2 is the line style; the first line takes the default.
    replayRecords(join({lineRecord(30, 40, 200, 40, 9), lineRecord(50, 300, 250, 310, 6, 2)}));
    EXPECT_TRUE(allOf(t, 30, 40, 200, 40, 9)) << "the first line, solid, in its colour";
    EXPECT_EQ(s().shared.penX, 250) << "the pen on the last line's end";
    EXPECT_EQ(s().shared.penY, 310);
    EXPECT_EQ(s().graphics.lineEndX, 250);
    EXPECT_EQ(s().graphics.lineEndY, 310);
    EXPECT_EQ(s().graphics.lineStyle, 2);
    EXPECT_EQ(s().shared.drawColour, 6);
    expectNothingRecorded();
}

TEST_F(ReplayCells, AnEllipseRecordSetsItsCellsAndTheRegionFromItsClipRectangle) {
    // After the centre and radii the clip rectangle comes as right, bottom, left, top. The ellipse
    // spans x 260..340 and y 170..230, well inside it, so no part is clipped away.
    replayRecords(ellipseRecord(300, 200, 40, 30, 400, 350, 50, 60, 4));
    EXPECT_EQ(s().graphics.ellipseCentreX, 300);
    EXPECT_EQ(s().graphics.ellipseCentreY, 200);
    EXPECT_EQ(s().graphics.ellipseRadiusX, 40);
    EXPECT_EQ(s().graphics.ellipseRadiusY, 30);
    EXPECT_EQ(s().shared.regionRight, 400);
    EXPECT_EQ(s().shared.regionBottom, 350);
    EXPECT_EQ(s().shared.regionLeft, 50);
    EXPECT_EQ(s().shared.regionTop, 60);
    EXPECT_EQ(s().shared.drawColour, 4);
    EXPECT_EQ(t.pixel(340, 200), 4) << "the ellipse's rightmost point";
    EXPECT_EQ(t.pixel(300, 170), 4) << "its top";
    expectNothingRecorded();
}

TEST_F(ReplayCells, ASymbolRecordSetsCrosshairSymbolAndColourAndIsDrawnOutsideTheRegion) {
    s().shared.regionLeft = 300; // a region that would not admit the symbol
    s().shared.regionTop = 300;
    s().shared.regionRight = 400;
    s().shared.regionBottom = 400;
    // The 16 x 9 symbol starts at (x - 8, y - 4), here (92, 116). Columns 5..10 and rows 2..7
    // therefore land on x 97..102 and y 118..123.
    replayRecords(symbolRecord(100, 120, 17, 6)); // solid square: rows 2..7, columns 5..10
    EXPECT_EQ(s().shared.cursorX, 100);
    EXPECT_EQ(s().shared.cursorY, 120);
    EXPECT_EQ(s().symbols.currentSymbol, 17);
    EXPECT_EQ(s().shared.drawColour, 6);
    EXPECT_EQ(s().shared.penX, 92) << "the symbol drawer leaves the pen at (x - 8, y + 5)";
    EXPECT_EQ(s().shared.penY, 125);
    EXPECT_TRUE(allOf(t, 97, 118, 102, 123, 6));
    // The empty columns 0..4 of the symbol, over all nine rows: nothing may be drawn to the left
    // of the square.
    EXPECT_TRUE(allOf(t, 92, 116, 96, 124, 0));
    expectNothingRecorded();
}

TEST_F(ReplayCells, AFillRecordSetsCrosshairAndColourAndDrawsNoCursor) {
    // The four lines close a square from 100 to 200, which keeps the fill in. They must come
    // before the fill record, because replay draws in stream order and the fill needs the border
    // on the screen.
    replayRecords(join({lineRecord(100, 100, 200, 100, 2), lineRecord(200, 100, 200, 200, 2),
                        lineRecord(200, 200, 100, 200, 2), lineRecord(100, 200, 100, 100, 2), fillRecord(150, 150, 5)}));
    EXPECT_EQ(s().shared.cursorX, 150);
    EXPECT_EQ(s().shared.cursorY, 150);
    EXPECT_EQ(s().shared.drawColour, 5);
    EXPECT_TRUE(allOf(t, 101, 101, 199, 199, 5)) << "filled, the seed too: no crosshair";
    EXPECT_EQ(s().shared.penX, 150) << "the fill moved the pen to where its last pass ended";
    // Row 200 is the lower border, directly below the seed at x = 150.
    EXPECT_EQ(s().shared.penY, 200);
    // x 0..71 are cells 0..8, the nine characters that the coordinate display would take up.
    EXPECT_TRUE(allOf(t, 0, 0, 71, 15, 0)) << "no coordinate readout";
    expectNothingRecorded();
}

TEST_F(ReplayCells, ATextRecordSetsTheTextOriginAndColour) {
    replayRecords(join({textRecord(20, 100, 0, 2, "H"), textRecord(40, 130, 0, 3, "LT")}));
    // The origin stays at the start of the last text and does not advance with its characters:
    // after "LT" it is still 40, not 46 or 52.
    EXPECT_EQ(s().shared.textX, 40);
    EXPECT_EQ(s().shared.textY, 130);
    EXPECT_EQ(s().shared.drawColour, 3);
    expectNothingRecorded();
}

TEST_F(ReplayCells, TheFrameLeavesColourOneAndThePenOnItsLastLine) {
    s().shared.drawColour = 9;
    // With no records the frame is the last thing drawn, so its colour and pen position are what
    // remain. The 9 set above must be gone.
    replayRecords({});
    EXPECT_EQ(s().shared.drawColour, 1);
    EXPECT_EQ(s().shared.penX, 639);
    EXPECT_EQ(s().shared.penY, 750);
}

TEST_F(ReplayCells, ASymbolIndexBeyondTheTableDrawsNothingAndGivesABlankPreview) {
    replayRecords(symbolRecord(300, 300, 60, 6));
    EXPECT_EQ(s().symbols.currentSymbol, 60);
    // The full 16 x 9 area the symbol would cover around (300, 300): x from 300 - 8 and y from 300
    // - 4.
    EXPECT_TRUE(allOf(t, 292, 296, 307, 304, 0));
    drawSymbolPreview(s());
    EXPECT_TRUE(allOf(t, 128, 3, 143, 11, 0));
}

} // namespace
} // namespace quorvan
