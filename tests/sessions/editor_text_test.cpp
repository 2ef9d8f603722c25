// The text tool in the editing session: the records typed text makes, the origin's moves, the
// last cell of a line, backspace, the keys that close a record, and the pages of SID/STAR plates.
#include <gtest/gtest.h>

#include <string>

#include "sessions/editor_run.h"

namespace quorvan {
namespace {

using test::EditorRun;
using test::textRecord;

// Drives the editor with scripts of key names, then checks the record bytes, the text origin and
// the pixels left on screen. The tables pair a script with the joined records it must leave, while
// the other tests inspect a run directly where pixels, the origin or an open record matter. The
// first function key of a script picks the plate (F1 SID/STAR, F2 airport, F3 approach) and a
// later F2 enters the text tool, so the same key changes meaning along the script: a second F1
// changes the colour. Typed characters gather in one open record until a key closes it, so a table
// script must end with a key that does.
struct TextCase {
    const char* rule;
    const char* keys;
    // The records joined in the order they were closed. The arguments of textRecord are the first
    // cell's x and y, the page (0 outside the page area), the colour and the text.
    std::string records;
};

// Plays each case on a fresh EditorRun, so no origin, page or colour carries over. Besides the
// bytes it checks what must hold once a record is closed: the end byte sits at appendIndex, and
// there is one undo entry for each record. A failed EXPECT does not stop the loop, and the trace
// names the case.
void expectRecords(const TextCase* begin, const TextCase* end) {
    for (const TextCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->rule);
        EditorRun r;
        r.run(c->keys);
        EXPECT_EQ(r.records(), c->records);
        EXPECT_EQ(r.s().editor.typedCount, 0) << "no record left open";
        EXPECT_EQ(r.s().plate.stream()[r.s().plate.appendIndex], kEndByte);
        EXPECT_EQ(r.s().plate.undoCount, test::recordCount(c->records));
    }
}

TEST(EditorText, ABCAtTheFirstCellThenDownGivesOneRecordOfThree) {
    EditorRun r;
    r.run("F1 F2 \"ABC\" Down");
    EXPECT_EQ(r.records(), textRecord(4, 21, 0, 1, "ABC"));
    EXPECT_EQ(r.s().shared.textX, 22);
    EXPECT_EQ(r.s().shared.textY, 30);
    EXPECT_TRUE(test::showsGlyphs(r.machine.video, 4, 21, 1, "ABC"));
    // The cursor bar is drawn 9 pixels below the origin, here at y 39, and is as wide as a 5-pixel
    // glyph. Before Down it was at y 30, which must be blank again.
    EXPECT_TRUE(test::allPixels(r.machine.video, 22, 39, 26, 39, 15)) << "the text cursor below the new origin";
    EXPECT_TRUE(test::allPixels(r.machine.video, 22, 30, 26, 30, 0)) << "the old bar is gone";
}

TEST(EditorText, TextOnAPageOfTheSidStarPageAreaBelongsToThatPageOnly) {
    // On a SID/STAR plate F5 steps from the route panel (y 21) to the page area (y 547), then the
    // header strip (y 1), then back. The second and third cases leave page 2 showing, yet their
    // records carry page 0, so the page comes from the panel typed in and not from the page on
    // screen.
    const TextCase cases[] = {
        {"the page text area on page 2 records page 2", "F1 F2 F5 PgUp X Down", textRecord(4, 547, 2, 1, "X")},
        {"the route panel on page 2 records page 0", "F1 F2 F5 PgUp F5 F5 X Down", textRecord(4, 21, 0, 1, "X")},
        {"the header strip records page 0", "F1 F2 F5 PgUp F5 X Down", textRecord(4, 1, 0, 1, "X")},
        {"the page text area on page 1 records page 1", "F1 F2 F5 X Down", textRecord(4, 547, 1, 1, "X")},
        {"an airport plate's header strip records page 0", "F2 F2 F5 X Down", textRecord(4, 1, 0, 1, "X")},
        {"an approach panel records page 0", "F3 F2 F5 X Down", textRecord(4, 468, 0, 1, "X")},
    };
    expectRecords(std::begin(cases), std::end(cases));
}

TEST(EditorText, KeysAreStoredAsTypedAndEachTypesItsGlyph) {
    // Upper and lower case are mixed to catch any case folding, and the spaces, one of them next
    // to last, must be kept in the record.
    const std::string typed = "Az 09!;:./()+-{}|^& b";
    EditorRun r;
    r.run("F1 F2 \"" + typed + "\" Down");
    EXPECT_EQ(r.records(), textRecord(4, 21, 0, 1, typed));
    EXPECT_TRUE(test::showsGlyphs(r.machine.video, 4, 21, 1, typed));
}

TEST(EditorText, TheLastCellOfALineTakesOneCharacterUntilBackspace) {
    // Route panel: 105 cells from x 4, the last at x 628 (628 + 6 = 634, the right bound).
    {
        EditorRun r;
        r.run("F1 F2 Right*110");
        EXPECT_EQ(r.s().shared.textX, 628) << "Right stops on the last cell";
    }
    EditorRun full;
    // 102 moves put the origin at 4 + 102 * 6 = 616. A, B and C fill 616, 622 and 628, and D is
    // refused. The origin cannot move past 628, so lineFull is what tells a filled last cell from
    // an empty one.
    full.run("F1 F2 Right*102 \"ABCD\"");
    EXPECT_EQ(full.s().shared.textX, 628) << "the origin stays on the last cell";
    EXPECT_EQ(full.s().editor.lineFull, 1);
    EXPECT_EQ(full.s().editor.typedCount, 3);
    EXPECT_TRUE(test::showsGlyphs(full.machine.video, 616, 21, 1, "ABC")) << "D is not drawn over C";

    EditorRun erased;
    // With the line full the origin already stands on C's cell, so Backspace clears that cell
    // without stepping left. On a line that is not full it steps back one cell first.
    erased.run("F1 F2 Right*102 \"ABCD\" Right Backspace");
    EXPECT_TRUE(test::allPixels(erased.machine.video, 628, 21, 632, 27, 0)) << "the last cell is cleared";
    EXPECT_EQ(erased.s().shared.textX, 628);
    EXPECT_EQ(erased.s().editor.lineFull, 0);
    EXPECT_EQ(erased.s().editor.typedCount, 2);

    EditorRun retyped;
    retyped.run("F1 F2 Right*102 \"ABCD\" Right Backspace E Down");
    EXPECT_EQ(retyped.records(), textRecord(616, 21, 0, 1, "ABE"))
        << "the blocked Right kept the record open and E went into the last cell";
    EXPECT_TRUE(test::showsGlyphs(retyped.machine.video, 616, 21, 1, "ABE"));
    EXPECT_EQ(retyped.s().shared.textX, 628);
    EXPECT_EQ(retyped.s().shared.textY, 30);
}

TEST(EditorText, NarrowPanelsHaveFewerCells) {
    // The right-hand panel starts at 626 - 32 * 6 = 434, so Right*40 runs into the end, and
    // Right*30 stops at 614 with room for three characters (614, 620, 626). The left-hand one ends
    // at 4 + 69 * 6 = 418.
    const TextCase cases[] = {
        {"approach lower-right panel: 33 cells, the last at x 626", "F3 F2 F5 F5 F5 Right*40 \"AB\" Down",
         textRecord(626, 468, 0, 1, "A")},
        {"approach lower-left panel: 70 cells, the last at x 418", "F3 F2 F5 Right*80 \"AB\" Down",
         textRecord(418, 468, 0, 1, "A")},
        {"a record holds at most the cells to the end of its line", "F3 F2 F5 F5 F5 Right*30 \"ABCDEF\" Down",
         textRecord(614, 468, 0, 1, "ABC")},
    };
    expectRecords(std::begin(cases), std::end(cases));
}

TEST(EditorText, BackspaceNeverReachesIntoAClosedRecord) {
    {
        SCOPED_TRACE("no record open");
        EditorRun before, after;
        before.run("F1 F2");
        after.run("F1 F2 Backspace");
        EXPECT_EQ(after.records(), "");
        EXPECT_EQ(after.s().shared.textX, 4);
        EXPECT_TRUE(test::samePictureOutside(after.machine.video, before.machine.video, -1, -1, -1, -1));
    }
    {
        SCOPED_TRACE("right after Down ended the line");
        EditorRun r;
        // Down closed the record, so Backspace has nothing to remove: the origin stays at (16, 30)
        // and both the bytes and the glyphs of AB remain.
        r.run("F1 F2 \"AB\" Down Backspace");
        EXPECT_EQ(r.records(), textRecord(4, 21, 0, 1, "AB"));
        EXPECT_TRUE(test::showsGlyphs(r.machine.video, 4, 21, 1, "AB"));
        EXPECT_EQ(r.s().shared.textX, 16);
        EXPECT_EQ(r.s().shared.textY, 30);
    }
}

TEST(EditorText, BackspaceRemovesTheLastCharacterAndClearsItsCell) {
    EditorRun one;
    one.run("F1 F2 \"ABC\" Backspace Down");
    EXPECT_EQ(one.records(), textRecord(4, 21, 0, 1, "AB"));
    EXPECT_TRUE(test::showsGlyphs(one.machine.video, 4, 21, 1, "AB"));
    EXPECT_TRUE(test::allPixels(one.machine.video, 16, 21, 20, 27, 0));
    EXPECT_EQ(one.s().shared.textX, 16);

    // Over a line drawn before, two characters and two backspaces leave the plate as it was.
    EditorRun line, both;
    line.run("F1 s e F2");
    // The s and e before F2 draw a line in graphics mode. The second Backspace empties the text
    // record, which must then vanish altogether: appendIndex is back at 11, just past the line,
    // and the undo count covers the line alone.
    both.run("F1 s e F2 \"AB\" Backspace Backspace");
    EXPECT_EQ(both.records(), line.records());
    EXPECT_EQ(both.s().plate.appendIndex, 11);
    EXPECT_EQ(both.s().plate.stream()[11], kEndByte);
    EXPECT_EQ(both.s().plate.undoCount, 1);
    EXPECT_EQ(both.s().editor.typedCount, 0);
    EXPECT_EQ(both.s().shared.textX, 4);
    EXPECT_TRUE(test::allPixels(both.machine.video, 4, 21, 15, 27, 0)) << "both cells blank";
    EXPECT_TRUE(test::samePictureOutside(both.machine.video, line.machine.video, -1, -1, -1, -1));

    // Undo then removes the line: no entry of the text was left behind.
    EditorRun undone;
    // F6 undoes the latest entry. Had the emptied text left one behind, this single F6 would use
    // it up and the line would still be in the records.
    undone.run("F1 s e F2 \"AB\" Backspace Backspace F6");
    EXPECT_EQ(undone.records(), "");
}

TEST(EditorText, TypingOverAnEarlierGlyphStartsANewRecordAndShowsBoth) {
    EditorRun r;
    // Left succeeds and so closes A's record, bringing the origin back from 10 to 4. B is drawn
    // without blanking the cell first, which is why pixels of A still show; clearing a cell is
    // left to Backspace.
    r.run("F1 F2 A Left B Down");
    EXPECT_EQ(r.records(), textRecord(4, 21, 0, 1, "A") + textRecord(4, 21, 0, 1, "B"));
    EXPECT_EQ(r.pixel(6, 21), 1) << "A's apex";
    EXPECT_EQ(r.pixel(4, 21), 1) << "B's top-left";
    EXPECT_EQ(r.pixel(8, 24), 1) << "A's right side";
}

TEST(EditorText, ABlockedArrowKeepsTheRecordOpen) {
    // An arrow closes the record when it moves the origin, not merely when it is pressed. The
    // route panel's last line is (534 - 21) / 9 = 57 steps down, so the last three of Down*60 are
    // blocked too. Where Down is blocked at the end, the script closes with F5 or Up instead.
    const TextCase cases[] = {
        {"Up on the first line", "F1 F2 \"AB\" Up C Down", textRecord(4, 21, 0, 1, "ABC")},
        {"Down on the header strip's second line, at y 10",
         "F1 F2 F5 F5 A Down \"BC\" Down D F5", textRecord(4, 1, 0, 1, "A") + textRecord(10, 10, 0, 1, "BCD")},
        {"Down on the last line of the route panel", "F1 F2 Down*60 \"AB\" Down C Up",
         textRecord(4, 534, 0, 1, "ABC")},
        {"Left on the first cell leaves no record to close, and typing starts there", "F1 F2 Left A Down",
         textRecord(4, 21, 0, 1, "A")},
    };
    expectRecords(std::begin(cases), std::end(cases));
}

TEST(EditorText, KeysThatCloseTheOpenRecordAndKeysThatLeaveItOpen) {
    // After A the origin is at 10, so a successful Right leaves a one-cell gap and B starts at 16.
    // F2 pressed twice leaves and re-enters the text tool with the origin back on the first cell,
    // so both records start at (4, 21).
    const TextCase cases[] = {
        {"a successful Right closes it", "F1 F2 A Right B Down",
         textRecord(4, 21, 0, 1, "A") + textRecord(16, 21, 0, 1, "B")},
        {"F5 closes it", "F1 F2 A F5 B F5", textRecord(4, 21, 0, 1, "A") + textRecord(4, 547, 1, 1, "B")},
        {"F2 closes it", "F1 F2 A F2 F2 B F2", textRecord(4, 21, 0, 1, "A") + textRecord(4, 21, 0, 1, "B")},
        {"PgUp closes it", "F1 F2 F5 A PgUp B PgUp",
         textRecord(4, 547, 1, 1, "A") + textRecord(4, 547, 2, 1, "B")},
        {"F1 leaves it open with the colour it was opened with", "F1 F2 A F1 B Down", textRecord(4, 21, 0, 1, "AB")},
        {"the scroll keys leave it open", "F1 F2 A F8 F10 F9 F7 B Down", textRecord(4, 21, 0, 1, "AB")},
    };
    expectRecords(std::begin(cases), std::end(cases));
}

TEST(EditorText, AfterF1TheNextCharactersAreDrawnInTheNewColour) {
    EditorRun r;
    // On screen each character takes the colour current when it is typed, while the record holds
    // one colour for its whole text, the one it was opened with.
    r.run("F1 F2 A F1 B");
    EXPECT_TRUE(test::showsGlyphs(r.machine.video, 4, 21, 1, "A"));
    EXPECT_TRUE(test::showsGlyphs(r.machine.video, 10, 21, 2, "B"));
}

TEST(EditorText, EscClosesTheRecordAndKeepsIt) {
    EditorRun r;
    // F6 here follows Esc and does not act as undo: the saved file must still hold AB, which shows
    // that Esc closed the record instead of dropping it.
    EXPECT_TRUE(r.run("F1 F2 \"AB\" Esc F6 T Enter F10"));
    EXPECT_EQ(r.read("T.KDR"), test::plateFile(0, textRecord(4, 21, 0, 1, "AB")));
}

TEST(EditorTextPages, PgUpOnPageFiveShowsPageOneWithTheOriginAtTheAreasFirstCell) {
    EditorRun r;
    // Four PgUp go from page 1 to page 5, and the fifth wraps to 1. Q and Right take the origin to
    // x 16 first, so finding it at 4 proves that the page change reset it.
    r.run("F1 F2 F5 PgUp PgUp PgUp PgUp Q Right PgUp");
    EXPECT_EQ(r.s().shared.currentPage, 1);
    EXPECT_EQ(r.records(), textRecord(4, 547, 5, 1, "Q"));
    EXPECT_EQ(r.s().shared.textX, 4);
    EXPECT_EQ(r.s().shared.textY, 547);
    EXPECT_TRUE(test::allPixels(r.machine.video, 4, 547, 8, 553, 0)) << "page 5's text is not shown";
    EXPECT_TRUE(test::allPixels(r.machine.video, 4, 556, 8, 556, 15)) << "the text cursor at (4, 547)";
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 55, "<P1>"));
}

