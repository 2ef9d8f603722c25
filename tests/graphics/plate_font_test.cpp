// The plate font: the glyph table, drawing one glyph without a background, and text blocks
// with their advance, new lines, end byte and drawing colour.
#include "graphics/plate_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "graphics/screen.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;
using Rows = std::array<uint8_t, 7>;

// Glyph rows 0 to 6 of some codes, as the font is defined.
const std::map<uint8_t, Rows>& knownGlyphs() {
    // Built once on the first call and shared by reference, so callers can keep using the rows it
    // holds. Rows are left-aligned: bit 7 is column 0 and bit 3 is column 4, so the first row of
    // 0x41, 0x20, is one pixel in column 2.
    static const std::map<uint8_t, Rows> glyphs = {
        {0x21, {0x60, 0x60, 0x40, 0x00, 0x00, 0x00, 0x00}}, // tick at the top
        {0x26, {0x20, 0x20, 0x20, 0x20, 0xF8, 0x70, 0x20}}, // arrow pointing down
        {0x2D, {0x00, 0x00, 0x00, 0x70, 0x00, 0x00, 0x00}},
        {0x2E, {0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xC0}}, // 2 by 2 dot at the bottom
        {0x2F, {0x08, 0x08, 0x10, 0x20, 0x40, 0x80, 0x80}},
        {0x30, {0x70, 0x98, 0xA8, 0xA8, 0xA8, 0xC8, 0x70}}, // zero with a diagonal stroke
        {0x34, {0x88, 0x88, 0x88, 0xF8, 0x08, 0x08, 0x08}},
        {0x3A, {0x00, 0x30, 0x30, 0x00, 0x30, 0x30, 0x00}},
        {0x3B, {0x60, 0x90, 0x90, 0x60, 0x00, 0x00, 0x00}}, // small ring at the top
        {0x41, {0x20, 0x50, 0x88, 0x88, 0xF8, 0x88, 0x88}},
        {0x42, {0xF0, 0x88, 0x88, 0xF0, 0x88, 0x88, 0xF0}},
        {0x4E, {0x88, 0xC8, 0xC8, 0xA8, 0x98, 0x98, 0x88}},
        {0x51, {0x70, 0x88, 0x88, 0x88, 0xA8, 0x98, 0x78}},
        {0x5A, {0xF8, 0x08, 0x10, 0x20, 0x40, 0x80, 0xF8}},
        {0x5E, {0x20, 0x70, 0xF8, 0x20, 0x20, 0x20, 0x20}}, // arrow pointing up
        {0x61, {0x00, 0x00, 0x70, 0x88, 0xF8, 0x88, 0x88}},
        {0x6B, {0x00, 0x00, 0x90, 0xA0, 0xE0, 0x90, 0x90}},
        {0x73, {0x00, 0x00, 0x70, 0x80, 0x70, 0x08, 0x70}},
        {0x7A, {0x00, 0x00, 0xF8, 0x10, 0x20, 0x40, 0xF8}},
        {0x7B, {0x20, 0x20, 0xF8, 0x20, 0x20, 0x00, 0xF8}}, // plus-minus sign
        {0x7C, {0x00, 0x00, 0x38, 0x38, 0x38, 0x00, 0x00}}, // filled 3 by 3 square
        {0x7D, {0x00, 0x00, 0xF8, 0xF8, 0xF8, 0x00, 0x00}}, // filled 5 by 3 bar
    };
    return glyphs;
}

// Codes inside the table whose seven rows are all zero: the 33 codes 0x00 to 0x20 plus the 17
// listed ones. Codes from 0x7E up are not here, because they have no table entry at all.
std::set<uint8_t> blankCodes() {
    std::set<uint8_t> codes;
    for (int c = 0x00; c <= 0x20; ++c) codes.insert(static_cast<uint8_t>(c));
    for (int c : {0x22, 0x23, 0x24, 0x25, 0x27, 0x2A, 0x2C, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x5B, 0x5C,
                  0x5D, 0x5F, 0x60})
        codes.insert(static_cast<uint8_t>(c));
    return codes;
}

