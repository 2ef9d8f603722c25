// The editing session driven from the main menu: regions and the crosshair, colours, keys that
// do nothing, the drawing tools with their records and pixels, undo, a full plate, and the
// rows that begin a plate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "sessions/editor_run.h"

namespace quorvan {
namespace {

using test::EditorRun;

// Every key is preceded by a space, so the result can follow another key directly: "F1" plus
// repeated("F5", 2) is "F1 F5 F5", and zero times adds nothing.
std::string repeated(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += " " + key;
    return keys;
}

// ---------------------------------------------------------------------------------------------
// Regions and the crosshair

struct GraphicsRegionCase {
    const char* rule;
    const char* plateKey; // the START row
    int index;
    uint16_t startX, startY, left, top, right, bottom;
};

// Rows are grouped by plate in the order F5 visits the regions. The gaps are the frame's lines:
// the route panel ends at 544, the page area starts at 546, and row 545 between them is the rule.
constexpr GraphicsRegionCase kGraphicsRegions[] = {
    {"SID/STAR route panel", "F1", 0, 100, 100, 1, 20, 638, 544},
    {"SID/STAR text page area", "F1", 1, 100, 560, 1, 546, 638, 749},
    {"SID/STAR header strip", "F1", 2, 1, 1, 1, 0, 638, 18},
    {"airport panel", "F2", 0, 100, 100, 1, 20, 638, 749},
    {"airport header strip", "F2", 1, 1, 1, 1, 0, 638, 18},
    {"approach plan view", "F3", 0, 100, 100, 1, 20, 638, 465},
    {"approach lower-left upper panel", "F3", 1, 10, 480, 1, 467, 429, 607},
    {"approach lower-left lower panel", "F3", 2, 10, 620, 1, 609, 429, 749},
    {"approach lower-right panel", "F3", 3, 446, 480, 431, 467, 638, 749},
    {"approach header strip", "F3", 4, 1, 1, 1, 0, 638, 18},
};

TEST(EditorRegions, TheCrosshairStartsAtEachRegionsStartAndReachesBothBoundsExactly) {
    for (const auto& c : kGraphicsRegions) {
        SCOPED_TRACE(c.rule);
        const std::string toRegion = std::string(c.plateKey) + repeated("F5", c.index);
        {
            EditorRun r;
            // The script runs out while the session waits for a key, so run returns false and the
            // state is the one after the last key.
            r.run(toRegion);
            EXPECT_EQ(r.s().editor.currentRegion, c.index);
            EXPECT_EQ(r.s().shared.cursorX, c.startX);
            EXPECT_EQ(r.s().shared.cursorY, c.startY);
            EXPECT_EQ(r.s().shared.regionLeft, c.left);
            EXPECT_EQ(r.s().shared.regionTop, c.top);
            EXPECT_EQ(r.s().shared.regionRight, c.right);
            EXPECT_EQ(r.s().shared.regionBottom, c.bottom);
            // In the header strip the coordinates, written after the crosshair, cover (1, 1).
            if (c.startX > 71 || c.startY > 15) {
                // Nine text cells of 8 x 16 pixels hold the coordinates, so they cover columns 0
                // to 71 of rows 0 to 15.
                EXPECT_EQ(r.pixel(c.startX, c.startY), 15) << "the crosshair at the region's start";
            }
        }
        {
            SCOPED_TRACE("left and top bounds");
            EditorRun r;
            // A few presses more than the distance: the last ones must not move it.
            r.run(toRegion + " Left*" + std::to_string(c.startX - c.left + 3) + " Up*" +
                  std::to_string(c.startY - c.top + 3));
            // In the route panel the script sends 102 Left and 83 Up, while 99 and 80 already
            // reach (1, 20).
            EXPECT_EQ(r.s().shared.cursorX, c.left);
            EXPECT_EQ(r.s().shared.cursorY, c.top);
            if (c.left > 71 || c.top > 15) {
                EXPECT_EQ(r.pixel(c.left, c.top), 15);
            }
        }
        {
            SCOPED_TRACE("right and bottom bounds");
            EditorRun r;
            r.run(toRegion + " Right*" + std::to_string(c.right - c.startX + 3) + " Down*" +
                  std::to_string(c.bottom - c.startY + 3));
            EXPECT_EQ(r.s().shared.cursorX, c.right);
            EXPECT_EQ(r.s().shared.cursorY, c.bottom);
            // No exception is needed here: even the header strip ends at (638, 18), clear of the
            // coordinates.
            EXPECT_EQ(r.pixel(c.right, c.bottom), 15);
        }
    }
}

TEST(EditorRegions, TheCrosshairNeverStepsOntoTheFrame) {
    // SID/STAR route panel: the frame's left border, header rule and page-area rule stay.
    EditorRun r;
    // The last four moves circle back to the corner through (2, 20), (2, 21) and (1, 21), so (2,
    // 21) has held the crosshair and lost it again.
    r.run("F1 Left*700 Up*800 Right Down Left Up");
    EXPECT_EQ(r.s().shared.cursorX, 1);
    EXPECT_EQ(r.s().shared.cursorY, 20);
    EXPECT_EQ(r.pixel(0, 20), 1);
    EXPECT_EQ(r.pixel(1, 19), 1);
    EXPECT_EQ(r.pixel(1, 20), 15);
    EXPECT_EQ(r.pixel(2, 21), 0) << "the crosshair was given back the colour under it";
}

// The expected x and y are the crosshair's in graphics mode and the text origin's in text mode.
struct WrapCase {
    const char* rule;
    const char* keys;
    uint16_t x, y;
};

TEST(EditorRegions, F5InTheLastRegionMakesRegionZeroCurrent) {
    // Each script presses F5 as often as the plate has regions: three for SID/STAR, two for an
    // airport, five for an approach. The first F1, F2 or F3 chooses the plate in the menu; an F2
    // after it switches to text mode.
    const WrapCase cases[] = {
        {"SID/STAR, graphics mode", "F1 F5 F5 F5", 100, 100},
        {"airport, graphics mode", "F2 F5 F5", 100, 100},
        {"approach, graphics mode", "F3 F5 F5 F5 F5 F5", 100, 100},
        {"SID/STAR, text mode", "F1 F2 F5 F5 F5", 4, 21},
        {"approach, text mode", "F3 F2 F5 F5 F5 F5 F5", 4, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(c.keys);
        EXPECT_EQ(r.s().editor.currentRegion, 0);
        const bool text = r.s().editor.editMode == EditMode::Text;
        EXPECT_EQ(text ? r.s().shared.textX : r.s().shared.cursorX, c.x);
        EXPECT_EQ(text ? r.s().shared.textY : r.s().shared.cursorY, c.y);
    }
}

TEST(EditorRegions, TextRegionsPutTheOriginAtTheirFirstCell) {
    // The first cell lies 3 right of the region's left bound and 1 below its top: left 431 and top
    // 467 give (434, 468).
    const WrapCase cases[] = {
        {"SID/STAR route panel", "F1 F2", 4, 21},
        {"SID/STAR text page area", "F1 F2 F5", 4, 547},
        {"SID/STAR header strip", "F1 F2 F5 F5", 4, 1},
        {"airport header strip", "F2 F2 F5", 4, 1},
        {"approach lower-left upper panel", "F3 F2 F5", 4, 468},
        {"approach lower-left lower panel", "F3 F2 F5 F5", 4, 610},
        {"approach lower-right panel", "F3 F2 F5 F5 F5", 434, 468},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(c.keys);
        EXPECT_EQ(r.s().shared.textX, c.x);
        EXPECT_EQ(r.s().shared.textY, c.y);
        // The bar is 5 pixels wide and lies 9 rows under the origin, two rows clear of the 7-row
        // glyphs.
        EXPECT_TRUE(test::allPixels(r.machine.video, c.x, c.y + 9, c.x + 4, c.y + 9, 15)) << "the text cursor bar";
    }
}

TEST(EditorRegions, APlateOfAnotherKindHasTheSidStarRegions) {
    EditorRun r;
    // The START rows give kinds 0, 1 and 2, so 3 is a kind that none of them makes. In the script
    // the first F5 and Enter open the file, and the next F5 goes on to region 1.
    r.write("ODD.KDR", test::plateFile(3, ""));
    r.run("F5 Enter F5");
    EXPECT_EQ(r.s().shared.cursorX, 100);
    EXPECT_EQ(r.s().shared.cursorY, 560);
    EXPECT_EQ(r.s().shared.regionTop, 546);
    EXPECT_EQ(r.s().shared.regionBottom, 749);
    EXPECT_EQ(r.pixel(320, 19), 0) << "no frame";
    EXPECT_TRUE(test::allPixels(r.machine.video, 240, 0, 319, 15, 0)) << "no plate tag";

    // A second run presses F5 three times; ending in region 0 rules out the two regions of an
    // airport and the five of an approach.
    EditorRun wrapped;
    wrapped.write("ODD.KDR", test::plateFile(3, ""));
    wrapped.run("F5 Enter F5 F5 F5");
    EXPECT_EQ(wrapped.s().editor.currentRegion, 0) << "three regions";
}

TEST(EditorRegions, F2TwicePutsTheCrosshairBackAtTheRegionsStart) {
    // The first F2 leaves graphics mode and the second comes back to it, which starts the region
    // afresh instead of resuming at the old place.
    const WrapCase cases[] = {
        {"route panel", "F1 Right*5 Down*3 F2 F2", 100, 100},
        {"text page area", "F1 F5 Right*5 F2 F2", 100, 560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(c.keys);
        EXPECT_EQ(r.s().editor.editMode, EditMode::Graphics);
        EXPECT_EQ(r.s().shared.cursorX, c.x);
        EXPECT_EQ(r.s().shared.cursorY, c.y);
        EXPECT_EQ(r.pixel(c.x, c.y), 15);
        EXPECT_EQ(r.pixel(c.x + 5, c.y), 0) << "the crosshair was erased where it stood";
    }
}

struct MarkCase {
    const char* rule;
    const char* keys;
    // Pixels of row 100 at the region's start and the two to its right, read after the last key.
    uint8_t at100, at101, at102;
};

TEST(EditorCrosshair, LineStartCircleCentreAndLineEndLeaveTheirPixelWhenTheCrosshairMoves) {
    // In "s Right Right" the first move uses up the flag: 100 keeps its white mark, 101 gets its
    // colour back and 102 shows the crosshair. In "c Right r Right" c's flag is spent by the move,
    // so 101 is given back although r was pressed there.
    const MarkCase cases[] = {
        {"a plain move gives the pixel back", "F1 Right Right", 0, 0, 15},
        {"s leaves a white mark", "F1 s Right", 15, 15, 0},
        {"c leaves a white mark", "F1 c Right", 15, 15, 0},
        {"only the first move after s keeps the pixel", "F1 s Right Right", 15, 0, 15},
        {"e leaves the line's end pixel in its colour", "F1 s e Right", 1, 15, 0},
        {"e after a move leaves its end pixel too", "F1 s Right e Right", 1, 1, 15},
        {"r does not set the flag", "F1 c Right r Right", 15, 0, 15},
        {"r leaves the flag c set", "F1 c r Right", 15, 15, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(c.keys);
        EXPECT_EQ(r.pixel(100, 100), c.at100);
        EXPECT_EQ(r.pixel(101, 100), c.at101);
        EXPECT_EQ(r.pixel(102, 100), c.at102);
    }
}

TEST(EditorCrosshair, F5ErasesTheCrosshairWhateverTheMarkFlagSays) {
    EditorRun r;
    r.run("F1 s F5");
    EXPECT_EQ(r.pixel(100, 100), 0);
    EXPECT_EQ(r.pixel(100, 560), 15);
}

TEST(EditorCrosshair, EveryMoveWritesTheCoordinates) {
    EditorRun r;
    r.run("F1 Right Down*20");
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 0, "101  120 "));
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST(EditorColours, F1CyclesZeroToFourteenAndShowsTheSwatch) {
    struct Case {
        const char* rule;
        int presses;
        uint8_t colour;
    };
    // The colour is (1 + presses) mod 15: 13 presses give 14, 14 give 0 and 15 give 1. Colour 15,
    // which the crosshair uses, is not reached.
    const Case cases[] = {
        {"a new plate starts with colour 1", 0, 1},
        {"thirteen presses reach 14", 13, 14},
        {"from 14 the next colour is 0", 14, 0},
        {"fifteen presses come back to the start", 15, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        for (const char* mode : {"", " F2"}) {
            SCOPED_TRACE(*mode ? "text mode" : "graphics mode");
            EditorRun r;
            // The first F1 is the menu's START row; the F1 presses that follow change the colour.
            r.run(std::string("F1") + mode + repeated("F1", c.presses));
            EXPECT_EQ(r.s().shared.drawColour, c.colour);
            EXPECT_TRUE(test::allPixels(r.machine.video, 80, 0, 119, 15, c.colour)) << "the swatch";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Keys that do nothing

// What a key could have changed besides the picture.
struct SessionCells {
    // The comparison is generated from the fields, so a cell takes part in it only when it has a
    // field here and a value in cellsOf.
    uint16_t appendIndex, undoCount, cursorX, cursorY, penX, penY, textX, textY, typedCount, currentPage,
        currentRegion, currentSymbol, displayStart;
    uint8_t drawColour, keepCursorPixel, lineFull, leaveRequest;
    EditMode editMode;
    bool operator==(const SessionCells&) const = default;
};

SessionCells cellsOf(State& s) {
    // The values fill the fields by position, so both lists have to keep the same order. A field
    // added at the end but not here would be zero in both snapshots and hide a change.
    return {s.plate.appendIndex,   s.plate.undoCount,       s.shared.cursorX,        s.shared.cursorY,
            s.shared.penX,         s.shared.penY,           s.shared.textX,          s.shared.textY,
            s.editor.typedCount,   s.shared.currentPage,    s.editor.currentRegion,  s.symbols.currentSymbol,
            s.machine.video.displayStart, s.shared.drawColour, s.editor.keepCursorPixel, s.editor.lineFull,
            s.editor.leaveRequest, s.editor.editMode};
}

void expectKeysDoNothing(const std::string& base, const std::vector<std::string>& keys) {
    EditorRun before;
    before.run(base);
    // Each key gets a run of its own, so one key cannot mask another's effect and the trace names
    // the key that acted.
    for (const auto& key : keys) {
        SCOPED_TRACE("key " + key);
        EditorRun after;
        after.run(base + " " + key);
        EXPECT_TRUE(cellsOf(after.s()) == cellsOf(before.s()));
        EXPECT_EQ(after.records(), before.records());
        EXPECT_TRUE(test::samePictureOutside(after.machine.video, before.machine.video, -1, -1, -1, -1));
    }
}

TEST(EditorIgnoredKeys, GraphicsModeIgnoresOtherLettersDigitsEnterAndPageKeys) {
    std::vector<std::string> keys;
    for (char c = 'a'; c <= 'z'; ++c) {
        // These five are the session's commands: line start and end, circle centre and radius,
        // fill. The other 21 letters go in twice, small and capital, because the commands accept
        // both.
        if (std::string("secrf").find(c) != std::string::npos) continue;
        keys.emplace_back(1, c);
        keys.emplace_back(1, static_cast<char>(c - 'a' + 'A'));
    }
    for (char c = '0'; c <= '9'; ++c) keys.emplace_back(1, c);
    for (const char* k : {"Enter", "Backspace", "Tab", "Space", "PgUp", "PgDn", "Home", "End", "Ins", "Del",
                          "Shift+F1", "Shift+F6", "Ctrl+F3", "Alt+F5", "Alt+F2", "\"-\"", "\".\"", "\"#\""})
        keys.emplace_back(k);
    // After a move and s: the pen, the mark flag and the crosshair would show any action.
    expectKeysDoNothing("F1 Right*3 s", keys);
}

TEST(EditorIgnoredKeys, TextModeIgnoresSymbolKeysEnterTabAndCharactersWithoutAGlyphKey) {
    // F3 and F4 place and select symbols in graphics mode. PgUp is absent because it changes the
    // page in text mode.
    std::vector<std::string> keys = {"F3", "F4", "Enter", "Tab", "Home", "End", "Ins", "Del", "Shift+F2", "Ctrl+F5"};
    for (const char* k : {"\"\\\"\"", "\"#\"", "\"$\"", "\"%\"", "\"'\"", "\"*\"", "\",\"", "\"<\"", "\"=\"",
                          "\">\"", "\"?\"", "\"@\"", "\"[\"", "\"\\\\\"", "\"]\"", "\"_\"", "\"`\"", "\"~\""})
        keys.emplace_back(k);
    // With a text record open: an action would show in the stream, the origin or the counts.
    expectKeysDoNothing("F1 F2 \"AB\"", keys);
}

TEST(EditorIgnoredKeys, IgnoredKeysLeaveTheOpenTextRecordOpen) {
    EditorRun r;
    // C has to join "AB", and Down then closes the line. Had any ignored key closed the record, C
    // would have begun a second one.
    r.run("F1 F2 \"AB\" F3 F4 Enter Tab \"#,?_~\" C Down");
    EXPECT_EQ(r.records(), test::textRecord(4, 21, 0, 1, "ABC"));
}

TEST(EditorKeys, TheViewScrollsInBothModes) {
    struct Case {
        const char* rule;
        const char* keys;
        int firstRow;
    };
    // F10 ends the program in the menu but scrolls here. The F7 case goes 1, 26, 51 and back to
    // 26.
    const Case cases[] = {
        {"F10 shows the plate from row 275", "F1 F10", 275},
        {"F9 shows it from row 1", "F1 F10 F9", 1},
        {"F8 steps 25 rows down", "F1 F9 F8", 26},
        {"F7 steps back up", "F1 F9 F8 F8 F7", 26},
        {"text mode scrolls too", "F1 F2 A F10", 275},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(c.keys);
        EXPECT_EQ(firstShownRow(r.machine.video), c.firstRow);
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing tools: the records

struct RecordCase {
    const char* rule;
    const char* keys;
    std::string records;
};

TEST(EditorDrawingTools, EachToolAppendsItsRecord) {
    using namespace test;
    // Several rows rest on one pen that the frame, the symbols and the lines all move. A symbol at
    // (100, 100) leaves it at (92, 105), 8 left and 5 down, and e draws from there. The expected
    // radii lie one above the exact root: dx 3 and dy 4 give 25 and radius 6, dx 6 gives 36 and 7,
    // no distance gives 1.
    const RecordCase cases[] = {
        {"s then e without moving: equal start and end", "F1 s e", lineRecord(100, 100, 100, 100, 1)},
        {"polyline: the second segment starts at the first one's end", "F1 s Right*10 e Down*10 e",
         lineRecord(100, 100, 110, 100, 1) + lineRecord(110, 100, 110, 110, 1)},
        {"e before any s on a SID/STAR plate starts at the end of the frame's last line", "F1 e",
         lineRecord(639, 750, 100, 100, 1)},
        {"e before any s on an airport plate", "F2 e", lineRecord(639, 750, 100, 100, 1)},
        {"e before any s on an approach plate: its last frame line ends at (430, 608)", "F3 e",
         lineRecord(430, 608, 100, 100, 1)},
        {"after a symbol the pen stands at the left end of the row below its cell", "F1 F3 Right*5 e",
         symbolRecord(100, 100, 0, 1) + lineRecord(92, 105, 105, 100, 1)},
        {"after a page change the pen stands at the end of the page area's last border",
         "F1 s Right e F2 F5 PgUp F2 e", lineRecord(100, 100, 101, 100, 1) + lineRecord(639, 750, 100, 560, 1)},
        {"the line takes the drawing colour", "F1 F1 F1 s Right e", lineRecord(100, 100, 101, 100, 3)},
        {"c then r without moving: the radius integerRoot(0) gives", "F1 c r",
         ellipseRecord(100, 100, 1, 638, 544, 1, 20, 1)},
        {"r: the radius from dx 3 and dy 4, clipped to the text page area", "F1 F5 c Right*3 Down*4 r",
         ellipseRecord(100, 560, 6, 638, 749, 1, 546, 1)},
        {"r twice: concentric circles around the one centre", "F1 c Right*3 r Right*3 r",
         ellipseRecord(100, 100, 4, 638, 544, 1, 20, 1) + ellipseRecord(100, 100, 7, 638, 544, 1, 20, 1)},
        {"a circle in the approach lower-right panel keeps that panel's bounds", "F3 F5 F5 F5 c Left*10 r",
         ellipseRecord(446, 480, 11, 638, 749, 431, 467, 1)},
        {"F3 records the crosshair, the symbol and the colour", "F1 F1 F3", symbolRecord(100, 100, 0, 2)},
        {"F4 selects the next symbol for F3", "F1 F4 F4 F3", symbolRecord(100, 100, 2, 1)},
        {"F4 appends nothing", "F1 F4", ""},
        {"s and c append nothing", "F1 s Right c Right", ""},
        {"capital letters act as the small ones", "F1 S Right*2 E C R",
         lineRecord(100, 100, 102, 100, 1) + ellipseRecord(102, 100, 1, 638, 544, 1, 20, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(c.keys);
        EXPECT_EQ(r.records(), c.records);
        EXPECT_EQ(r.s().plate.stream()[r.s().plate.appendIndex], kEndByte);
        EXPECT_EQ(r.s().plate.undoCount, test::recordCount(c.records)) << "one undo entry a record";
    }
}

TEST(EditorDrawingTools, LineStartThenLineEndWithoutMovingDrawsOnePixel) {
    EditorRun r;
    r.run("F1 s e");
    // The crosshair still stands here, yet the pixel shows the line's colour 1 and not 15: the
    // line is drawn over it.
    EXPECT_EQ(r.pixel(100, 100), 1);
    for (auto [x, y] : {std::pair{99, 100}, {101, 100}, {100, 99}, {100, 101}}) EXPECT_EQ(r.pixel(x, y), 0);
}

TEST(EditorDrawingTools, APolylineDrawsBothSegmentsWithTheirEndPoints) {
    EditorRun r;
    r.run("F1 s Right*10 e Down*10 e");
    EXPECT_TRUE(test::allPixels(r.machine.video, 100, 100, 110, 100, 1));
    EXPECT_TRUE(test::allPixels(r.machine.video, 110, 100, 110, 110, 1));
    EXPECT_EQ(r.pixel(99, 100), 0);
    EXPECT_EQ(r.pixel(111, 100), 0);
    EXPECT_EQ(r.pixel(110, 111), 0);
    EXPECT_EQ(r.pixel(109, 101), 0);
}

TEST(EditorDrawingTools, ACircleIsCutOffAtTheRegionsBoundsAndRedrawnSoFromAnotherRegion) {
    // Colour 2, centre (20, 100), radius integerRoot(900) = 31: it reaches past the left bound 1.
    const std::string keys = "F1 F1 Left*80 c Right*30 r";
    // The circle would reach x 20 - 31 = -11. Its pixels left of bound 1 have to be dropped, those
    // on the frame's column 0 included.
    EditorRun drawn;
    drawn.run(keys);
    EXPECT_EQ(drawn.records(), test::ellipseRecord(20, 100, 31, 638, 544, 1, 20, 2));
    EXPECT_EQ(drawn.pixel(20, 69), 2) << "top of the circle";
    EXPECT_EQ(drawn.pixel(20, 131), 2) << "bottom of the circle";
    int onLeftBound = 0;
    for (int y = 0; y < kVideoRows; ++y) {
        EXPECT_NE(drawn.pixel(0, y), 2) << "left of the region, row " << y;
        if (drawn.pixel(1, y) == 2) ++onLeftBound;
    }
    EXPECT_GT(onLeftBound, 0) << "pixels on the bound itself are drawn";
    EXPECT_EQ(drawn.pixel(0, 100), 1) << "the frame's border stays";

    // Redrawn by an undo while the text page area is the current region.
    EditorRun redrawn;
    // The one-pixel line from s e gives F6 something to take away, and that redraws the circle.
    // Clipped to the current region's rows 546 to 749 the circle would vanish, so the bounds must
    // come from its own record.
    redrawn.run(keys + " F5 s e F6");
    EXPECT_EQ(redrawn.records(), drawn.records());
    // The page area is left out, because the second run's crosshair is there. Only colour 2 is
    // compared, which neither the frame nor a crosshair has.
    for (int y = 0; y <= 545; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            if (x == 50 && y == 100) continue; // the crosshair of the first run
            ASSERT_EQ(drawn.pixel(x, y) == 2, redrawn.pixel(x, y) == 2) << "at (" << x << ", " << y << ")";
        }
}

TEST(EditorDrawingTools, FillPaintsTheInsideOfAClosedFigureAndShowsTheCrosshairOnTop) {
    using namespace test;
    // A square outline of colour 1 from (100, 100) to (120, 120), filled from (110, 110) in 2.
    const std::string keys = "F1 s Right*20 e Down*20 e Left*20 e Up*20 e Right*10 Down*10 F1 f";
    // The four lines share their corners, which closes the outline, and F1 before f makes the fill
    // colour differ from the border's.
    EditorRun r;
    r.run(keys);
    EXPECT_EQ(r.records(), lineRecord(100, 100, 120, 100, 1) + lineRecord(120, 100, 120, 120, 1) +
                               lineRecord(120, 120, 100, 120, 1) + lineRecord(100, 120, 100, 100, 1) +
                               fillRecord(110, 111, 2))
        << "the downward pass ran: the seed one row below the crosshair";
    for (int y = 101; y <= 119; ++y)
        for (int x = 101; x <= 119; ++x) {
            if (x == 110 && y == 110) continue;
            ASSERT_EQ(r.pixel(x, y), 2) << "inside at (" << x << ", " << y << ")";
        }
    EXPECT_EQ(r.pixel(110, 110), 15) << "the crosshair on top";
    EXPECT_TRUE(allPixels(r.machine.video, 100, 100, 120, 100, 1));
    EXPECT_TRUE(allPixels(r.machine.video, 100, 120, 120, 120, 1));
    EXPECT_TRUE(allPixels(r.machine.video, 100, 100, 100, 120, 1));
    EXPECT_TRUE(allPixels(r.machine.video, 120, 100, 120, 120, 1));
    for (auto [x, y] : {std::pair{99, 110}, {121, 110}, {110, 99}, {110, 121}}) EXPECT_EQ(r.pixel(x, y), 0);

    EditorRun moved;
    // f has to refresh the colour remembered under the crosshair; with the old value the move
    // would leave a hole of colour 0 at (110, 110).
    moved.run(keys + " Right");
    EXPECT_EQ(moved.pixel(110, 110), 2) << "the crosshair gives back the filled colour";
    EXPECT_EQ(moved.pixel(111, 110), 15);
}

struct SymbolFitCase {
    const char* rule;
    const char* moves;
    bool fits;
    uint16_t x, y;
};

TEST(EditorDrawingTools, F3PlacesASymbolOnlyWhereItsCellFitsTheRegion) {
    // SID/STAR route panel: bounds 1, 20, 638, 544.
    const SymbolFitCase cases[] = {
        {"x 8 is closer than 8 to the left bound", "Left*92", false, 8, 100},
        {"x 9: the cell touches the left bound", "Left*91", true, 9, 100},
        {"x 630 is the largest that fits", "Right*530", true, 630, 100},
        {"x 631 does not fit", "Right*531", false, 631, 100},
        {"y 24 is the smallest that fits", "Up*76", true, 100, 24},
        {"y 23 does not fit", "Up*77", false, 100, 23},
        {"y 539 is the largest that fits", "Down*439", true, 100, 539},
        {"y 540 does not fit", "Down*440", false, 100, 540},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(std::string("F1 ") + c.moves + " F3");
        // The position is asserted first, so that a wrong count of presses in the table is not
        // taken for a wrong fit.
        ASSERT_EQ(r.s().shared.cursorX, c.x);
        ASSERT_EQ(r.s().shared.cursorY, c.y);
        // Symbol 0: row 4 inks columns 6 and 11, row 8 columns 5 and 6 of the 16 x 9 cell.
        const uint8_t ink = c.fits ? 1 : 0;
        // Cell column n lies at x - 8 + n and row n at y - 4 + n, so column 6 is x - 2 and row 8
        // is y + 4. The crosshair's own pixel, white in either case, is not among those tested.
        EXPECT_EQ(r.pixel(c.x - 2, c.y), ink);
        EXPECT_EQ(r.pixel(c.x + 3, c.y), ink);
        EXPECT_EQ(r.pixel(c.x - 3, c.y + 4), ink);
        EXPECT_EQ(r.pixel(c.x - 2, c.y + 4), ink);
        EXPECT_EQ(r.pixel(c.x - 1, c.y + 4), 0);
        if (c.fits) {
            EXPECT_EQ(r.records(), test::symbolRecord(c.x, c.y, 0, 1));
            EXPECT_EQ(r.s().shared.penX, c.x - 8);
            EXPECT_EQ(r.s().shared.penY, c.y + 5);
        } else {
            EXPECT_EQ(r.records(), "");
            EXPECT_EQ(r.s().shared.penX, 639) << "the pen is not moved";
            EXPECT_EQ(r.s().shared.penY, 750);
        }
    }
}

TEST(EditorDrawingTools, F4ShowsTheNextSymbolInThePreview) {
    // Symbol 1, rows 0 to 8, as pixels of columns 128..143 of rows 3..11, white on black.
    const uint16_t symbol1[9] = {0x0000, 0x0100, 0x0280, 0x0440, 0x0820, 0x1010, 0x2AA8, 0x0000, 0x0000};
    EditorRun r;
    r.run("F1 F4");
    EXPECT_EQ(r.s().symbols.currentSymbol, 1);
    // Bit 15 is the leftmost column. Clear bits are tested as well, so remains of symbol 0 would
    // be found.
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 16; ++col)
            EXPECT_EQ(r.pixel(128 + col, 3 + row), (symbol1[row] & (0x8000 >> col)) ? 15 : 0)
                << "row " << row << ", column " << col;
}

// ---------------------------------------------------------------------------------------------
// Undo

TEST(EditorUndo, F6RemovesExactlyTheLastRecordedDrawing) {
    using namespace test;
    // s and c record nothing, so F6 after them takes away the drawing before. In the case after f
    // the figure is open and the fill is not held in by the line, yet one F6 has to remove it
    // whole.
    const RecordCase cases[] = {
        {"after e", "F1 F3 Right*20 s Right e F6", symbolRecord(100, 100, 0, 1)},
        {"after r", "F1 F3 Right*20 c Right r F6", symbolRecord(100, 100, 0, 1)},
        {"after F3", "F1 s e Right*20 F3 F6", lineRecord(100, 100, 100, 100, 1)},
        {"after f", "F1 s Right*20 e Down*20 Left*10 f F6", lineRecord(100, 100, 120, 100, 1)},
        {"after s: the drawing before it", "F1 s e Right*20 s F6", ""},
        {"after c: the drawing before it", "F1 s e Right*20 c F6", ""},
        {"with nothing recorded nothing happens", "F1 F6 F6", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EditorRun r;
        r.run(c.keys);
        EXPECT_EQ(r.records(), c.records);
        EXPECT_EQ(r.s().plate.stream()[r.s().plate.appendIndex], kEndByte);
        EXPECT_EQ(r.s().plate.undoCount, test::recordCount(c.records));
    }
}

TEST(EditorUndo, ALineACircleAndAFillUndoneLeaveTheFreshPlate) {
    EditorRun fresh;
    // The comparison needs the crosshair and the coordinates at the same place: 10 and 5 presses
    // of Right in the other run add up to these 15.
    fresh.run("F1 Right*15");
    EditorRun undone;
    // The three F6 take away the fill, the circle and the line in that order. The white marks of s
    // and c are no records and have to go as well.
    undone.run("F1 s Right*10 e c Right*5 r f F6 F6 F6");
    EXPECT_EQ(undone.s().plate.appendIndex, 0);
    EXPECT_EQ(undone.s().plate.stream()[0], kEndByte);
    EXPECT_EQ(undone.s().plate.undoCount, 0);
    EXPECT_TRUE(test::samePictureOutside(undone.machine.video, fresh.machine.video, -1, -1, -1, -1));
}

TEST(EditorUndo, F6WithNothingToUndoChangesNothing) {
    EditorRun before;
    before.run("F1 Right*3");
    EditorRun after;
    after.run("F1 Right*3 F6");
    EXPECT_TRUE(cellsOf(after.s()) == cellsOf(before.s()));
    EXPECT_TRUE(test::samePictureOutside(after.machine.video, before.machine.video, -1, -1, -1, -1));
}

TEST(EditorUndo, TheDrawingStateIsGivenBackWhateverTheRedrawnRecordsUsed) {
    using namespace test;
    // Kept records: symbol 1 and a circle in the route panel, colour 1. Then in the text page
    // area, colour 2: a line (undone), symbol 2 selected, a circle centre, a line start.
    const std::string keys =
        "F1 F4 F3 c Right*5 r F5 F1 s Right*10 e F4 c Right*5 s F6";
    // F6 redraws from the kept records, which use symbol 1, colour 1 and the route panel's bounds.
    // The values expected below are the ones from before F6, so they have to be in force again
    // after the redraw.
    EditorRun r;
    r.run(keys);
    const auto kept = symbolRecord(100, 100, 1, 1) + ellipseRecord(100, 100, 6, 638, 544, 1, 20, 1);
    EXPECT_EQ(r.records(), kept);
    auto& c = r.s().shared;
    EXPECT_EQ(c.cursorX, 115);
    EXPECT_EQ(c.cursorY, 560);
    EXPECT_EQ(c.regionLeft, 1);
    EXPECT_EQ(c.regionTop, 546);
    EXPECT_EQ(c.regionRight, 638);
    EXPECT_EQ(c.regionBottom, 749);
    EXPECT_EQ(c.drawColour, 2);
    EXPECT_EQ(c.penX, 115);
    EXPECT_EQ(c.penY, 560);
    EXPECT_EQ(r.s().symbols.currentSymbol, 2);
    EXPECT_EQ(r.s().graphics.ellipseCentreX, 110);
    EXPECT_EQ(r.s().graphics.ellipseCentreY, 560);
    EXPECT_EQ(r.pixel(115, 560), 15) << "the crosshair where it stood";
    EXPECT_EQ(r.pixel(105, 560), 0) << "the undone line";
    EXPECT_TRUE(allPixels(r.machine.video, 80, 0, 119, 15, 2)) << "the swatch shows the kept colour";
    const uint16_t symbol2[9] = {0x0000, 0x7FFE, 0x381C, 0x1E78, 0x0E70, 0x0660, 0x03C0, 0x0180, 0x0000};
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 16; ++col)
            ASSERT_EQ(r.pixel(128 + col, 3 + row), (symbol2[row] & (0x8000 >> col)) ? 15 : 0)
                << "the preview shows symbol 2: row " << row << ", column " << col;

    // A line end, a symbol and a circle radius given next use the kept state.
    EditorRun next;
    // e starts at the kept pen, F3 uses symbol 2, and r measures from the kept centre 110: the
    // crosshair goes to 120 and back to 115, so dx 5 gives radius 6.
    next.run(keys + " Right*5 e F3 Left*5 r");
    EXPECT_EQ(next.records(), kept + lineRecord(115, 560, 120, 560, 2) + symbolRecord(120, 560, 2, 2) +
                                  ellipseRecord(110, 560, 6, 638, 749, 1, 546, 2));
}

TEST(EditorUndo, F6RightAfterLineStartKeepsTheLineStart) {
    EditorRun r;
    // The undone line ended at (110, 100). A pen reset to that, or to the end of the frame's last
    // line, would give another start than (110, 110).
    r.run("F1 s Right*10 e Down*10 s F6 Right*5 e");
    EXPECT_EQ(r.records(), test::lineRecord(110, 110, 115, 110, 1));
}

TEST(EditorUndo, F6WhileTypingRemovesTheLineOfTextAndKeepsTheOrigin) {
    EditorRun r;
    // Three characters of 6 pixels move the origin from 4 to 22. F6 takes the record and the
    // pixels away, but the next character is still placed at 22.
    r.run("F1 F2 \"ABC\" F6");
    EXPECT_EQ(r.records(), "");
    EXPECT_EQ(r.s().plate.undoCount, 0);
    EXPECT_EQ(r.s().editor.typedCount, 0);
    EXPECT_TRUE(test::allPixels(r.machine.video, 4, 21, 21, 27, 0)) << "the text is gone";
    EXPECT_EQ(r.s().shared.textX, 22);
    EXPECT_EQ(r.s().shared.textY, 21);
    EXPECT_TRUE(test::allPixels(r.machine.video, 22, 30, 26, 30, 15)) << "the text cursor where it stood";

    EditorRun next;
    next.run("F1 F2 \"ABC\" F6 D Down");
    EXPECT_EQ(next.records(), test::textRecord(22, 21, 0, 1, "D"));
}

TEST(EditorUndo, AfterUndoInTextModeThePageTagAndCoordinatesStayBlank) {
    EditorRun r;
    // F6 comes in the middle of a line of text, so the redraw happens in text mode; the mode and
    // plate tags have to be there afterwards.
    r.run("F1 F2 F5 A F6");
    EXPECT_TRUE(test::allPixels(r.machine.video, 440, 0, 471, 15, 0)) << "page tag";
    EXPECT_TRUE(test::allPixels(r.machine.video, 0, 0, 71, 15, 0)) << "coordinates";
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 50, "<TX>"));
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 30, "<SID/STAR>"));
}

// ---------------------------------------------------------------------------------------------
// A full plate

// A SID/STAR plate whose stream is `length` bytes: one text record of page 5, which a replay
// on page 1 steps over.
std::string nearlyFullPlate(uint16_t length) {
    // A text record has 10 bytes before its characters, so length - 10 of them give exactly length
    // bytes. Lengths below 10 must not be passed: the subtraction would go negative and turn into
    // a huge count.
    return test::plateFile(0, test::textRecord(4, 21, 5, 1, std::string(length - 10, 'A')));
}

struct FullPlate : ::testing::Test {
    static constexpr uint16_t kLength = 11990; // room for a symbol (8) or a fill (6), not a line (11)
    // The plate loaded, the editing session on it, then the keys.
    void runOn(EditorRun& r, const std::string& keys, uint16_t length = kLength) {
        r.write("FULL.KDR", nearlyFullPlate(length));
        r.run("F5 Enter " + keys);
        // An assertion that fails here ends only this helper, and the test goes on. It needs a
        // function returning void, so the run is passed in by reference.
        ASSERT_EQ(r.s().plate.loadedLength, length);
    }
    std::string loaded(uint16_t length = kLength) {
        return test::textRecord(4, 21, 5, 1, std::string(length - 10, 'A'));
    }
    static ::testing::AssertionResult fullShown(const EditorRun& r) {
        // Six cells from column 60 are the pixels 480 to 527, the rectangle that fullGone and the
        // picture comparisons use.
        return test::showsTextCells(r.machine.video, 0, 60, "<FULL>");
    }
    static ::testing::AssertionResult fullGone(const EditorRun& r) {
        return test::allPixels(r.machine.video, 480, 0, 527, 15, 0);
    }
};

TEST_F(FullPlate, ALineThatWouldNotFitIsNotDrawnNorRecorded) {
    EditorRun before, after, moved;
    runOn(before, "");
    runOn(after, "e");
    runOn(moved, "e Right");
    EXPECT_EQ(after.records(), loaded());
    EXPECT_TRUE(fullShown(after));
    EXPECT_TRUE(fullGone(before));
    EXPECT_TRUE(test::samePictureOutside(after.machine.video, before.machine.video, 480, 0, 527, 15));
    EXPECT_EQ(after.s().shared.penX, before.s().shared.penX) << "no pen move";
    EXPECT_EQ(after.s().shared.penY, before.s().shared.penY);
    // An accepted e sets the flag, and its end pixel would stay when the crosshair moves on.
    EXPECT_EQ(moved.pixel(100, 100), 0) << "no keepCursorPixel: the crosshair's pixel is given back";
    EXPECT_EQ(moved.pixel(101, 100), 15);
}

TEST_F(FullPlate, FullGoesWhenARecordIsAppendedAndComesBackAtTheNextRefusal) {
    EditorRun appended, refused, appendedBefore;
    // e asks for 11 bytes at 11990 and is refused, which shows the tag. The symbol's 8 bring the
    // stream to 11998 of 12000, and the append clears the tag.
    runOn(appended, "e F3");
    EXPECT_EQ(appended.records(), loaded() + test::symbolRecord(100, 100, 0, 1));
    EXPECT_TRUE(fullGone(appended));

    runOn(refused, "e F3 f"); // 2 bytes of room: a fill (6) does not fit
    EXPECT_EQ(refused.records(), appended.records());
    EXPECT_TRUE(fullShown(refused));
    EXPECT_TRUE(test::samePictureOutside(refused.machine.video, appended.machine.video, 480, 0, 527, 15))
        << "the fill painted nothing";
}

TEST_F(FullPlate, FullGoesWhenARecordIsUndone) {
    EditorRun r;
    // The symbol fits, the fill is refused and shows the tag, and F6 removes the symbol. The
    // loaded text record has to survive.
    runOn(r, "F3 f F6");
    EXPECT_EQ(r.records(), loaded());
    EXPECT_TRUE(fullGone(r));
}

TEST_F(FullPlate, ACircleThatWouldNotFitIsNotDrawn) {
    EditorRun before, after;
    // c appends nothing and works on a nearly full plate, so both runs press it; only r differs
    // and asks for 18 bytes.
    runOn(before, "c Right*5");
    runOn(after, "c Right*5 r");
    EXPECT_EQ(after.records(), loaded());
    EXPECT_TRUE(fullShown(after));
    EXPECT_TRUE(test::samePictureOutside(after.machine.video, before.machine.video, 480, 0, 527, 15));
}

TEST_F(FullPlate, ACharacterThatWouldNotFitIsNeitherStoredNorDrawn) {
    EditorRun before, after;
    runOn(before, "F2");
    // The first character needs the 10 header bytes as well, 11 in all, and there is room for 10.
    runOn(after, "F2 A");
    EXPECT_EQ(after.records(), loaded());
    EXPECT_EQ(after.s().shared.textX, 4) << "the origin stays";
    EXPECT_EQ(after.s().editor.typedCount, 0);
    EXPECT_TRUE(fullShown(after));
    EXPECT_TRUE(test::samePictureOutside(after.machine.video, before.machine.video, 480, 0, 527, 15));
}

TEST_F(FullPlate, ALineOfTextEndsWhereThePlateIsFull) {
    // Room for a text record of one character (11 bytes), then the plate holds 12,000 bytes.
    EditorRun typing, closed, saved;
    // A brings the stream to 11989 + 11 = 12000, which still fits; B would make it 12001. The
    // limit counts the records without the end byte.
    runOn(typing, "F2 \"AB\"", 11989);
    EXPECT_EQ(typing.s().shared.textX, 10) << "B did not move the origin";
    EXPECT_TRUE(fullShown(typing));
    EXPECT_TRUE(test::allPixels(typing.machine.video, 10, 21, 14, 27, 0)) << "B is not drawn";

    runOn(closed, "F2 \"AB\" Down", 11989);
    EXPECT_EQ(closed.records(), loaded(11989) + test::textRecord(4, 21, 0, 1, "A"));
    EXPECT_EQ(closed.s().plate.appendIndex, 12000);
    EXPECT_EQ(closed.s().plate.stream()[12000], kEndByte);

    // Esc returns to the menu, where F6 saves under the typed name. The file is 3 + 2 + 12000 + 1
    // = 12006 bytes.
    runOn(saved, "F2 \"AB\" Down Esc F6 S Enter", 11989);
    const std::string file = saved.read("S.KDR");
    EXPECT_EQ(file.size(), 12006u);
    EXPECT_EQ(file, test::plateFile(0, closed.records()));
}

// ---------------------------------------------------------------------------------------------
// START and RESERVED rows

TEST(EditorNewPlates, AReservedRowOpensTheSessionOnABlankScreenInColourFourteen) {
    for (const char* key : {"F7", "F8", "F9"}) {
        SCOPED_TRACE(key);
        EditorRun r;
        // False means that the session was still waiting for a key, so the row opened it and did
        // not end the program.
        EXPECT_FALSE(r.run(key));
        EXPECT_EQ(r.s().plate.plateKind(), 0);
        EXPECT_EQ(r.s().shared.drawColour, 14);
        EXPECT_EQ(r.s().plate.appendIndex, 0);
        for (auto [x, y] : {std::pair{0, 19}, {320, 19}, {0, 100}, {639, 100}, {320, 545}, {320, 750}, {0, 750}})
            EXPECT_EQ(r.pixel(x, y), 0) << "no frame at (" << x << ", " << y << ")";
        EXPECT_TRUE(test::allPixels(r.machine.video, 80, 0, 119, 15, 0)) << "no swatch";
        EXPECT_TRUE(test::allPixels(r.machine.video, 128, 3, 143, 11, 0)) << "no symbol preview";
        EXPECT_TRUE(test::allPixels(r.machine.video, 240, 0, 319, 15, 0)) << "no plate tag";
        EXPECT_EQ(r.pixel(100, 100), 15) << "the crosshair";
        EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 50, "<GR>"));
    }
}

TEST(EditorNewPlates, AReservedRowBeginsAnEmptyPlateOfTheKindLastSet) {
    EditorRun r;
    // F2 makes the kind 1 and F9 leaves it so, while the first line is dropped: the file holds
    // only the second one, in colour 14. The last F10 is pressed in the menu, so run returns true.
    EXPECT_TRUE(r.run("F2 s e Esc F9 s e Esc F6 R Enter F10"));
    EXPECT_EQ(r.read("R.KDR"), test::plateFile(1, test::lineRecord(100, 100, 100, 100, 14)));
}

TEST(EditorNewPlates, AStartRowBeginsAnEmptyPlate) {
    {
        EditorRun r;
        r.run("F1 s e Esc F3");
        EXPECT_EQ(r.s().plate.appendIndex, 0);
        EXPECT_EQ(r.s().plate.stream()[0], kEndByte);
        EXPECT_EQ(r.s().plate.undoCount, 0);
        EXPECT_EQ(r.s().plate.plateKind(), 2);
        EXPECT_EQ(r.s().shared.drawColour, 1);
    }
    {
        SCOPED_TRACE("F6 has no earlier record to undo");
        EditorRun fresh, undone;
        fresh.run("F3");
        // An undo entry left from the first plate would give F6 something to act on here, where
        // the result has to match a fresh plate.
        undone.run("F1 s e Esc F3 F6");
        EXPECT_EQ(undone.records(), "");
        EXPECT_TRUE(test::samePictureOutside(undone.machine.video, fresh.machine.video, -1, -1, -1, -1));
    }
    {
        SCOPED_TRACE("the records drawn before are not saved with the new plate");
        EditorRun r;
        EXPECT_TRUE(r.run("F1 s e Esc F3 s Right e Esc F6 N Enter F10"));
        EXPECT_EQ(r.read("N.KDR"), test::plateFile(2, test::lineRecord(100, 100, 101, 100, 1)));
    }
    {
        SCOPED_TRACE("a loaded plate is not kept either");
        EditorRun r;
        r.write("OLD.KDR", test::plateFile(0, test::lineRecord(10, 30, 50, 30, 4)));
        r.run("F5 Enter Esc F2");
        EXPECT_EQ(r.records(), "");
        EXPECT_EQ(r.s().plate.plateKind(), 1);
    }
}

TEST(EditorNewPlates, TheSessionOnANewPlateShowsTheFrameAndStatusItems) {
    EditorRun r;
    r.run("F2");
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 30, "  <APT>"));
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 50, "<GR>"));
    EXPECT_TRUE(test::showsTextCells(r.machine.video, 0, 0, "100  100 "));
    EXPECT_TRUE(test::allPixels(r.machine.video, 80, 0, 119, 15, 1)) << "swatch in colour 1";
    EXPECT_EQ(r.pixel(320, 19), 1);
    EXPECT_EQ(r.pixel(0, 400), 1);
    EXPECT_EQ(r.pixel(320, 545), 0) << "no SID/STAR page rule on an airport plate";
}

// ---------------------------------------------------------------------------------------------
// The whole program through plate-tool

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote and
    // opens them again: a'b becomes 'a'\''b'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(EditorThroughPlateTool, DrawingSavedFromTheMenuGivesThePlateFile) {
    test::TemporaryDirectory dir;
    // The key script stands in single quotes too, so it must hold none itself; the double quotes
    // around the typed name reach the tool unchanged.
    const std::string command = shellQuoted(QUORVAN_PLATE_TOOL) + " play editor --dir " +
                                shellQuoted(dir.path().string()) +
                                " --keys-text '" + test::kToMenu +
                                " F3 F1 s Right*10 e Esc F6 \"ab\" Enter F10' 2>/dev/null";
    const int raw = std::system(command.c_str());
    // The value of std::system is a wait status; the exit code may be read from it only after a
    // normal exit.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    // F3 begins an approach plate, kind 2, and the F1 after it steps the colour from 1 to 2. The
    // name typed in small letters comes out as AB.KDR.
    EXPECT_EQ(test::readFile(dir.file("AB.KDR")), test::plateFile(2, test::lineRecord(100, 100, 110, 100, 2)));
}

} // namespace
} // namespace quorvan