TEST(EditorTextPages, PgDnOnPageOneShowsPageFiveWithItsText) {
    EditorRun r;
    // The first PgDn wraps from page 1 to 5, where Q is typed. Going to page 4 and back clears the
    // area in between, so the Q seen at the end was drawn again from its record.
    r.run("F1 F2 F5 PgDn Q Right PgDn PgUp");
    EXPECT_EQ(r.s().shared.currentPage, 5);
    EXPECT_EQ(r.records(), textRecord(4, 547, 5, 1, "Q"));
    EXPECT_TRUE(test::showsGlyphs(r.machine.video, 4, 547, 1, "Q")) << "page 5's text drawn again";
    EXPECT_EQ(r.s().shared.textX, 4);
    EXPECT_EQ(r.s().shared.textY, 547);
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 55, "<P5>"));
    EXPECT_EQ(r.pixel(0, 600), 1) << "the page area's left border";
    EXPECT_EQ(r.pixel(639, 600), 1) << "its right border";
}

TEST(EditorTextPages, APageChangeClearsTheWholeAreaAndKeepsTheColour) {
    // A line drawn in the page area goes with the clear: only page text is drawn again.
    EditorRun r;
    // F5 pressed in graphics mode also decides where the text tool starts: PgUp turns the page
    // straight after F2, which it does only in the page area. The second F1 sets colour 2, and the
    // page change must not reset it.
    r.run("F1 F5 s Right*10 e F1 F2 PgUp");
    EXPECT_EQ(r.pixel(105, 560), 0);
    EXPECT_EQ(r.s().shared.drawColour, 2);
    EXPECT_EQ(r.s().shared.currentPage, 2);
}

