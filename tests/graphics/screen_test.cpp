// The virtual screen: pixel write and read, the clears, pixel addresses, the plate palette,
// the scroll steps of the shown window, and the two marks that leave no trace.
#include "graphics/screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "graphics/cursors.h"
#include "platform/text_font.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;

// The last row that fits whole into 16-bit offsets at 80 bytes a row: row 818 ends at byte 818 *
// 80 + 79 = 65519. Only 16 bytes remain after it, too few for a row 819. It is the last valid row,
// not a count, so the loops below compare with <=.
constexpr int kLastRow = 818;

// Draws through writePixel, so a fill relies on the function the first tests check, and only the
// low four bits of the colour reach the picture.
void fillRow(State& s, uint16_t y, uint8_t colour) {
    for (uint16_t x = 0; x < kScreenWidth; ++x) writePixel(s, x, y, colour);
}

// Covers rows 750 to 818 as well, which lie below what clearScreen blanks. The clear tests need
// colour there to tell a partial clear from a full one.
void fillPicture(State& s, uint8_t colour) {
    for (uint16_t y = 0; y <= kLastRow; ++y) fillRow(s, y, colour);
}

// True when every pixel of row y has the colour.
bool rowIs(const TestState& t, int y, uint8_t colour) {
    for (int x = 0; x < kScreenWidth; ++x)
        if (t.pixel(x, y) != colour) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Pixel write and read

struct PixelWriteCase {
    const char* rule;
    uint8_t written;
    uint8_t readBack;
};

constexpr PixelWriteCase kPixelWrites[] = {
    {"colour 0 reads back as 0", 0, 0},
    {"colour 15 reads back as 15", 15, 15},
    {"colour 9 reads back as 9", 9, 9},
    {"colour 6 reads back as 6", 6, 6},
    {"a colour keeps its low four bits: 0x1C draws 12", 0x1C, 12},
    {"a colour keeps its low four bits: 0xF3 draws 3", 0xF3, 3},
};

// The byte is first filled with eight different colours, then one pixel is overwritten. A wrong
// bit mask, or a write that touches the whole byte, changes a neighbour and is reported with both
// x positions.
TEST(PixelAccess, WriteSetsOnePixelAndItsByteNeighboursKeepTheirColours) {
    for (const auto& c : kPixelWrites) {
        SCOPED_TRACE(c.rule);
        // Every bit position of one byte (x 16..23 share byte 2 of row 40).
        for (uint16_t target = 16; target < 24; ++target) {
            // A fresh screen for each target, because the previous target's write has already
            // replaced one of the background colours.
            TestState t;
            // Colours 1 at x 16 up to 8 at x 23. None is 0, so a neighbour that was wiped cannot
            // pass as untouched.
            for (uint16_t x = 16; x < 24; ++x) writePixel(t.s(), x, 40, static_cast<uint8_t>(x - 15));
            writePixel(t.s(), target, 40, c.written);
            EXPECT_EQ(readPixel(t.s(), target, 40), c.readBack) << "x " << target;
            for (uint16_t x = 16; x < 24; ++x) {
                if (x == target) continue;
                EXPECT_EQ(t.pixel(x, 40), x - 15) << "neighbour x " << x << " of x " << target;
            }
            // The same column one row up and down, then the last pixel of the byte before and the
            // first of the byte after. All four start at 0 and would pick up colour from an offset
            // that is wrong by one row or one byte.
            EXPECT_EQ(t.pixel(target, 39), 0);
            EXPECT_EQ(t.pixel(target, 41), 0);
            EXPECT_EQ(t.pixel(15, 40), 0);
            EXPECT_EQ(t.pixel(24, 40), 0);
        }
    }
}

// Columns 300 to 315 spread over three bytes (37, 38 and 39), so the sixteen colours are also
// tried at every bit position.
TEST(PixelAccess, ReadGivesTheColourLastWrittenForEveryIndex) {
    TestState t;
    for (uint8_t colour = 0; colour < 16; ++colour) {
        writePixel(t.s(), static_cast<uint16_t>(300 + colour), 200, colour);
        EXPECT_EQ(readPixel(t.s(), static_cast<uint16_t>(300 + colour), 200), colour);
    }
}

// With 5 then 10, an OR or XOR would give 15 and an AND would give 0. The pair 9 then 9 catches
// XOR in another way, since it would leave 0.
TEST(PixelAccess, SecondColourWinsAndIsNeverCombinedWithTheFirst) {
    struct Case {
        uint8_t first, second;
    };
    // Pairs whose bits are disjoint or nested, so any combining would show.
    constexpr Case kCases[] = {{5, 10}, {10, 5}, {15, 0}, {0, 15}, {7, 8}, {12, 3}, {9, 9}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "first " << int(c.first) << " then " << int(c.second));
        TestState t;
        writePixel(t.s(), 333, 444, c.first);
        writePixel(t.s(), 333, 444, c.second);
        EXPECT_EQ(readPixel(t.s(), 333, 444), c.second);
    }
}

