// Chart symbols: the built-in pictures of both programs, user.shp, the selection and its
// preview, the fit test, and placing a symbol (transparent, recorded before it is drawn).
#include "graphics/symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "document/plate_buffer.h"
#include "editor/drawing_tools.h"
#include "graphics/screen.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TestState;
using test::writeFile;
using Picture = std::vector<uint8_t>;
// Nine rows of sixteen columns, one word a row: bit 15 is column 0.
using Rows = std::array<uint16_t, kSymbolRows>;

// The editor's built-in symbols, one word a row.
constexpr Rows kEditorPictures[kBuiltInSymbols] = {
    {0x0180, 0x0180, 0x01C0, 0x0220, 0x0210, 0x021C, 0x021C, 0x07E0, 0x0600},
    {0x0000, 0x0100, 0x0280, 0x0440, 0x0820, 0x1010, 0x2AA8, 0x0000, 0x0000},
    {0x0000, 0x7FFE, 0x381C, 0x1E78, 0x0E70, 0x0660, 0x03C0, 0x0180, 0x0000},
    {0x0000, 0x0180, 0x03C0, 0x0660, 0x0DB0, 0x1818, 0x37EC, 0x77EE, 0xFFFF},
    {0x0000, 0x0920, 0x0540, 0x0380, 0x1FF0, 0x0380, 0x0540, 0x0920, 0x0000},
    {0x0000, 0x0180, 0x0240, 0x0420, 0x0990, 0x1188, 0x2004, 0x4002, 0x0000},
    {0x0110, 0x02A8, 0x0444, 0x08A2, 0x1111, 0x2208, 0x4404, 0x8802, 0x0000},
    {0x0000, 0x0000, 0x0180, 0x03C0, 0x07E0, 0x07E0, 0x03C0, 0x0180, 0x0000},
    {0x0F00, 0x0E00, 0x0E00, 0x0900, 0x0080, 0x0040, 0x0000, 0x0000, 0x0000},
    {0x0000, 0x0000, 0x0300, 0x0700, 0x0FF0, 0x0700, 0x0300, 0x0000, 0x0000},
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0080, 0x0900, 0x0E00, 0x0E00, 0x0F00},
    {0x0000, 0x0000, 0x0000, 0x0100, 0x0100, 0x0100, 0x07C0, 0x0380, 0x0100},
    {0x0000, 0x0000, 0x0000, 0x0000, 0x0100, 0x0090, 0x0070, 0x0070, 0x00F0},
    {0x0000, 0x0000, 0x0040, 0x0060, 0x03F0, 0x0060, 0x0040, 0x0000, 0x0000},
    {0x00F0, 0x0070, 0x0070, 0x0090, 0x0100, 0x0000, 0x0000, 0x0000, 0x0000},
    {0x0080, 0x01C0, 0x03E0, 0x0080, 0x0080, 0x0080, 0x0000, 0x0000, 0x0000},
    {0x07E0, 0x03C0, 0x2184, 0x318C, 0x3FFC, 0x318C, 0x2184, 0x03C0, 0x07E0},
    {0x0000, 0x0000, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x0000},
    {0x0000, 0x0000, 0x07E0, 0x0420, 0x0420, 0x0420, 0x0420, 0x07E0, 0x0000},
    {0x0000, 0x0000, 0x0180, 0x0240, 0x0420, 0x0420, 0x0240, 0x0180, 0x0000},
    {0x0000, 0x0100, 0x0380, 0x07C0, 0x0FE0, 0x1FF0, 0x3FF8, 0x0000, 0x0000},
    {0x0000, 0x0180, 0x0180, 0x0240, 0x0C30, 0x0C30, 0x0240, 0x0180, 0x0180},
    {0x07E0, 0x0810, 0x1008, 0x2004, 0x2004, 0x2004, 0x1008, 0x0810, 0x07E0},
    {0x1FF8, 0x13C8, 0x1428, 0x1818, 0x1818, 0x1818, 0x1428, 0x13C8, 0x1FF8},
};
// The viewer's own pictures of symbols 3 and 4.
constexpr Rows kViewerSymbol3 = {0x0000, 0x0180, 0x03C0, 0x0660, 0x0DB0, 0x1818, 0x37EC, 0x6FF6, 0xFFFF};
// The bar in row 4, 0x3FF8, covers columns 2 to 12, where the editor's 0x1FF0 covers 3 to 11. The
// 0x1110 of rows 0 and 8 sets columns 3, 7 and 11.
constexpr Rows kViewerSymbol4 = {0x1110, 0x0920, 0x0540, 0x0380, 0x3FF8, 0x0380, 0x0540, 0x0920, 0x1110};