// Copies a glyph out of the flat table, where code c starts at byte c * 7. There is no range
// check, so the code must be at most 0x7D, whose last row is byte 125 * 7 + 6 = 881.
Rows tableRows(uint8_t code) {
    Rows r{};
    for (int i = 0; i < 7; ++i) r[i] = glyphTable[code * 7 + i];
    return r;
}

// The expected picture of glyphs: (x, y) -> colour.
using Picture = std::map<std::pair<int, int>, uint8_t>;

// Only set bits write to the picture. A clear bit leaves an earlier entry alone, and a glyph added
// later wins where two overlap.
void addGlyph(Picture& p, const Rows& rows, int x, int y, uint8_t colour) {
    for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 5; ++k)
            if (rows[r] & (0x80 >> k)) p[{x + k, y + r}] = colour;
}

// Every pixel of the picture that is not colour 0.
Picture inked(const TestState& t) {
    // Scans the whole screen, so comparing with an expected picture also catches stray pixels far
    // from the glyph. Pixels of colour 0 are left out, so tests that use this must draw in a
    // colour other than 0.
    Picture p;
    const auto& pixels = t.machine.video.pixels;
    for (int y = 0; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (uint8_t c = pixels[y * kScreenWidth + x]; c != 0) p[{x, y}] = c;
    return p;
}

// ---------------------------------------------------------------------------------------------
// The glyph table

TEST(GlyphTable, Holds126GlyphsOfSevenBytes) {
    // 126 codes of 7 rows give 882 bytes. The advance of 6 leaves one free column after the 5
    // glyph columns, and the line step of 9 leaves two free rows below the 7 glyph rows.
    EXPECT_EQ(glyphTable.size(), 882u);
    EXPECT_EQ(kGlyphAdvance, 6);
    EXPECT_EQ(kLineStep, 9);
}

TEST(GlyphTable, TheFiftyBlankCodesAreAllZeroAndTheOther76HaveInk) {
    const std::set<uint8_t> blanks = blankCodes();
    // Stops the test if the list itself is wrong. The 76 inked codes in the test's name are what
    // remains of 126 after these 50.
    ASSERT_EQ(blanks.size(), 50u);
    for (int code = 0; code < 126; ++code) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
        bool anyInk = false;
        for (uint8_t row : tableRows(static_cast<uint8_t>(code))) anyInk |= row != 0;
        // Works both ways: a blank code with any ink fails, and so does a code outside the list
        // that has none.
        EXPECT_EQ(anyInk, !blanks.count(static_cast<uint8_t>(code)));
    }
}

TEST(GlyphTable, OnlyTheFiveLeftColumnsAreEverSet) {
    // The mask 0x07 covers columns 5 to 7. The code in the message comes from the byte index: byte
    // 455 belongs to 455 / 7 = 65, which is 0x41.
    for (size_t i = 0; i < glyphTable.size(); ++i)
        EXPECT_EQ(glyphTable[i] & 0x07, 0) << "byte " << i << " (code 0x" << std::hex << i / 7 << ")";
}

TEST(GlyphTable, RowsOfSomeGlyphs) {
    for (const auto& [code, rows] : knownGlyphs()) {
        // The cast to int makes the stream print a number, since a uint8_t would be printed as a
        // character.
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(code));
        EXPECT_EQ(tableRows(code), rows);
    }
}

TEST(GlyphTable, LowercaseLettersAreSmallCapitalsInRows2To6) {
    for (int code = 0x61; code <= 0x7A; ++code) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << code);
        const Rows rows = tableRows(static_cast<uint8_t>(code));
        EXPECT_EQ(rows[0], 0);
        EXPECT_EQ(rows[1], 0);
        EXPECT_NE(rows[2], 0);
        EXPECT_NE(rows[6], 0);
        // A capital lies 0x20 below its lowercase code, for example 0x61 - 0x20 = 0x41.
        EXPECT_NE(tableRows(static_cast<uint8_t>(code - 0x20))[0], 0) << "its capital starts in row 0";
    }
}