// Without a bounds check these positions would land on real bytes: (640, 0) has offset 80, which
// is the first pixel of row 1, and (1000, 5) has offset 525, which is column 360 of row 6.
TEST(PixelAccess, WritesOutsideThePictureAreDroppedAndReadsThereGiveZero) {
    struct Case {
        const char* rule;
        uint16_t x, y;
    };
    constexpr Case kOutside[] = {
        {"one column past the right edge does not wrap into the next row", 640, 0},
        {"far right column of row 5", 1000, 5},
        {"largest x", 65535, 100},
        {"first row past video memory", 0, 819},
        {"largest y", 300, 65535},
        {"both coordinates largest", 65535, 65535},
    };
    for (const auto& c : kOutside) {
        SCOPED_TRACE(c.rule);
        TestState t;
        // A copy of the whole picture, so the comparison below finds a stray pixel wherever it
        // lands, not only at the position that was asked for.
        const auto before = t.machine.video.pixels;
        writePixel(t.s(), c.x, c.y, 12);
        EXPECT_TRUE(t.machine.video.pixels == before) << "a pixel changed";
        // A read outside gives 0 even where the wrapped position holds ink.
        fillPicture(t.s(), 9);
        // The picture is now colour 9 everywhere, so a read that wrapped, as from (640, 0) to (0,
        // 1), would return 9. The fill has to come after the comparison with the earlier copy,
        // which it would break.
        EXPECT_EQ(readPixel(t.s(), c.x, c.y), 0);
    }
}

TEST(PixelAccess, TheCornersOfThePictureAreWritable) {
    TestState t;
    const uint16_t corners[][2] = {{0, 0}, {639, 0}, {0, 818}, {639, 818}};
    for (const auto& c : corners) {
        writePixel(t.s(), c[0], c[1], 11);
        EXPECT_EQ(readPixel(t.s(), c[0], c[1]), 11) << c[0] << ", " << c[1];
    }
    EXPECT_EQ(t.pixel(0, 1), 0) << "the right edge of row 0 does not reach row 1";
}

// ---------------------------------------------------------------------------------------------
// Pixel addresses

TEST(PixelAddressing, OffsetIsRowTimes80PlusColumnByteAndMaskPicksTheBit) {
    struct Case {
        uint16_t x, y;
        uint16_t offset;
        uint8_t mask;
    };
    // For (100, 100) the offset is 100 * 80 + 100 / 8 = 8012, and 100 % 8 = 4 gives the mask 0x80
    // >> 4 = 0x08. For (16, 1000) it is 80000 - 65536 + 2 = 14466.
    constexpr Case kCases[] = {
        {0, 0, 0, 0x80},          {1, 0, 0, 0x40},         {7, 0, 0, 0x01},
        {8, 0, 1, 0x80},          {13, 0, 1, 0x04},        {639, 0, 79, 0x01},
        {0, 1, 80, 0x80},         {100, 100, 8012, 0x08},  {639, 749, 59999, 0x01},
        {0, 750, 60000, 0x80},    {639, 818, 65519, 0x01},
        // Computed in 16 bits: row 819 starts at 65520, row 1000 at 80000 - 65536.
        {0, 819, 65520, 0x80},    {16, 1000, 14466, 0x80}, {65535, 0, 8191, 0x01},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // The address calculation does no clipping: positions outside the picture still yield an
        // offset, cut to 16 bits. Callers that must stay inside the picture have to check the
        // coordinates themselves.
        const PixelAddress a = pixelAddress(c.x, c.y);
        EXPECT_EQ(a.offset, c.offset);
        EXPECT_EQ(a.mask, c.mask);
    }
}