// With no clear bit, this bitmap makes every pixel of the cell change when it is placed on another
// colour.
constexpr Rows kSolid = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
// 0x8001 sets columns 0 and 15, so the four corners are inked. 0x0080 in row 4 is column 8, the
// pixel that falls on the cursor itself.
constexpr Rows kCorners = {0x8001, 0, 0, 0, 0x0080, 0, 0, 0, 0x8001};

// The mask starts at the top bit and moves right with the column: c = 8 gives 0x0080. Columns must
// stay within 0..15.
bool inked(const Rows& rows, int r, int c) { return rows[r] & (0x8000 >> c); }

// Writes the high byte first, so 0x0180 becomes 01 80 whatever the byte order of the host. Nine
// rows make 18 bytes a bitmap.
std::string bitmapBytes(const Rows& rows) {
    std::string b;
    for (uint16_t w : rows) {
        b += static_cast<char>(w >> 8);
        b += static_cast<char>(w & 0xFF);
    }
    return b;
}

// A user.shp: magic, count byte, the bitmaps given.
std::string userFile(uint8_t count, const std::vector<Rows>& bitmaps) {
    std::string f = "KDR";
    // The count is written as given and not taken from bitmaps.size(), so a test can announce more
    // or fewer bitmaps than the file holds.
    f += static_cast<char>(count);
    for (const auto& b : bitmaps) f += bitmapBytes(b);
    return f;
}

// The reverse of bitmapBytes: bytes 2r and 2r + 1 of a slot become row r, high byte first. Tests
// can then compare whole slots with the word tables above.
Rows slotRows(const State& s, int slot) {
    Rows rows{};
    for (int r = 0; r < kSymbolRows; ++r)
        rows[r] = static_cast<uint16_t>(s.symbols.symbolTable[slot][2 * r] << 8 | s.symbols.symbolTable[slot][2 * r + 1]);
    return rows;
}

// Takes a copy of the video memory, so drawing done afterwards leaves the returned picture as it
// was.
Picture picture(const TestState& t) {
    return Picture(t.machine.video.pixels.begin(), t.machine.video.pixels.end());
}

// Both corners are included: x 80 to 120 paints 41 columns.
void paint(State& s, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) writePixel(s, x, y, colour);
}

// The 16 x 9 cell at (left, top): inked pixels in `ink`, the others in `background`.
void expectCell(const TestState& t, int left, int top, const Rows& rows, uint8_t ink, uint8_t background) {
    for (int r = 0; r < kSymbolRows; ++r)
        for (int c = 0; c < kSymbolColumns; ++c) {
            const uint8_t want = inked(rows, r, c) ? ink : background;
            // A failed ASSERT leaves only this helper, so one wrong cell reports its first bad
            // pixel and not up to 144 of them. The calling test goes on.
            ASSERT_EQ(t.pixel(left + c, top + r), want) << "row " << r << ", column " << c;
        }
}

struct Box {
    // The box starts inside out, with left and top far beyond the screen and right and bottom at
    // -1, so the first changed pixel sets all four edges. If nothing changed, it stays that way.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool operator==(const Box&) const = default;
};

