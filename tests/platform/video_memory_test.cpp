// Video memory, DAC and attribute mapping, the shown window, BIOS text output in graphics mode,
// the scripted keyboard and the PNG snapshots of the scripted back end.
#include "platform/video_memory.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"
#include "platform/headless/png_snapshot.h"
#include "platform/machine.h"
#include "platform/text_font.h"
#include "support/png_read.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

using test::TemporaryDirectory;

// The default palette of mode 0x12 as 6-bit values, colour index by colour index.
constexpr std::array<Rgb6, 16> kDefaultPalette{{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

// Packs the channels as 0xRRGGBB with no alpha byte, so callers mask the pixel they compare with
// 0xFFFFFF. For example, rgb8(170, 0, 0) is 0xAA0000.
uint32_t rgb8(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint32_t>(r) << 16 | g << 8 | b; }
// Works out the expected colour by its own arithmetic, so a mistake in the scaling under test is
// not repeated here. The product is taken as int and the division rounds down: 42 * 255 / 63 = 170
// and 21 * 255 / 63 = 85.
uint32_t rgb8Of(const Rgb6& c) {
    return rgb8(static_cast<uint8_t>(c.red * 255 / 63), static_cast<uint8_t>(c.green * 255 / 63),
                static_cast<uint8_t>(c.blue * 255 / 63));
}

// ---------------------------------------------------------------------------------------------

// Video memory as a program may leave it: every pixel, the registers and the palette changed.
std::unique_ptr<VideoMemory> scribbledVideo() {
    // Kept on the heap because the pixels alone take 640 * 819 = 524160 bytes, a lot for a test's
    // stack.
    auto video = std::make_unique<VideoMemory>();
    video->pixels.fill(9);
    video->displayStart = 800;
    video->textRow = 5;
    video->textColumn = 7;
    video->dac[1] = {1, 2, 3};
    video->dac[200] = {4, 5, 6};
    return video;
}

TEST(VideoMemory, SettingAModeClearsEverything) {
    auto video = scribbledVideo();
    // The start, the cursor and the pixels all held nonzero values before this call, so the zeros
    // expected below can only come from the reset.
    resetForMode(*video, kGraphicsMode);
    EXPECT_EQ(video->mode, kGraphicsMode);
    EXPECT_EQ(video->displayStart, 0);
    EXPECT_EQ(video->textRow, 0);
    EXPECT_EQ(video->textColumn, 0);
    // Gathered into one flag so that a failure gives one message instead of up to 524160.
    bool allZero = true;
    for (uint8_t p : video->pixels) allZero = allZero && p == 0;
    EXPECT_TRUE(allZero) << "every pixel 0";
    EXPECT_EQ(video->pixels.size(), 640u * 819u);
}

TEST(VideoMemory, TheDefaultPaletteThroughTheAttributeMapping) {
    auto video = std::make_unique<VideoMemory>();
    resetForMode(*video, kGraphicsMode);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("colour " + std::to_string(i));
        // A colour index reaches the DAC through the attribute mapping, not directly: colour 6 is
        // looked up in register 0x14, which must hold {42, 21, 0}.
        const Rgb6& shown = video->dac[dacRegisterOf(static_cast<uint8_t>(i))];
        EXPECT_EQ(shown.red, kDefaultPalette[i].red);
        EXPECT_EQ(shown.green, kDefaultPalette[i].green);
        EXPECT_EQ(shown.blue, kDefaultPalette[i].blue);
        // shownArgb has to do the same lookup and the scaling in one go. Colour 6 must give
        // 0xAA5500; the mask leaves the top byte out of the comparison.
        EXPECT_EQ(shownArgb(*video, static_cast<uint8_t>(i)) & 0xFFFFFF, rgb8Of(kDefaultPalette[i]));
    }
}

TEST(VideoMemory, DacRegisterOfEachColourIndex) {
    // Colours 0 to 5 and 7 use the register of their own number, colour 6 uses 0x14, and 8 to 15
    // use 0x38 to 0x3F. Code that changes a colour must therefore write to the mapped register.
    const uint8_t expected[16] = {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("colour " + std::to_string(i));
        EXPECT_EQ(dacRegisterOf(static_cast<uint8_t>(i)), expected[i]);
    }
}

TEST(VideoMemory, SixBitValuesScaleRoundedDown) {
    struct Case {
        uint8_t six, eight;
    };
    // The value 62 tells rounding down from rounding to nearest: 62 * 255 / 63 is 250.95, which
    // must give 250. It also rules out a plain multiplication by 4, which would give 248.
    for (const Case c : {Case{0, 0}, Case{1, 4}, Case{21, 85}, Case{42, 170}, Case{62, 250}, Case{63, 255}}) {
        SCOPED_TRACE(std::to_string(c.six));
        EXPECT_EQ(scale6to8(c.six), c.eight);
    }
}

TEST(VideoMemory, PixelsOutsideThePictureAreDroppedAndReadAsZero) {
    auto video = std::make_unique<VideoMemory>();
    resetForMode(*video, kGraphicsMode);
    // Index 818 * 640 + 639 = 524159, the last element of the array, so the limits must not cut
    // off one pixel too many.
    storePixel(*video, 639, 818, 5);
    EXPECT_EQ(loadPixel(*video, 639, 818), 5) << "the last pixel of video memory";
    // Each write breaks a different limit. Without a column check (640, 0) would land on index
    // 640, which is (0, 1); (0, 819) would be index 524160, one past the end; 65535 is the largest
    // 16-bit coordinate.
    storePixel(*video, 640, 0, 7);
    storePixel(*video, 0, 819, 7);
    storePixel(*video, 65535, 65535, 7);
    EXPECT_EQ(loadPixel(*video, 0, 1), 0) << "a write past column 639 does not wrap into the next row";
    EXPECT_EQ(loadPixel(*video, 640, 0), 0);
    EXPECT_EQ(loadPixel(*video, 0, 819), 0);
    bool onlyOne = true;
    // The loop stops one short of the end because the last pixel rightly holds the 5 stored above.
    for (size_t i = 0; i + 1 < video->pixels.size(); ++i) onlyOne = onlyOne && video->pixels[i] == 0;
    EXPECT_TRUE(onlyOne) << "nothing else was written";
    storePixel(*video, 3, 3, 0x1C);
    EXPECT_EQ(loadPixel(*video, 3, 3), 12) << "a colour keeps its low four bits";
}

TEST(VideoMemory, TheShownWindowStartsAtDisplayStartOverEighty) {
    auto video = std::make_unique<VideoMemory>();
    resetForMode(*video, kGraphicsMode);
    for (int y = 0; y < kVideoRows; ++y)
        for (int x = 0; x < kScreenWidth; x += 7) storePixel(*video, x, y, static_cast<uint8_t>((x + y) % 16));
    std::vector<uint32_t> out(640 * 480);
    // Row 339 is the last start whose window still lies wholly in video memory: 339 + 480 = 819.
    for (int firstRow : {0, 10, 270, 339}) {
        SCOPED_TRACE("first shown row " + std::to_string(firstRow));
        // The display start counts 80 to a row, eight pixels to each unit, so row 10 starts at 800
        // and not at 6400.
        video->displayStart = static_cast<uint16_t>(firstRow * 80);
        convertShownWindow(*video, out.data());
        for (int row : {0, 1, 240, 479})
            for (int x : {0, 7, 630}) {
                // Shown row `row` comes from memory row firstRow + row. With first row 10, row 1
                // and x 7 the colour is 18 % 16 = 2; a window one row off would give a
                // neighbouring colour and fail.
                const uint8_t colour = static_cast<uint8_t>((x + firstRow + row) % 16);
                ASSERT_EQ(out[row * 640 + x] & 0xFFFFFF, rgb8Of(kDefaultPalette[colour])) << "row " << row << " x " << x;
            }
    }
}

TEST(VideoMemory, RowsPastTheEndOfVideoMemoryShowBlack) {
    auto video = std::make_unique<VideoMemory>();
    resetForMode(*video, kGraphicsMode);
    video->pixels.fill(4);
    video->dac[0] = {63, 63, 63}; // colour 0 white: the rows past the end are black all the same
    // Starting at row 400 leaves 819 - 400 = 419 rows to show, so shown rows 0 to 418 come from
    // memory and 419 to 479 lie past its end.
    video->displayStart = 400 * 80;
    std::vector<uint32_t> out(640 * 480);
    convertShownWindow(*video, out.data());
    EXPECT_EQ(out[418 * 640 + 5] & 0xFFFFFF, rgb8(170, 0, 0)) << "row 818 is the last row of video memory";
    for (int row = 419; row < 480; ++row)
        for (int x = 0; x < 640; x += 80) ASSERT_EQ(out[row * 640 + x] & 0xFFFFFF, 0u) << "shown row " << row;
}

// ---------------------------------------------------------------------------------------------
// BIOS text output in graphics mode

struct TextFixture {
    // Must be declared before the machine: members are built in order and the machine's
    // initialiser takes this directory's path. On destruction the machine goes first, while the
    // directory still exists.
    TemporaryDirectory dir;
    HeadlessMachine machine{dir.path().string()};
    TextFixture() {
        machine.setVideoMode(kGraphicsMode);
        // Filled after the mode is set, so that the tests start from a picture of 9s. The value
        // marks pixels nobody wrote: it is neither the background 0 nor a colour these tests write
        // with, and a new test should not write in colour 9 either.
        machine.video.pixels.fill(9);
    }
    uint8_t pixel(int x, int y) const { return loadPixel(machine.video, x, y); }
    // Whether the 8 x 16 cell at (row, column) shows `code` in `colour` on colour 0.
    ::testing::AssertionResult cellShows(int row, int column, uint8_t code, uint8_t colour) const {
        const uint8_t* glyph = textFontGlyph(code);
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 8; ++k) {
                // A glyph is 16 bytes, one a row from the top, with the leftmost pixel in the
                // highest bit. A row byte of 0x18 lights k = 3 and k = 4.
                const uint8_t want = (glyph[r] & (0x80 >> k)) ? colour : 0;
                const uint8_t got = pixel(column * 8 + k, row * 16 + r);
                // Stops at the first wrong pixel and reports it. The values are cast to int for
                // the message because a uint8_t would be streamed as a character.
                if (got != want)
                    return ::testing::AssertionFailure() << "cell (" << row << "," << column << ") pixel (" << k << ","
                                                         << r << ") is " << int(got) << ", not " << int(want);
            }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult cellUntouched(int row, int column) const {
        // Relies on the fixture's fill: a single pixel other than 9 counts as a write, even one
        // that only cleared the pixel to 0.
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 8; ++k)
                if (pixel(column * 8 + k, row * 16 + r) != 9)
                    return ::testing::AssertionFailure() << "cell (" << row << "," << column << ") was written";
        return ::testing::AssertionSuccess();
    }
};