// ---------------------------------------------------------------------------------------------
// Clears

TEST(Clearing, ClearScreenBlanksRows0To749AndKeepsRow750AndBelow) {
    // The clear ends at 750 * 80 = 60000 bytes. The whole picture is coloured first, so both a
    // clear that stops early and one that runs into row 750 are seen.
    TestState t;
    fillPicture(t.s(), 4);
    clearScreen(t.s());
    // ASSERT rather than EXPECT: the first wrong row ends the test, where a broken clear would
    // otherwise report hundreds of rows.
    for (int y = 0; y < 750; ++y) ASSERT_TRUE(rowIs(t, y, 0)) << "row " << y;
    for (int y = 750; y <= kLastRow; ++y) ASSERT_TRUE(rowIs(t, y, 4)) << "row " << y;
}

// Row 10 shows that clearScreen did run, and row 750 that it stopped in time. Only then does the
// mode set remove the remaining line, so anything drawn on row 750 outlives every clearScreen
// until the next mode set.
TEST(Clearing, ModeSetRemovesTheLineOnRow750ThatClearScreenKeeps) {
    TestState t;
    fillRow(t.s(), 750, 1);
    fillRow(t.s(), 10, 1);
    clearScreen(t.s());
    EXPECT_TRUE(rowIs(t, 750, 1));
    EXPECT_TRUE(rowIs(t, 10, 0));
    setGraphicsMode(t.s());
    EXPECT_TRUE(rowIs(t, 750, 0));
}

TEST(Clearing, ModeSetZeroesAllOfVideoMemory) {
    TestState t;
    fillPicture(t.s(), 13);
    setGraphicsMode(t.s());
    for (int y = 0; y <= kLastRow; ++y) ASSERT_TRUE(rowIs(t, y, 0)) << "row " << y;
}