TEST(EditorTextPages, PgUpAndPgDnElsewhereDoNothingAndLeaveTheRecordOpen) {
    const TextCase cases[] = {
        {"airport plate", "F2 F2 \"AB\" PgUp C Down", textRecord(4, 21, 0, 1, "ABC")},
        {"approach plate", "F3 F2 \"AB\" PgDn C Down", textRecord(4, 21, 0, 1, "ABC")},
        {"SID/STAR route panel", "F1 F2 \"AB\" PgUp PgDn C Down", textRecord(4, 21, 0, 1, "ABC")},
        {"SID/STAR header strip", "F1 F2 F5 F5 \"AB\" PgUp C Down", textRecord(4, 1, 0, 1, "ABC")},
    };
    // Written out instead of calling expectRecords because the page number must be checked as
    // well: it has to stay 1 even on the SID/STAR plate, which does have pages.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(c.keys);
        EXPECT_EQ(r.records(), c.records);
        EXPECT_EQ(r.s().shared.currentPage, 1);
    }
}

TEST(EditorTextPages, ThePageTagShowsOnlyInTheSidStarPageArea) {
    EditorRun area, panel;
    area.run("F1 F2 F5");
    EXPECT_TRUE(test::showsTextCells(area.machine.video, 0, 55, "<P1>"));
    panel.run("F1 F2 F5 F5");
    // The tag's four characters start at text column 55. With cells 8 pixels wide and 16 high,
    // that is x 440 to 471 and y 0 to 15, the box that must be blank once the page area is left.
    EXPECT_TRUE(test::allPixels(panel.machine.video, 440, 0, 471, 15, 0));
    EditorRun graphics;
    graphics.run("F1 F2 F5 F2");
    EXPECT_TRUE(test::allPixels(graphics.machine.video, 440, 0, 471, 15, 0)) << "cleared on entering graphics mode";
}

} // namespace
} // namespace quorvan