TEST(BiosText, AWrittenCharacterReplacesItsWholeCell) {
    struct Case {
        const char* rule;
        uint8_t code, colour;
        // -1 stands for a count that is not fixed, in which case the test asks only for more than
        // none.
        int lit; // pixels of the cell in the colour
    };
    const Case cases[] = {
        {"full block: all 128 pixels in the colour", 0xDB, 5, 128},
        {"space: all 128 pixels colour 0", ' ', 5, 0},
        {"a letter: glyph in the colour, the rest 0", 'A', 12, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TextFixture f;
        f.machine.setTextCursor(2, 3);
        f.machine.writeCharacter(c.code, c.colour, 1);
        EXPECT_TRUE(f.cellShows(2, 3, c.code, c.colour));
        // Counted apart from cellShows, which compares the cell with the font itself and would
        // also accept a font whose glyphs were blank. Cell (2, 3) covers y 32 to 47 and x 24 to
        // 31.
        int lit = 0;
        for (int y = 32; y < 48; ++y)
            for (int x = 24; x < 32; ++x) lit += f.pixel(x, y) == c.colour;
        if (c.lit >= 0) EXPECT_EQ(lit, c.lit);
        else EXPECT_GT(lit, 0);
        // The four neighbours catch a glyph drawn too wide or too tall, or one placed a pixel off.
        EXPECT_TRUE(f.cellUntouched(2, 2));
        EXPECT_TRUE(f.cellUntouched(2, 4));
        EXPECT_TRUE(f.cellUntouched(1, 3));
        EXPECT_TRUE(f.cellUntouched(3, 3));
        EXPECT_EQ(f.machine.video.textRow, 2);
        EXPECT_EQ(f.machine.video.textColumn, 3) << "writing a character leaves the cursor";
    }
}

TEST(BiosText, EveryCodeInEveryColourAtTheEdgesOfVideoMemory) {
    // The last cell row that fits in video memory and the last column, beside the first cell:
    // each code's glyph exactly, in the colour's low four bits.
    struct Place {
        int row, column;
    };
    // With 819 rows, 819 / 16 = 51 whole cell rows fit, so the last is row 50, which ends at pixel
    // row 815.
    for (const Place at : {Place{0, 0}, Place{kVideoRows / 16 - 1, 79}, Place{kVideoRows / 16 - 1, 0}}) {
        // 0x1C has a bit set above the low four, so the cell must show colour 12.
        for (const uint8_t colour : {uint8_t{1}, uint8_t{15}, uint8_t{0x1C}}) {
            // One fixture serves all 256 codes, which are written over one another in the same
            // cell. A code that failed to clear the pixels of the one before would be noticed.
            TextFixture f;
            for (int code = 0; code < 256; ++code) {
                SCOPED_TRACE("code " + std::to_string(code) + " colour " + std::to_string(colour));
                f.machine.setTextCursor(static_cast<uint8_t>(at.row), static_cast<uint8_t>(at.column));
                f.machine.writeCharacter(static_cast<uint8_t>(code), colour, 1);
                ASSERT_TRUE(f.cellShows(at.row, at.column, static_cast<uint8_t>(code), colour & 0x0F));
            }
            // Cell row 0 has no cell above it to look at.
            if (at.row > 0) {
                EXPECT_TRUE(f.cellUntouched(at.row - 1, at.column));
            }
            EXPECT_TRUE(f.cellUntouched(at.row, at.column == 0 ? 1 : at.column - 1));
            // Pixel rows 816 to 818 are too few for another cell and must keep the fill.
            for (int y = (kVideoRows / 16) * 16; y < kVideoRows; ++y)
                for (int x = 0; x < 640; ++x) ASSERT_EQ(f.pixel(x, y), 9) << "rows below the last cell row";
        }
    }
}

TEST(BiosText, ACharacterWrittenSeveralTimes) {
    TextFixture f;
    f.machine.setTextCursor(0, 10);
    // The last argument is the repeat count: 4 from column 10 fills columns 10 to 13, and the
    // cursor still stays at 10.
    f.machine.writeCharacter(0xDB, 3, 4);
    for (int column = 10; column < 14; ++column) EXPECT_TRUE(f.cellShows(0, column, 0xDB, 3));
    EXPECT_TRUE(f.cellUntouched(0, 9));
    EXPECT_TRUE(f.cellUntouched(0, 14));
    EXPECT_EQ(f.machine.video.textColumn, 10);
}

TEST(BiosText, AStringIsWrittenInColourSevenUpToTheDollar) {
    TextFixture f;
    f.machine.setTextCursor(1, 5);
    // The literal is split after the first \xDB because the A that follows is a hex digit and
    // would be taken into the escape. The '$' ends the string and is not drawn, so four cells are
    // written and the cursor goes from column 5 to 9.
    f.machine.writeString("\xDB" "A \xDB$\xDB\xDB");
    EXPECT_TRUE(f.cellShows(1, 5, 0xDB, 7));
    EXPECT_TRUE(f.cellShows(1, 6, 'A', 7));
    EXPECT_TRUE(f.cellShows(1, 7, ' ', 7));
    EXPECT_TRUE(f.cellShows(1, 8, 0xDB, 7));
    EXPECT_TRUE(f.cellUntouched(1, 9)) << "nothing after the '$'";
    EXPECT_TRUE(f.cellUntouched(1, 4));
    EXPECT_EQ(f.machine.video.textRow, 1);
    EXPECT_EQ(f.machine.video.textColumn, 9) << "the cursor moves on past the string";
    f.machine.writeString("A$");
    EXPECT_TRUE(f.cellShows(1, 9, 'A', 7)) << "the next string goes on where the last ended";
}

TEST(BiosText, AnEmptyStringWritesNothing) {
    TextFixture f;
    f.machine.setTextCursor(4, 4);
    f.machine.writeString("$");
    EXPECT_TRUE(f.cellUntouched(4, 4));
    // The terminator alone must not move the cursor either, or the next string would start one
    // column late.
    EXPECT_EQ(f.machine.video.textColumn, 4);
}

// ---------------------------------------------------------------------------------------------
// The scripted keyboard

TEST(HeadlessKeyboard, KeysComeInScriptOrderThenTheScriptEnds) {
    TemporaryDirectory dir;
    HeadlessMachine machine(dir.path().string());
    // The first value is the character and the second the scan code. F1 has no character, so it is
    // told apart by its scan code with 0 in front.
    const KeyPress a{'a', 0x1E}, f1{0, 0x3B}, esc{0x1B, 0x01};
    machine.pushKey(a);
    machine.pushKey(f1);
    machine.pushKey(esc);
    EXPECT_TRUE(machine.keyWaiting());
    EXPECT_TRUE(machine.keyWaiting()) << "testing does not take the key";
    EXPECT_EQ(machine.readKey(), a);
    EXPECT_EQ(machine.readKey(), f1);
    EXPECT_TRUE(machine.keyWaiting());
    EXPECT_EQ(machine.readKey(), esc);
    EXPECT_FALSE(machine.keyWaiting());
    // Reading from an empty script throws instead of waiting, which is how a test gets out of a
    // loop that keeps asking for keys.
    EXPECT_THROW(machine.readKey(), ScriptEnded);
}

TEST(HeadlessKeyboard, TheClockMovesOnAtEveryPoll) {
    TemporaryDirectory dir;
    HeadlessMachine machine(dir.path().string());
    // Two calls in a row must already differ, without real time having to pass, so a loop that
    // waits on the clock comes to an end under the scripted machine.
    const uint32_t first = machine.ticks();
    const uint32_t second = machine.ticks();
    EXPECT_GT(second, first);
}

// ---------------------------------------------------------------------------------------------
// PNG snapshots

struct SnapshotFixture {
    TemporaryDirectory dir;
    HeadlessMachine machine{dir.path().string()};
    SnapshotFixture() {
        machine.setVideoMode(kGraphicsMode);
        // Each row is shifted by 5 colours from the one above, so a picture taken from the wrong
        // row shows up. The pattern repeats every 16 rows; an offset used to test the start must
        // not be a multiple of 16, and 100 and 270 are not.
        for (int y = 0; y < kVideoRows; ++y)
            for (int x = 0; x < kScreenWidth; ++x) storePixel(machine.video, x, y, static_cast<uint8_t>((x / 3 + y * 5) % 16));
        machine.setDacRegister(0x14, 1, 2, 3);  // colour 6
        // A decoy: a writer that took the colour index for the register number would give colour 6
        // as 242, 242, 242 instead of 4, 8, 12.
        machine.setDacRegister(6, 60, 60, 60);  // not shown by any colour
        machine.setDacRegister(0x3F, 10, 20, 30); // colour 15
    }
    uint8_t pixel(int x, int y) const { return loadPixel(machine.video, x, y); }
    void expectPalette(const test::PalettePicture& p) const {
        // Checked first because the loop indexes 16 entries. A failed ASSERT leaves just this
        // function, and the calling test goes on.
        ASSERT_EQ(p.palette.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE("palette entry " + std::to_string(i));
            const Rgb6& c = machine.video.dac[dacRegisterOf(static_cast<uint8_t>(i))];
            EXPECT_EQ(p.palette[i][0], scale6to8(c.red));
            EXPECT_EQ(p.palette[i][1], scale6to8(c.green));
            EXPECT_EQ(p.palette[i][2], scale6to8(c.blue));
        }
        // The loop derives its values with the program's own mapping and scaling, so these
        // literals check the result independently. Blue 30 gives 30 * 255 / 63 = 121.4, rounded
        // down to 121.
        EXPECT_EQ(p.palette[6], (std::array<uint8_t, 3>{4, 8, 12})) << "colour 6 through register 0x14";
        EXPECT_EQ(p.palette[15], (std::array<uint8_t, 3>{40, 80, 121})) << "colour 15 through register 0x3F";
        EXPECT_EQ(p.palette[1], (std::array<uint8_t, 3>{0, 0, 170}));
    }
};

TEST(Snapshot, TheShownWindowIs640By480FromTheDisplayStart) {
    SnapshotFixture f;
    f.machine.setDisplayStart(100 * 80);
    const std::string path = f.dir.file("window.png");
    ASSERT_TRUE(writeShownWindowPng(f.machine.video, path));
    test::PalettePicture p;
    ASSERT_TRUE(test::readPalettePng(path, p));
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(p.at(x, y), f.pixel(x, y + 100)) << "x " << x << " y " << y;
    f.expectPalette(p);
}

TEST(Snapshot, ThePlateIs640By751FromRowZero) {
    SnapshotFixture f;
    f.machine.setDisplayStart(270 * 80); // the shown window does not matter
    const std::string path = f.dir.file("plate.png");
    ASSERT_TRUE(writePlatePng(f.machine.video, path));
    test::PalettePicture p;
    ASSERT_TRUE(test::readPalettePng(path, p));
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 751);
    // Row 0 of the picture is row 0 of memory although the display starts at row 270; the last row
    // compared is 750.
    for (int y = 0; y < 751; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(p.at(x, y), f.pixel(x, y)) << "x " << x << " y " << y;
    f.expectPalette(p);
}

TEST(Snapshot, ScriptCommandsAreTakenWhenTheProgramNextAsksForAKey) {
    SnapshotFixture f;
    const std::string window = f.dir.file("a.png"), plate = f.dir.file("b.png");
    const KeyPress esc{0x1B, 0x01};
    // Both commands sit between two keys. The first readKey returns its key and leaves them
    // queued; the second carries them out before it returns the last key.
    f.machine.pushEvents({esc, SnapshotCommand{SnapshotCommand::Area::ShownWindow, window},
                          SnapshotCommand{SnapshotCommand::Area::Plate, plate}, esc});
    EXPECT_EQ(f.machine.readKey(), esc);
    EXPECT_FALSE(std::filesystem::exists(window)) << "not before the program asks again";
    // The fixture's pattern has colour 0 at (0, 0), so reading 13 from both files proves that they
    // were written after this store and not when the commands were queued.
    storePixel(f.machine.video, 0, 0, 13); // drawn between the two key requests
    EXPECT_EQ(f.machine.readKey(), esc);
    test::PalettePicture p;
    ASSERT_TRUE(test::readPalettePng(window, p));
    EXPECT_EQ(p.height, 480);
    EXPECT_EQ(p.at(0, 0), 13);
    ASSERT_TRUE(test::readPalettePng(plate, p));
    EXPECT_EQ(p.height, 751);
    EXPECT_EQ(p.at(0, 0), 13);
    // Failed writes are collected in a list and not only seen as missing files, so an empty list
    // means both commands succeeded.
    EXPECT_TRUE(f.machine.failedSnapshots().empty());
}

} // namespace
} // namespace quorvan