// The rows are given as a first row and a count, not as first and last: 546 with count 204 ends at
// row 749. A count of 0 must change nothing, not even the first row.
TEST(Clearing, ClearRowsBlanksExactlyTheGivenWholeRows) {
    struct Case {
        const char* rule;
        uint16_t first, count;
    };
    constexpr Case kCases[] = {
        {"the page area: rows 546 to 749", 546, 204},
        {"a single row", 300, 1},
        {"no rows", 300, 0},
        {"from the top", 0, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        fillPicture(t.s(), 6);
        clearRows(t.s(), c.first, c.count);
        for (int y = 0; y <= kLastRow; ++y) {
            // The end is exclusive. For first 0 and count 3, rows 0, 1 and 2 are cleared and row 3
            // keeps colour 6.
            const bool cleared = y >= c.first && y < c.first + c.count;
            ASSERT_TRUE(rowIs(t, y, cleared ? 0 : 6)) << "row " << y;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Palette

struct DacValue {
    // One expected register: its number in the DAC, then its colour parts in the 6-bit range 0 to
    // 63. The number is a register, not a colour index; colour 13, for example, is shown through
    // register 0x3D.
    uint8_t reg, red, green, blue;
};

// The DAC register through which colour index i is shown.
constexpr uint8_t kRegisterOfColour[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                           0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// The mode's default palette by colour index, as 6-bit values.
constexpr uint8_t kDefaultPalette[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Relies on TestState starting with the mode already set, since the test makes no call of its own.
// The lookup goes through the register table because index and register differ from colour 6 on:
// colour 6 is register 0x14 and colour 8 is 0x38.
TEST(PlatePalette, ModeSetLoadsTheDefaultPaletteOfTheMode) {
    TestState t;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "colour " << i);
        const Rgb6& c = t.machine.video.dac[kRegisterOfColour[i]];
        EXPECT_EQ(c.red, kDefaultPalette[i][0]);
        EXPECT_EQ(c.green, kDefaultPalette[i][1]);
        EXPECT_EQ(c.blue, kDefaultPalette[i][2]);
    }
}

// The five registers 0x05, 0x01, 0x3D, 0x3E and 0x3B belong to the colours 5, 1, 13, 14 and 11.
// All 256 registers are walked, so a write to one that no colour index uses is noticed too.
TEST(PlatePalette, SetsTheFiveRegistersAndLeavesEveryOtherOne) {
    constexpr DacValue kPlateColours[] = {
        {0x05, 10, 13, 0}, {0x01, 0, 0, 38}, {0x3D, 12, 9, 9}, {0x3E, 48, 48, 8}, {0x3B, 8, 24, 42},
    };
    TestState t;
    // This has to be a copy. Taken as a reference, like dac further down, it would show the values
    // after the change and the comparison of the other registers would always hold.
    const auto before = t.machine.video.dac;
    setPlatePalette(t.s());
    const auto& dac = t.machine.video.dac;
    for (int reg = 0; reg < 256; ++reg) {
        // Stays null for a register outside the list; such a register is compared with its value
        // from before the call.
        const DacValue* changed = nullptr;
        for (const auto& v : kPlateColours)
            if (v.reg == reg) changed = &v;
        SCOPED_TRACE(testing::Message() << "DAC register " << reg);
        if (changed) {
            EXPECT_EQ(dac[reg].red, changed->red);
            EXPECT_EQ(dac[reg].green, changed->green);
            EXPECT_EQ(dac[reg].blue, changed->blue);
        } else {
            EXPECT_EQ(dac[reg].red, before[reg].red);
            EXPECT_EQ(dac[reg].green, before[reg].green);
            EXPECT_EQ(dac[reg].blue, before[reg].blue);
        }
    }
    // The colours 0, 2, 3, 4, 6, 7, 8, 9, 10, 12 and 15 keep the default palette.
    for (int i : {0, 2, 3, 4, 6, 7, 8, 9, 10, 12, 15}) {
        SCOPED_TRACE(testing::Message() << "colour " << i);
        const Rgb6& c = dac[kRegisterOfColour[i]];
        EXPECT_EQ(c.red, kDefaultPalette[i][0]);
        EXPECT_EQ(c.green, kDefaultPalette[i][1]);
        EXPECT_EQ(c.blue, kDefaultPalette[i][2]);
    }
}

// Two of the changed registers stand for all five: 0x01 goes from blue 38 back to 42, and 0x3E
// from (48, 48, 8) back to (63, 63, 21).
TEST(PlatePalette, ModeSetBringsBackTheDefaultPalette) {
    TestState t;
    setPlatePalette(t.s());
    setGraphicsMode(t.s());
    const Rgb6& blue = t.machine.video.dac[0x01];
    EXPECT_EQ(blue.blue, 42);
    const Rgb6& yellow = t.machine.video.dac[0x3E];
    EXPECT_EQ(yellow.red, 63);
    EXPECT_EQ(yellow.green, 63);
    EXPECT_EQ(yellow.blue, 21);
}

// ---------------------------------------------------------------------------------------------
// Scrolling

// The display starts of one 25-row step from the row after `fromRow` on, in `direction`.
std::vector<uint16_t> stepStarts(int fromRow, int direction) {
    // One entry for each row moved, without fromRow itself. From 1 in direction +1 the rows are 2
    // to 26, so 160 to 2080; from 275 in direction -1 they are 274 to 250, so 21920 down to 20000.
    std::vector<uint16_t> starts;
    for (int i = 1; i <= 25; ++i) starts.push_back(static_cast<uint16_t>((fromRow + direction * i) * 80));
    return starts;
}

// The state and the display disagree at the start: the cell holds 80, the start of row 1, while
// the display shows row 0. A step counts from the cell, which is why the first step down begins
// with row 2. The two step counters add up to 11 here and after each scroll tested below.
TEST(Scrolling, RightAfterStartTheDisplayShowsRow0) {
    TestState t;
    EXPECT_EQ(firstShownRow(t.machine.video), 0);
    EXPECT_EQ(t.s().graphics.displayStart, 80);
    EXPECT_EQ(t.s().graphics.viewStepsUp, 0);
    EXPECT_EQ(t.s().graphics.viewStepsDown, 11);
}

TEST(Scrolling, FirstStepDownAnimatesRows2To26) {
    TestState t;
    // Empties the log so that the comparison sees only what the next call programs.
    t.machine.clearDisplayStartLog();
    scrollViewDown(t.s());
    EXPECT_EQ(t.machine.displayStartLog(), stepStarts(1, +1)) << "160, 240, ... 2080";
    EXPECT_EQ(t.s().graphics.displayStart, 2080);
    EXPECT_EQ(firstShownRow(t.machine.video), 26);
    EXPECT_EQ(t.s().graphics.viewStepsUp, 1);
    EXPECT_EQ(t.s().graphics.viewStepsDown, 10);
}

// The counter of steps up decides, not the display position. The empty log shows that the call
// does not even program the current start again.
TEST(Scrolling, StepUpRightAfterStartDoesNothingAndProgramsNothing) {
    TestState t;
    t.machine.clearDisplayStartLog();
    scrollViewUp(t.s());
    EXPECT_TRUE(t.machine.displayStartLog().empty());
    EXPECT_EQ(t.s().graphics.displayStart, 80);
    EXPECT_EQ(t.s().graphics.viewStepsUp, 0);
    EXPECT_EQ(t.s().graphics.viewStepsDown, 11);
    EXPECT_EQ(firstShownRow(t.machine.video), 0);
}

// The top position is row 1, not row 0, so eleven steps of 25 rows end at 1 + 275 = 276.
TEST(Scrolling, FromTopElevenStepsDownReachRow276AndATwelfthDoesNothing) {
    TestState t;
    scrollViewDown(t.s()); // anywhere: the top resets the position
    t.machine.clearDisplayStartLog();
    scrollViewTop(t.s());
    EXPECT_EQ(t.machine.displayStartLog(), std::vector<uint16_t>{80});
    EXPECT_EQ(firstShownRow(t.machine.video), 1);
    for (int step = 0; step < 11; ++step) {
        SCOPED_TRACE(testing::Message() << "step down " << step + 1);
        t.machine.clearDisplayStartLog();
        scrollViewDown(t.s());
        // Each step starts from the row where the last one ended: step 0 covers rows 2 to 26, and
        // step 10 covers rows 252 to 276.
        EXPECT_EQ(t.machine.displayStartLog(), stepStarts(1 + 25 * step, +1));
    }
    EXPECT_EQ(firstShownRow(t.machine.video), 276) << "rows 276 to 755 are shown";
    EXPECT_EQ(t.s().graphics.viewStepsDown, 0);
    EXPECT_EQ(t.s().graphics.viewStepsUp, 11);
    t.machine.clearDisplayStartLog();
    scrollViewDown(t.s());
    EXPECT_TRUE(t.machine.displayStartLog().empty());
    EXPECT_EQ(t.s().graphics.displayStart, 276 * 80);
}

TEST(Scrolling, FromBottomAtRow275ElevenStepsUpReachRow0) {
    TestState t;
    t.machine.clearDisplayStartLog();
    scrollViewBottom(t.s());
    // 22000 is 275 * 80, one row above the place that eleven steps down from the top reach.
    // Because of that row the way back up ends exactly at row 0, and the last value programmed is
    // 0.
    EXPECT_EQ(t.machine.displayStartLog(), std::vector<uint16_t>{22000});
    EXPECT_EQ(firstShownRow(t.machine.video), 275) << "rows 275 to 754, not 276";
    EXPECT_EQ(t.s().graphics.viewStepsDown, 0);
    EXPECT_EQ(t.s().graphics.viewStepsUp, 11);
    for (int step = 0; step < 11; ++step) {
        SCOPED_TRACE(testing::Message() << "step up " << step + 1);
        t.machine.clearDisplayStartLog();
        scrollViewUp(t.s());
        EXPECT_EQ(t.machine.displayStartLog(), stepStarts(275 - 25 * step, -1));
    }
    EXPECT_EQ(t.s().graphics.displayStart, 0);
    EXPECT_EQ(firstShownRow(t.machine.video), 0) << "rows 0 to 479 are shown";
    t.machine.clearDisplayStartLog();
    scrollViewUp(t.s());
    EXPECT_TRUE(t.machine.displayStartLog().empty()) << "a twelfth step up does nothing";
}

TEST(Scrolling, ModeSetShowsRow0ButTheCellsKeepThePositionOfTheLastScroll) {
    TestState t;
    scrollViewBottom(t.s());
    setGraphicsMode(t.s()); // back to the main menu
    EXPECT_EQ(t.machine.video.displayStart, 0);
    EXPECT_EQ(firstShownRow(t.machine.video), 0);
    // The mode set resets the start on the display only. The cells still say bottom, so the next
    // scroll works from row 275 although row 0 is shown.
    EXPECT_EQ(t.s().graphics.displayStart, 22000);
    EXPECT_EQ(t.s().graphics.viewStepsDown, 0);
    EXPECT_EQ(t.s().graphics.viewStepsUp, 11);

    t.machine.clearDisplayStartLog();
    scrollViewDown(t.s()); // F8
    EXPECT_TRUE(t.machine.displayStartLog().empty()) << "F8 does nothing";
    EXPECT_EQ(firstShownRow(t.machine.video), 0);

    // The picture jumps from row 0 to row 274 and then moves up 25 rows, because the step counts
    // from the kept cell and not from what is shown.
    scrollViewUp(t.s()); // F7
    EXPECT_EQ(t.machine.displayStartLog(), stepStarts(275, -1)) << "rows 274 down to 250";
    EXPECT_EQ(firstShownRow(t.machine.video), 250);
}

// ---------------------------------------------------------------------------------------------
// Cursor marks

TEST(CursorMarks, DrawThenEraseCursorLeavesThePixelAsItWas) {
    // Includes 15, the cursor's own colour, where drawing changes nothing visible, and 0, the
    // background. The saved colour must be right in both cases.
    constexpr uint8_t kUnder[] = {9, 0, 15, 3};
    for (uint8_t under : kUnder) {
        SCOPED_TRACE(testing::Message() << "pixel colour " << int(under));
        TestState t;
        State& s = t.s();
        // The pen and the drawing colour get values unlike the cursor's position and its white, so
        // a mark that borrows them without putting them back is caught at the end.
        s.shared.cursorX = 250;
        s.shared.cursorY = 300;
        s.shared.penX = 7;
        s.shared.penY = 8;
        s.shared.drawColour = 4;
        writePixel(s, 250, 300, under);
        drawCursor(s);
        EXPECT_EQ(t.pixel(250, 300), 15) << "the cursor is one white pixel";
        EXPECT_EQ(t.pixel(249, 300), 0);
        EXPECT_EQ(t.pixel(251, 300), 0);
        EXPECT_EQ(t.pixel(250, 299), 0);
        EXPECT_EQ(t.pixel(250, 301), 0);
        // The colour under the cursor is kept in the state between the two calls, and eraseCursor
        // has to bring it back from there.
        EXPECT_EQ(s.graphics.cursorUnderColour, under);
        eraseCursor(s);
        EXPECT_EQ(t.pixel(250, 300), under);
        EXPECT_EQ(s.shared.penX, 7);
        EXPECT_EQ(s.shared.penY, 8);
        EXPECT_EQ(s.shared.drawColour, 4);
    }
}

// True when the 8 x 16 cell at text row 0, column `column` shows `code` in one ink colour on 0.
::testing::AssertionResult cellShows(const TestState& t, int column, char code) {
    const uint8_t* glyph = textFontGlyph(static_cast<uint8_t>(code));
    // No ink colour is known yet. The first inked pixel sets it and the rest of the glyph must
    // match, so the check accepts any colour but 0. For a space, which the readout contains, it
    // requires a blank cell if the glyph has no bits.
    int ink = -1;
    for (int r = 0; r < kTextCellHeight; ++r) {
        for (int k = 0; k < kTextCellWidth; ++k) {
            const uint8_t p = t.pixel(column * 8 + k, r);
            if (glyph[r] & (0x80 >> k)) {
                if (p == 0) return ::testing::AssertionFailure() << "ink missing at row " << r << " col " << k;
                if (ink < 0) ink = p;
                if (p != ink) return ::testing::AssertionFailure() << "ink colour changes at row " << r;
            } else if (p != 0) {
                return ::testing::AssertionFailure() << "background not 0 at row " << r << " col " << k;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(CursorMarks, DrawCursorRewritesTheCoordinateReadout) {
    struct Case {
        uint16_t x, y;
        const char* text; // nine characters at text row 0, columns 0 to 8
    };
    // Each coordinate takes three digits with leading zeros; two spaces follow x and one follows
    // y, which makes nine characters. The y values are all above 15, so the cursor pixel itself
    // lands below the cells that are compared.
    constexpr Case kCases[] = {
        {100, 100, "100  100 "},
        {5, 20, "005  020 "},
        {638, 544, "638  544 "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        TestState t;
        State& s = t.s();
        // Ink in the readout's cells, which a readout replaces whole, and just right of them.
        for (int column = 0; column < 9; ++column) writePixel(s, static_cast<uint16_t>(column * 8 + 5), 5, 12);
        writePixel(s, 5, 5, 12);
        // Guards around the nine cells: (72, 3) is in the first pixel column of text column 9,
        // (79, 15) is that cell's last pixel, and (0, 16) is the first pixel below text row 0.
        writePixel(s, 72, 3, 12);
        writePixel(s, 79, 15, 12);
        writePixel(s, 0, 16, 12);
        s.shared.cursorX = c.x;
        s.shared.cursorY = c.y;
        drawCursor(s);
        for (int column = 0; column < 9; ++column) {
            SCOPED_TRACE(testing::Message() << "column " << column);
            EXPECT_TRUE(cellShows(t, column, c.text[column]));
        }
        EXPECT_NE(t.pixel(5, 5), 12) << "the pixel drawn at (5, 5) before is gone";
        EXPECT_EQ(t.pixel(72, 3), 12) << "column 9 is not part of the readout";
        EXPECT_EQ(t.pixel(79, 15), 12);
        EXPECT_EQ(t.pixel(0, 16), 12) << "text row 1 is not part of the readout";
    }
}

TEST(CursorMarks, HideTextCursorRestoresTheOldBarAfterTheOriginMoved) {
    TestState t;
    State& s = t.s();
    s.shared.textX = 200;
    s.shared.textY = 300;
    const uint8_t under[5] = {3, 0, 15, 7, 12};
    for (uint16_t i = 0; i < 5; ++i) writePixel(s, static_cast<uint16_t>(200 + i), 309, under[i]);
    writePixel(s, 205, 309, 2);
    writePixel(s, 199, 309, 2);

    showTextCursor(s);
    EXPECT_EQ(s.graphics.textCursorBarX, 200);
    EXPECT_EQ(s.graphics.textCursorBarY, 309) << "nine rows below the text origin";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.pixel(200 + i, 309), 15) << "bar pixel " << i;
    EXPECT_EQ(t.pixel(199, 309), 2) << "the bar is five pixels wide";
    EXPECT_EQ(t.pixel(205, 309), 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(t.pixel(200 + i, 308), 0);
        EXPECT_EQ(t.pixel(200 + i, 310), 0);
    }

    // The new origin would put the bar at row 309 + 9 = 318, columns 206 to 210. hideTextCursor
    // therefore has to use the bar position saved when the bar was shown; working from textX and
    // textY would leave the old bar standing.
    s.shared.textX = 206;
    s.shared.textY = 309;
    hideTextCursor(s);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.pixel(200 + i, 309), under[i]) << "old bar pixel " << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.pixel(206 + i, 318), 0) << "nothing at the new bar place";
    EXPECT_EQ(t.pixel(205, 309), 2);
    EXPECT_EQ(t.pixel(199, 309), 2);
}

} // namespace
} // namespace quorvan