// ---------------------------------------------------------------------------------------------
// drawGlyph

TEST(DrawGlyph, InksExactlyTheSetBitsAtTheGivenPlace) {
    for (const auto& [code, rows] : knownGlyphs()) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(code));
        // A new state for each glyph, since all are drawn at the same place and earlier ink would
        // otherwise mix in.
        TestState t;
        drawGlyph(t.s(), code, 200, 300, 9);
        Picture expected;
        addGlyph(expected, rows, 200, 300, 9);
        EXPECT_EQ(inked(t), expected);
    }
}

TEST(DrawGlyph, ChangesNeitherPenNorCursorsNorDrawColour) {
    TestState t;
    State& s = t.s();
    // These values differ from the position and colour passed to drawGlyph, so a write of its
    // arguments into the shared state would show. The cursor and text positions are not set here;
    // the 100s expected below are what the test state starts with.
    s.shared.penX = 11;
    s.shared.penY = 22;
    s.shared.drawColour = 3;
    drawGlyph(s, 'A', 50, 60, 12);
    EXPECT_EQ(s.shared.penX, 11);
    EXPECT_EQ(s.shared.penY, 22);
    EXPECT_EQ(s.shared.drawColour, 3);
    EXPECT_EQ(s.shared.cursorX, 100);
    EXPECT_EQ(s.shared.cursorY, 100);
    EXPECT_EQ(s.shared.textX, 100);
    EXPECT_EQ(s.shared.textY, 100);
}