// Lets GoogleTest print both boxes in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// Finds the smallest box around all pixels that differ from the earlier picture. A pixel drawn
// again in the colour it already had does not count, so tests must draw in a colour other than the
// ground.
Box changedBox(const Picture& before, const TestState& t) {
    Box b;
    for (int y = 0; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; ++x)
            if (before[y * kScreenWidth + x] != t.pixel(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Copies the first n bytes of the plate's stream. The caller must keep n within the buffer, as
// nothing here checks it.
std::vector<uint8_t> streamPrefix(const State& s, int n) {
    return std::vector<uint8_t>(s.plate.stream(), s.plate.stream() + n);
}

// ---------------------------------------------------------------------------------------------

TEST(SymbolTables, TheEditorsBuiltInPicturesAreTheListedOnes) {
    TestState t;
    for (int i = 0; i < kBuiltInSymbols; ++i) {
        SCOPED_TRACE("symbol " + std::to_string(i));
        EXPECT_EQ(slotRows(t.s(), i), kEditorPictures[i]);
    }
    // No user.shp has been loaded here, so the slots after the built-in ones must still be all
    // clear.
    for (int i = kBuiltInSymbols; i < kSymbolSlots; ++i) EXPECT_EQ(slotRows(t.s(), i), Rows{}) << "user slot " << i;
}

TEST(SymbolTables, TheViewerDiffersInSymbolsThreeAndFourOnly) {
    TestState t;
    // A second state on the same machine, set up for the viewer. t.s() keeps the editor's tables,
    // so both can be compared side by side below.
    State viewer(t.machine, Program::Viewer);
    for (int i = 0; i < kBuiltInSymbols; ++i) {
        SCOPED_TRACE("symbol " + std::to_string(i));
        const Rows want = i == 3 ? kViewerSymbol3 : i == 4 ? kViewerSymbol4 : kEditorPictures[i];
        EXPECT_EQ(slotRows(viewer, i), want);
    }
    // Which rows differ between the two programs.
    auto differingRows = [&](int i) {
        std::vector<int> rows;
        for (int r = 0; r < kSymbolRows; ++r)
            if (slotRows(viewer, i)[r] != slotRows(t.s(), i)[r]) rows.push_back(r);
        return rows;
    };
    // The row is 0x77EE in the editor and 0x6FF6 in the viewer.
    EXPECT_EQ(differingRows(3), (std::vector<int>{7})) << "symbol 3 differs in row 7 only";
    EXPECT_EQ(differingRows(4), (std::vector<int>{0, 4, 8})) << "symbol 4: arms to rows 0 and 8, longer bar";
}

TEST(SymbolPlacing, EachBuiltInSymbolStampsItsPicture) {
    for (Program program : {Program::Editor, Program::Viewer}) {
        for (int i = 0; i < kBuiltInSymbols; ++i) {
            SCOPED_TRACE(std::string(program == Program::Editor ? "editor" : "viewer") + " symbol " + std::to_string(i));
            // Each round gets a fresh screen, since ink left by the symbol before would show in
            // the clear pixels of the next one.
            TestState t;
            State s(t.machine, program);
            s.symbols.currentSymbol = static_cast<uint16_t>(i);
            s.shared.cursorX = 300;
            s.shared.cursorY = 200;
            s.shared.drawColour = 3;
            placeSymbol(s);
            const Rows want = program == Program::Viewer && i == 3   ? kViewerSymbol3
                              : program == Program::Viewer && i == 4 ? kViewerSymbol4
                                                                     : kEditorPictures[i];
            // The cell starts 8 columns left of the cursor and 4 rows above it: 300 - 8 = 292 and
            // 200 - 4 = 196. Clear pixels must still have colour 0.
            expectCell(t, 292, 196, want, 3, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(UserSymbols, WithoutAFileThereAre24SymbolsAndTheSelectionCycles) {
    TestState t;
    loadUserSymbols(t.s());
    EXPECT_EQ(t.s().symbols.symbolCount, 24);
    EXPECT_EQ(t.s().shared.fileError, 0) << "a missing file is not an error";
    // The selection starts at 0, so step 23 reaches the last symbol and step 24 must come back to
    // 0, which i % 24 gives.
    for (int i = 1; i <= 24; ++i) {
        selectNextSymbol(t.s());
        EXPECT_EQ(t.s().symbols.currentSymbol, i % 24) << "after " << i << " steps";
    }
}

TEST(UserSymbols, AFileThatCannotBeOpenedAddsNothingAndIsNoError) {
    TestState t;
    // A folder under the file's name makes the path exist without giving a file to read, so this
    // case differs from a missing file.
    std::filesystem::create_directory(t.dir.path() / "user.shp");
    loadUserSymbols(t.s());
    EXPECT_EQ(t.s().symbols.symbolCount, 24);
    EXPECT_EQ(t.s().shared.fileError, 0);
}

TEST(UserSymbols, CountsTakenFromTheFile) {
    // Thirty bitmaps are more than the 25 that are taken, so the expected 49 = 24 + 25 comes from
    // the limit and not from the end of the file.
    const std::vector<Rows> many(30, kCorners);
    struct Case {
        const char* rule;
        std::string file;
        uint16_t symbolCount;
    } const cases[] = {
        {"count 3 adds three", userFile(3, {kSolid, kCorners, kSolid}), 27},
        {"count 200 is taken as 25", userFile(200, many), 49},
        {"count 26 is taken as 25", userFile(26, many), 49},
        {"count 0 adds nothing", userFile(0, {kSolid}), 24},
        {"a file shorter than the magic", "KD", 24},
        {"the magic alone: the count byte is not supplied", "KDR", 24},
        {"an empty file", "", 24},
        {"wrong magic", std::string("KDX\x03") + bitmapBytes(kSolid) + bitmapBytes(kSolid) + bitmapBytes(kSolid), 24},
        {"lower-case magic", std::string("kdr\x01") + bitmapBytes(kSolid), 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        writeFile(t.dir.file("user.shp"), c.file);
        loadUserSymbols(t.s());
        EXPECT_EQ(t.s().symbols.symbolCount, c.symbolCount);
        EXPECT_EQ(t.s().shared.fileError, 0);
        // Checks every slot from the expected count on. With count 0 or a wrong magic the file
        // still carries bitmaps, and none of them may reach a slot.
        for (int i = c.symbolCount; i < kSymbolSlots; ++i)
            EXPECT_EQ(slotRows(t.s(), i), Rows{}) << "slot " << i << " stays blank";
    }
}

TEST(UserSymbols, ThreeUserSymbolsFollowTheBuiltInOnesAndTheSelectionCyclesThroughThem) {
    TestState t;
    // The three bitmaps all differ, so a wrong order or a shift between slots would be seen.
    writeFile(t.dir.file("user.shp"), userFile(3, {kSolid, kCorners, kViewerSymbol4}));
    loadUserSymbols(t.s());
    ASSERT_EQ(t.s().symbols.symbolCount, 27);
    EXPECT_EQ(slotRows(t.s(), 24), kSolid);
    EXPECT_EQ(slotRows(t.s(), 25), kCorners);
    EXPECT_EQ(slotRows(t.s(), 26), kViewerSymbol4);
    EXPECT_EQ(slotRows(t.s(), 23), kEditorPictures[23]) << "the built-in ones stay";
    // The cycle length follows the loaded count: step 26 selects the last user symbol and step 27
    // returns to 0.
    for (int i = 1; i <= 27; ++i) {
        selectNextSymbol(t.s());
        EXPECT_EQ(t.s().symbols.currentSymbol, i % 27) << "after " << i << " steps";
    }
}

TEST(UserSymbols, ACountAbove25TakesTheFirst25BitmapsOnly) {
    std::vector<Rows> bitmaps;
    // Row 0 holds i + 1, which makes each bitmap unlike the others, and the last row is solid, so
    // a bitmap read from the wrong offset would not match. Of the 27, numbers 25 and 26 must be
    // left out.
    for (int i = 0; i < 27; ++i) bitmaps.push_back(Rows{static_cast<uint16_t>(i + 1), 0, 0, 0, 0, 0, 0, 0, 0xFFFF});
    TestState t;
    writeFile(t.dir.file("user.shp"), userFile(200, bitmaps));
    loadUserSymbols(t.s());
    ASSERT_EQ(t.s().symbols.symbolCount, 49);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(slotRows(t.s(), 24 + i), bitmaps[i]) << "slot " << 24 + i;
}

TEST(UserSymbols, AnAnnouncedBitmapTheFileLacksIsBlankButRecordedWhenPlaced) {
    TestState t;
    // The count byte says two but only one bitmap follows. The symbol count still rises by the
    // announced two, to 26.
    writeFile(t.dir.file("user.shp"), userFile(2, {kCorners}));
    loadUserSymbols(t.s());
    State& s = t.s();
    ASSERT_EQ(s.symbols.symbolCount, 26);
    EXPECT_EQ(slotRows(s, 24), kCorners);
    EXPECT_EQ(slotRows(s, 25), Rows{});

    s.symbols.currentSymbol = 25;
    s.shared.cursorX = 100;
    s.shared.cursorY = 100;
    s.shared.drawColour = 4;
    const Picture before = picture(t);
    placeSymbolAtCursor(s);
    EXPECT_TRUE(picture(t) == before) << "a blank symbol changes no pixel";
    // The record is the leading 2, then x 100, y 100 and symbol 25 as words with the low byte
    // first, then colour 4. That makes eight bytes, with the end byte behind them.
    EXPECT_EQ(streamPrefix(s, 9), (std::vector<uint8_t>{2, 100, 0, 100, 0, 25, 0, 4, kEndByte}));
    // The placement can be undone like any other, although it shows nothing.
    EXPECT_EQ(s.plate.undoCount, 1);
}

// ---------------------------------------------------------------------------------------------

// Placing a solid 16 x 9 user symbol shows exactly the cell a symbol covers.
void selectSolidUserSymbol(TestState& t) {
    // One user symbol raises the count to 25, and its slot is 24, the first after the built-in
    // ones.
    writeFile(t.dir.file("user.shp"), userFile(1, {kSolid}));
    loadUserSymbols(t.s());
    ASSERT_EQ(t.s().symbols.symbolCount, 25);
    t.s().symbols.currentSymbol = 24;
    t.s().shared.drawColour = 6;
}

// Each TEST_F gets its own object, so SetUp loads the solid symbol into a new state every time and
// no test sees the plate or the screen of another.
class SolidSymbol : public ::testing::Test {
protected:
    void SetUp() override { selectSolidUserSymbol(t); }
    State& s() { return t.s(); }
    TestState t;
};

TEST_F(SolidSymbol, TheRecordHoldsTheCrosshairAndTheCellLiesAroundIt) {
    s().shared.cursorX = 100;
    s().shared.cursorY = 100;
    const Picture before = picture(t);
    placeSymbolAtCursor(s());
    // A cell sixteen columns wide has no middle column: eight lie left of the cursor, and the
    // cursor's own and seven more complete it. The nine rows are centred on the cursor.
    EXPECT_EQ(changedBox(before, t), (Box{92, 96, 107, 104})) << "columns 92..107, rows 96..104";
    expectCell(t, 92, 96, kSolid, 6, 0);
    EXPECT_EQ(streamPrefix(s(), 9), (std::vector<uint8_t>{2, 100, 0, 100, 0, 24, 0, 6, kEndByte}))
        << "x 100, y 100: the crosshair, not the cell's corner";
    EXPECT_EQ(s().plate.appendIndex, kSymbolRecordSize);
    ASSERT_EQ(s().plate.undoCount, 1);
    // The undo entry is the offset at which the record starts, 0 for the first one on an empty
    // plate.
    EXPECT_EQ(s().plate.undoStack[0], 0);
    // The pen ends at the cell's left column, one row below its last row: 104 + 1 = 105.
    EXPECT_EQ(s().shared.penX, 92) << "the pen is left at (cursorX - 8, cursorY + 5)";
    EXPECT_EQ(s().shared.penY, 105);
    EXPECT_EQ(s().shared.cursorX, 100);
    EXPECT_EQ(s().shared.cursorY, 100);
}

// The left and top bounds belong to the region, the right and bottom ones do not. At cursorX 630
// the last column is 637, below 638; at 631 it would be 638 and the symbol is refused.
TEST(SymbolFit, TheCellMayTouchLeftAndTopButEndsBeforeRightAndBottom) {
    struct Case {
        const char* rule;
        uint16_t x, y;
        bool fits;
    } const cases[] = {
        {"regionLeft 1: cursorX 8 does not fit", 8, 100, false},
        {"regionLeft 1: cursorX 9 fits, leftmost column x 1", 9, 100, true},
        {"regionTop 20: cursorY 23 does not fit", 300, 23, false},
        {"regionTop 20: cursorY 24 is the smallest that fits, rows 20..28", 300, 24, true},
        {"regionBottom 544: cursorY 539 is the largest that fits, rows 535..543", 300, 539, true},
        {"regionBottom 544: cursorY 540 does not fit", 300, 540, false},
        {"regionRight 638: cursorX 630 is the largest that fits, columns 622..637", 630, 100, true},
        {"regionRight 638: cursorX 631 does not fit", 631, 100, false},
        {"a corner: (9, 24)", 9, 24, true},
        {"a corner: (630, 539)", 630, 539, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t2;
        State& s2 = t2.s();
        selectSolidUserSymbol(t2);
        // The cases below are worked out from these four bounds. If the default region changes,
        // the test stops here and not with puzzling results further on.
        ASSERT_EQ(s2.shared.regionLeft, 1);
        ASSERT_EQ(s2.shared.regionTop, 20);
        ASSERT_EQ(s2.shared.regionRight, 638);
        ASSERT_EQ(s2.shared.regionBottom, 544);
        s2.shared.cursorX = c.x;
        s2.shared.cursorY = c.y;
        // No case leaves the pen at 77 or 88, so finding these values afterwards proves that it
        // was not moved.
        s2.shared.penX = 77;
        s2.shared.penY = 88;
        EXPECT_EQ(symbolFitsRegion(s2), c.fits);
        const Picture before = picture(t2);
        placeSymbolAtCursor(s2);
        if (c.fits) {
            EXPECT_EQ(changedBox(before, t2), (Box{c.x - 8, c.y - 4, c.x + 7, c.y + 4}));
            EXPECT_EQ(s2.plate.appendIndex, kSymbolRecordSize);
            EXPECT_EQ(s2.shared.penX, c.x - 8);
            EXPECT_EQ(s2.shared.penY, c.y + 5);
        } else {
            EXPECT_TRUE(picture(t2) == before) << "nothing is drawn";
            EXPECT_EQ(s2.plate.appendIndex, 0) << "nothing is recorded";
            EXPECT_EQ(s2.plate.undoCount, 0);
            // The end byte still stands first, so the stream remains a valid empty one.
            EXPECT_EQ(s2.plate.stream()[0], kEndByte);
            EXPECT_EQ(s2.shared.penX, 77) << "the pen is not moved";
            EXPECT_EQ(s2.shared.penY, 88);
        }
    }
}

TEST_F(SolidSymbol, AReplayedSymbolIsDrawnWhereTheRegionWouldNotAdmitIt) {
    // The cell would start at 8 - 8 = column 0, one column outside the region but still on the
    // screen.
    s().shared.cursorX = 8; // too close to regionLeft 1
    s().shared.cursorY = 100;
    ASSERT_FALSE(symbolFitsRegion(s()));
    const Picture before = picture(t);
    // placeSymbol only draws. The fit test and the record belong to placeSymbolAtCursor, so replay
    // can use this call without adding to the plate.
    placeSymbol(s());
    EXPECT_EQ(changedBox(before, t), (Box{0, 96, 15, 104}));
    EXPECT_EQ(s().plate.appendIndex, 0) << "placing records nothing";
    EXPECT_EQ(s().plate.undoCount, 0);
}

TEST_F(SolidSymbol, APlacementThatCannotBeRecordedChangesNothing) {
    auto& p = s().plate;
    // One byte too few is left: 11,993 + 8 = 12,001, against a limit of 12,000.
    p.appendIndex = kMaxStreamLength - kSymbolRecordSize + 1; // 11,993: eight bytes do not fit
    // The end byte and streamBytes must move along with appendIndex, so that the plate is in a
    // consistent state before the call. streamBytes counts the end byte too.
    p.stream()[p.appendIndex] = kEndByte;
    p.streamBytes = static_cast<uint16_t>(p.appendIndex + 1);
    s().shared.penX = 77;
    s().shared.penY = 88;
    const Picture before = picture(t);
    s().shared.cursorX = 100;
    s().shared.cursorY = 100;
    placeSymbolAtCursor(s());
    EXPECT_TRUE(s().editor.fullShown) << "the status row says <FULL>";
    const Picture after = picture(t);
    // The top 16 pixel rows are skipped because the status row writes its message there.
    EXPECT_TRUE(std::equal(after.begin() + 16 * kScreenWidth, after.end(), before.begin() + 16 * kScreenWidth))
        << "no pixel changes below the status row";
    EXPECT_EQ(p.appendIndex, 11993);
    EXPECT_EQ(p.undoCount, 0);
    EXPECT_EQ(s().shared.penX, 77);
    EXPECT_EQ(s().shared.penY, 88);
}

TEST(SymbolPlacing, ClearBitsKeepWhatIsUnderThem) {
    TestState t;
    State& s = t.s();
    // The area reaches beyond the cell of columns 92..107 and rows 96..104 on all sides, so every
    // clear bit lies over colour 5.
    paint(s, 80, 90, 120, 110, 5); // a filled area
    s.symbols.currentSymbol = 18;  // open square
    s.shared.cursorX = 100;
    s.shared.cursorY = 100;
    s.shared.drawColour = 2;
    placeSymbol(s);
    expectCell(t, 92, 96, kEditorPictures[18], 2, 5);
    // The square's sides are columns 5 and 10 and rows 2 and 7 of the cell, that is x 97 and 102,
    // y 98 and 103. The loops cover what lies between them.
    for (int y = 99; y <= 102; ++y)
        for (int x = 98; x <= 101; ++x) EXPECT_EQ(t.pixel(x, y), 5) << "inside the square at (" << x << ", " << y << ")";
    EXPECT_EQ(t.pixel(97, 98), 2) << "the square's top-left corner";
    EXPECT_EQ(t.pixel(102, 103), 2) << "its bottom-right corner";
}

TEST(SymbolPlacing, AnIndexBeyondTheTableOrAnUnloadedUserSlotDrawsNothing) {
    // 30 and 48 are user slots that nothing has loaded, 49 is the first index past the table, and
    // 65535 would turn into -1 if read as a signed word.
    for (uint16_t index : {uint16_t{30}, uint16_t{48}, uint16_t{49}, uint16_t{1000}, uint16_t{65535}}) {
        SCOPED_TRACE("symbol index " + std::to_string(index));
        TestState t;
        State& s = t.s();
        s.symbols.currentSymbol = index;
        s.shared.cursorX = 100;
        s.shared.cursorY = 100;
        // Only the replay of a damaged or foreign plate brings such an index.
        const Picture before = picture(t);
        placeSymbol(s);
        EXPECT_TRUE(picture(t) == before);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SymbolPreview, IsOpaqueWhiteOnBlackWhateverTheDrawingColour) {
    TestState t;
    State& s = t.s();
    // The ground is neither 15 nor 0, so a preview pixel left undrawn would show as 9.
    paint(s, 120, 0, 150, 15, 9); // something under and around the preview
    s.symbols.currentSymbol = 16;
    s.shared.drawColour = 5;
    drawSymbolPreview(s);
    expectCell(t, 128, 3, kEditorPictures[16], 15, 0);
    // The preview covers columns 128..143 and rows 3..11. These four pixels touch it from outside,
    // one on each side, and must keep the ground colour.
    EXPECT_EQ(t.pixel(127, 3), 9) << "left of the preview";
    EXPECT_EQ(t.pixel(144, 3), 9) << "right of it";
    EXPECT_EQ(t.pixel(128, 2), 9) << "above it";
    EXPECT_EQ(t.pixel(143, 12), 9) << "below it";
    EXPECT_EQ(s.shared.drawColour, 5);
}

TEST(SymbolPreview, SelectingTheNextSymbolShowsIt) {
    TestState t;
    State& s = t.s();
    // Starts at the last symbol but one, so the two steps show both a plain advance and the return
    // to 0.
    s.symbols.currentSymbol = 22;
    drawSymbolPreview(s);
    selectNextSymbol(s);
    EXPECT_EQ(s.symbols.currentSymbol, 23);
    expectCell(t, 128, 3, kEditorPictures[23], 15, 0);
    selectNextSymbol(s);
    EXPECT_EQ(s.symbols.currentSymbol, 0);
    expectCell(t, 128, 3, kEditorPictures[0], 15, 0);
}

TEST(SymbolPreview, AnIndexBeyondTheTableShowsABlankPreview) {
    for (uint16_t index : {uint16_t{49}, uint16_t{300}, uint16_t{65535}}) {
        SCOPED_TRACE("symbol index " + std::to_string(index));
        TestState t;
        State& s = t.s();
        // Another symbol is shown first, so its white pixels are on the screen and the blank
        // preview has to overwrite them. On an empty screen, drawing nothing would pass as well.
        s.symbols.currentSymbol = 16;
        drawSymbolPreview(s);
        s.symbols.currentSymbol = index;
        drawSymbolPreview(s);
        expectCell(t, 128, 3, Rows{}, 15, 0);
    }
}

} // namespace
} // namespace quorvan