TEST(DrawGlyph, ASmallCapitalOccupiesRows2To6AndItsCapitalRows0To6) {
    TestState t;
    drawGlyph(t.s(), 0x61, 10, 10, 7);
    drawGlyph(t.s(), 0x41, 20, 10, 7);
    std::set<int> smallRows, capitalRows;
    // Columns below 20 belong to the small letter drawn at x 10, the rest to the capital at x 20.
    // Subtracting the common y of 10 turns screen rows into glyph rows.
    for (const auto& [p, c] : inked(t)) (p.first < 20 ? smallRows : capitalRows).insert(p.second - 10);
    EXPECT_EQ(smallRows, (std::set<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(capitalRows, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(DrawGlyph, ClearBitsKeepTheOldInkAndTheSecondColourWins) {
    const Rows zero = knownGlyphs().at(0x30);
    const Rows bee = knownGlyphs().at(0x42); // drawn over the 0
    TestState t;
    // A background of colour 3 under and around the cell.
    for (uint16_t y = 48; y < 60; ++y)
        for (uint16_t x = 98; x < 106; ++x) writePixel(t.s(), x, y, 3);
    drawGlyph(t.s(), 0x30, 100, 50, 12);
    drawGlyph(t.s(), 0x42, 100, 50, 5);
    // The area checked is larger than the 5 by 7 cell, so the background must also survive around
    // it, including column 105, the gap before a next glyph.
    for (int y = 48; y < 60; ++y) {
        for (int x = 98; x < 106; ++x) {
            const int r = y - 50, k = x - 100;
            // r and k are negative above and left of the cell. The && in the next two lines tests
            // inCell first, which keeps them from being used as an index or a shift count.
            const bool inCell = r >= 0 && r < 7 && k >= 0 && k < 5;
            const bool inZero = inCell && (zero[r] & (0x80 >> k));
            const bool inB = inCell && (bee[r] & (0x80 >> k));
            // Row 1 shows all three results: the zero has 0x98 and the B 0x88. Column 0 is in both
            // and becomes 5, column 3 is only in the zero and stays 12, and column 1 is in neither
            // and keeps 3.
            const uint8_t expected = inB ? 5 : inZero ? 12 : 3;
            EXPECT_EQ(t.pixel(x, y), expected) << "(" << x << ", " << y << ")";
        }
    }
}

TEST(DrawGlyph, TheSameGlyphTwiceInTwoColoursLeavesTheSecond) {
    TestState t;
    drawGlyph(t.s(), 0x3B, 30, 40, 10);
    drawGlyph(t.s(), 0x3B, 30, 40, 4);
    Picture expected;
    addGlyph(expected, knownGlyphs().at(0x3B), 30, 40, 4);
    EXPECT_EQ(inked(t), expected);
}

TEST(DrawGlyph, CodesWithoutAGlyphAndBlankCodesDrawNothing) {
    TestState t;
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would never
    // end.
    for (int code = 0x7E; code <= 0xFF; ++code) drawGlyph(t.s(), static_cast<uint8_t>(code), 300, 300, 14);
    for (uint8_t code : blankCodes()) drawGlyph(t.s(), code, 300, 300, 14);
    EXPECT_TRUE(inked(t).empty());
}

TEST(DrawGlyph, AColourKeepsItsLowFourBits) {
    TestState t;
    drawGlyph(t.s(), 0x7C, 10, 10, 0x1C);
    // 0x1C & 0x0F is 12. The pixel is the top left corner of the filled square, which starts at
    // column 2 and row 2 of its cell.
    EXPECT_EQ(t.pixel(12, 12), 12);
}

// ---------------------------------------------------------------------------------------------
// drawTextBlock

// A block at (x, y) in `colour` with the given codes; the 0xFF end is added.
std::vector<uint8_t> block(uint16_t x, uint16_t y, uint8_t colour, std::vector<uint8_t> codes) {
    // The header is five bytes: x and y with the low byte first, then the colour. An x of 300 is
    // 0x012C and is stored as 0x2C, 0x01. The codes must not contain 0xFF, which would end the
    // block early.
    std::vector<uint8_t> b = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(y),
                              static_cast<uint8_t>(y >> 8), colour};
    for (uint8_t c : codes) b.push_back(c);
    b.push_back(0xFF);
    return b;
}

TEST(DrawTextBlock, TheLayoutOfItsLines) {
    const Rows A = knownGlyphs().at(0x41), B = knownGlyphs().at(0x42);
    // Points to the local A or B above, which therefore have to outlive the case table.
    struct Placed {
        const Rows* rows;
        int x, y;
    };
    struct Case {
        const char* rule;
        std::vector<uint8_t> codes;
        std::vector<Placed> glyphs;
    };
    // Each x is 300 plus 6 for every code before it on the same line, drawn or not: with three
    // codes between A and B, B lands at 300 + 4 * 6 = 324. A 0x0D takes no width itself; it resets
    // x to 300 and adds 9 to y.
    const Case kCases[] = {
        {"glyphs advance by 6", {0x41, 0x42, 0x41}, {{&A, 300, 20}, {&B, 306, 20}, {&A, 312, 20}}},
        {"a blank code 0x20 takes its 6 pixels", {0x41, 0x20, 0x42}, {{&A, 300, 20}, {&B, 312, 20}}},
        {"a blank code 0x00 takes its 6 pixels", {0x41, 0x00, 0x42}, {{&A, 300, 20}, {&B, 312, 20}}},
        {"a blank code 0x5F takes its 6 pixels", {0x41, 0x5F, 0x60, 0x42}, {{&A, 300, 20}, {&B, 318, 20}}},
        {"a code without a glyph takes its 6 pixels", {0x41, 0x7E, 0x80, 0xFE, 0x42},
         {{&A, 300, 20}, {&B, 324, 20}}},
        {"0x0D goes back to the block's x, 9 rows down", {0x42, 0x41, 0x0D, 0x42},
         {{&B, 300, 20}, {&A, 306, 20}, {&B, 300, 29}}},
        {"two 0x0D leave one empty line: 18 rows", {0x41, 0x0D, 0x0D, 0x42}, {{&A, 300, 20}, {&B, 300, 38}}},
        {"a 0x0D before the end draws nothing for the empty last line", {0x41, 0x0D}, {{&A, 300, 20}}},
        {"a leading 0x0D starts on the second line", {0x0D, 0x20, 0x41}, {{&A, 306, 29}}},
        {"a first code 0xFF draws nothing", {}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        // drawTextBlock gets only a pointer and no length, so the vector must stay alive during
        // the call and its 0xFF marks the end.
        const std::vector<uint8_t> b = block(300, 20, 11, c.codes);
        drawTextBlock(t.s(), b.data());
        Picture expected;
        for (const auto& g : c.glyphs) addGlyph(expected, *g.rows, g.x, g.y, 11);
        EXPECT_EQ(inked(t), expected);
    }
}

TEST(DrawTextBlock, ReadsPositionAsLittleEndianWordsBeyond255) {
    TestState t;
    // Both bytes of each word are nonzero and different, so dropping the high byte or swapping the
    // two would move the square away from (291, 513).
    const std::vector<uint8_t> b = block(0x0123, 0x0201, 2, {0x7C});
    drawTextBlock(t.s(), b.data());
    Picture expected;
    addGlyph(expected, knownGlyphs().at(0x7C), 0x0123, 0x0201, 2);
    EXPECT_EQ(inked(t), expected);
}

TEST(DrawTextBlock, SetsDrawColourToTheBlockColourAndLeavesIt) {
    TestState t;
    State& s = t.s();
    // Starts at a colour other than the block's 13, so the check below can pass only if the call
    // sets it.
    s.shared.drawColour = 1;
    s.shared.penX = 5;
    s.shared.penY = 6;
    const std::vector<uint8_t> b = block(40, 40, 13, {0x41, 0x0D, 0x42});
    drawTextBlock(s, b.data());
    EXPECT_EQ(s.shared.drawColour, 13);
    // Row 0 of the A is 0x20, a single pixel in column 2, hence x 40 + 2.
    EXPECT_EQ(t.pixel(42, 40), 13) << "the top of the A is in the block colour";
    EXPECT_EQ(s.shared.penX, 5);
    EXPECT_EQ(s.shared.penY, 6);
}

TEST(DrawTextBlock, DrawsAPlacedTextBlockBuiltAtCompileTime) {
    // Ten bytes: five of header, four characters and the end byte. The string's own terminating
    // zero is not copied, since 0xFF directly follows the last A.
    static constexpr auto kBlock = makeTextBlock(0x0123, 0x0045, 14, "AB\rA");
    static_assert(kBlock.size() == 10);
    static_assert(kBlock[0] == 0x23 && kBlock[1] == 0x01, "x little-endian");
    static_assert(kBlock[2] == 0x45 && kBlock[3] == 0x00, "y little-endian");
    static_assert(kBlock[4] == 14, "colour");
    static_assert(kBlock[5] == 0x41 && kBlock[6] == 0x42 && kBlock[7] == 0x0D && kBlock[8] == 0x41);
    static_assert(kBlock[9] == 0xFF, "the end byte");
    // With no characters the end byte comes right after the five header bytes.
    static constexpr auto kEmpty = makeTextBlock(1, 2, 3, "");
    static_assert(kEmpty.size() == 6 && kEmpty[5] == 0xFF);

    TestState t;
    drawTextBlock(t.s(), kBlock.data());
    Picture expected;
    addGlyph(expected, knownGlyphs().at(0x41), 0x123, 0x45, 14);
    addGlyph(expected, knownGlyphs().at(0x42), 0x123 + 6, 0x45, 14);
    // The \r is 0x0D, so the last A returns to the block's x, 9 rows lower.
    addGlyph(expected, knownGlyphs().at(0x41), 0x123, 0x45 + 9, 14);
    EXPECT_EQ(inked(t), expected);
}

} // namespace
} // namespace quorvan
