// plate-tool render: pictures of plate files as the viewer and the editor's DISPLAY show them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/plate_bytes.h"
#include "support/png_read.h"
#include "support/plate_tool_run.h"
#include "support/terminal_run.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::PalettePicture;
using test::PixelAt;
using test::inkOf;
using test::kPageTexts;
using test::pagedPlate;
using test::PlateBytes;
using test::TemporaryDirectory;

using test::onTerminal;
using test::plateTool;
using test::screenOf;
using test::TerminalRun;
using test::quoted;
using test::ToolRun;

// The returned function keeps a reference to `p` and copies nothing, so the picture must outlive
// it. The callers here pass named local pictures for that reason; a temporary picture would leave
// the reference dangling once the statement ends.
PixelAt pixelsOf(const PalettePicture& p) {
    return [&p](int x, int y) -> uint8_t {
        // A coordinate outside the picture reads as colour 0 instead of failing. A check for a
        // blank pixel therefore also passes out there, which is why tests that depend on the size
        // compare the width and height as well.
        return x >= 0 && y >= 0 && x < p.width && y < p.height ? p.at(x, y) : 0;
    };
}

// Renders `plate` (a file in `dir`) with the options into `png` and reads the picture back.
bool render(const TemporaryDirectory& dir, const std::string& plate, const std::string& options,
            PalettePicture& picture, const std::string& png = "out.png") {
    // Without a `png` argument each call writes out.png in the same folder, so a test that needs
    // two pictures on the disk at once has to pass two names.
    const ToolRun run = plateTool(dir, "render " + plate + " -o " + png + " " + options);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function returning bool. The result goes back to the caller, which wraps the call in
    // ASSERT_TRUE to stop before it looks at an unread picture.
    EXPECT_EQ(run.status, 0) << run.errors;
    const bool read = test::readPalettePng(dir.file(png), picture);
    EXPECT_TRUE(read) << "no picture " << png;
    return run.status == 0 && read;
}

// ---------------------------------------------------------------------------------------------
// The same pixels as the programs show.

TEST(Render, APlateDrawnInTheEditorRendersAsTheEditorShowedIt) {
    TemporaryDirectory dir;
    // A new SID/STAR plate: a rectangle of four lines, a fill inside it, a circle, symbols 3, 4
    // and 5, a line of text in the route panel and one on text page 1; the picture of the
    // whole plate is taken back in graphics mode, then the plate is saved as DRAWN.KDR.
    // s before F3 keeps the symbol's pixel under the crosshair when the crosshair moves on,
    // and the crosshair moves on before F2, which would give that pixel back its old colour.
    const std::string script =
        "Space F1 "
        "s Right*50 e Down*40 e Left*50 e Up*40 e "
        "F1 Right*20 Down*20 f "
        "Right*180 Down*80 c Right*30 r "
        "F1 Right*70 Down*100 F4*3 s F3 Right*50 F4 s F3 Right*50 F4 s F3 Right "
        "F2 \"HELLO 123\" F5 \"PAGE1 TEXT\" F2 "
        "shot drawing.png "
        "Esc F6 \"DRAWN\" Enter F10";
    // The script holds spaces and double quotes, so it is quoted to reach the tool as one
    // argument.
    const ToolRun play = plateTool(dir, "play editor --keys-text " + quoted(script));
    ASSERT_EQ(play.status, 0) << play.errors;
    // The script types only DRAWN as the name; the editor adds the ending .KDR.
    ASSERT_TRUE(fs::exists(dir.path() / "DRAWN.KDR"));
    PalettePicture drawing, rendered;
    ASSERT_TRUE(test::readPalettePng(dir.file("drawing.png"), drawing));
    ASSERT_TRUE(render(dir, "DRAWN.KDR", "--as editor", rendered));
    ASSERT_EQ(rendered.width, 640);
    ASSERT_EQ(rendered.height, 751);
    // Both functions refer to the two pictures above, which stay in scope to the end of the test.
    const PixelAt shown = pixelsOf(drawing), picture = pixelsOf(rendered);

    // Below the status row (text row 0, rows 0 to 15) only the crosshair, at the start of
    // graphics region 1 (100, 560), and the mark of the circle centre (300, 200) differ.
    std::set<std::pair<int, int>> differing;
    // Row 750 is the last row of a picture 751 rows high. Differing positions are collected in a
    // set rather than checked one by one, so a failure gives a single message about the whole set
    // instead of one for each pixel.
    for (int y = 16; y <= 750; ++y)
        for (int x = 0; x < 640; ++x)
            if (shown(x, y) != picture(x, y)) differing.insert({x, y});
    // The comparison is for exactly these two positions. It fails when a further pixel differs,
    // and also when the crosshair or the centre mark is no longer in the shot, since the script's
    // final state decides where they stand.
    const std::set<std::pair<int, int>> expected = {{100, 560}, {300, 200}};
    EXPECT_EQ(differing, expected);
    // The set only says that the pictures differ there. These checks settle which side has the
    // mark: white, colour 15, in the editor's shot and background in the rendered picture.
    for (const auto& [x, y] : expected) {
        EXPECT_EQ(shown(x, y), 15) << "crosshair or mark at (" << x << ", " << y << ")";
        EXPECT_EQ(picture(x, y), 0);
    }
    // The editor showed its status items there; the display shows none.
    EXPECT_GT(test::inkedPixels(shown, 0, 0, 639, 15), 0);
    // The checked band ends at row 18, a little below the status row, and still above the route
    // text expected from row 21.
    EXPECT_EQ(test::inkedPixels(picture, 0, 0, 639, 18), 0);
    // What was drawn is there.
    EXPECT_EQ(picture(125, 100), 1) << "the rectangle";
    EXPECT_EQ(picture(125, 120), 2) << "the fill";
    test::expectTextCells(picture, 4, 21, "HELLO 123", 3);
    test::expectTextCells(picture, 4, 547, "PAGE1 TEXT", 3);
    // From the circle centre (300, 200) the script goes 30 right for the radius, then 70 right and
    // 100 down, which gives (400, 300) for symbol 3. Another 50 right gives (450, 300) for symbol
    // 4. Symbol 5 has no cell check of its own; the pixel comparison above covers it.
    test::expectSymbolCell(picture, 400, 300, test::kEditorSymbol3, 3);
    test::expectSymbolCell(picture, 450, 300, test::kEditorSymbol4, 3);
    // The pixels compared so far are palette indices. Equal indices show the same colours only if
    // the palettes agree too.
    EXPECT_EQ(rendered.palette, drawing.palette);
}

// The same plate is rendered both ways, and the set of differing pixels must equal the set worked
// out from the two symbol tables. This catches a symbol that wrongly stays the same as well as a
// difference anywhere else, such as in the text, the fill or the other symbols.
TEST(Render, EditorAndViewerPicturesDifferExactlyWhereSymbolsThreeAndFourStand) {
    TemporaryDirectory dir;
    PlateBytes plate(1);
    // Every built-in symbol in a row, then symbols 3 and 4 again over a filled rectangle.
    for (uint16_t i = 0; i < 24; ++i) plate.symbol(static_cast<uint16_t>(20 + 25 * i), 100, i, 2);
    // The four lines meet at the corners (200, 200) and (300, 260) and so close the area for the
    // fill that starts at (250, 210). The two symbols placed inside then stand on colour 5 instead
    // of 0, which tests that only their inked pixels are drawn.
    plate.line(200, 200, 300, 200, 1).line(300, 200, 300, 260, 1).line(300, 260, 200, 260, 1).line(200, 260, 200, 200, 1);
    plate.fill(250, 210, 5).symbol(230, 230, 3, 6).symbol(270, 230, 4, 6).text(20, 300, 0, 7, "SAME TEXT");
    test::writeFile(dir.file("S.KDR"), plate.withEnd());
    PalettePicture editor, viewer;
    ASSERT_TRUE(render(dir, "S.KDR", "--as editor", editor, "editor.png"));
    ASSERT_TRUE(render(dir, "S.KDR", "--as viewer", viewer, "viewer.png"));

    // One spot where the two programs draw a different symbol. The rows are held by reference to
    // the shared tables, and `background` is the colour expected in the cell where the symbol has
    // no ink.
    struct Placed {
        int x, y;
        const test::SymbolRows& editorRows;
        const test::SymbolRows& viewerRows;
        uint8_t colour, background;
    };
    // The first two entries come from the row of built-in symbols, placed at x = 20 + 25 * i:
    // symbol 3 stands at 95 and symbol 4 at 120. Moving that row or the rectangle means changing
    // these positions too.
    const Placed placed[] = {
        {95, 100, test::kEditorSymbol3, test::kViewerSymbol3, 2, 0},
        {120, 100, test::kEditorSymbol4, test::kViewerSymbol4, 2, 0},
        {230, 230, test::kEditorSymbol3, test::kViewerSymbol3, 6, 5},
        {270, 230, test::kEditorSymbol4, test::kViewerSymbol4, 6, 5},
    };
    // Filled from the tables alone, without looking at either picture, so that it is an
    // independent expectation for the comparison below.
    std::set<std::pair<int, int>> expected;
    for (const auto& p : placed) {
        SCOPED_TRACE("symbol at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        // Each picture is first checked against its own table. Without this, two pictures with the
        // symbols swapped between editor and viewer would still differ in exactly the expected
        // pixels.
        test::expectSymbolCell(pixelsOf(editor), p.x, p.y, p.editorRows, p.colour, p.background);
        test::expectSymbolCell(pixelsOf(viewer), p.x, p.y, p.viewerRows, p.colour, p.background);
        // A symbol cell is 16 pixels wide and 9 high, with its top left corner 8 left of and 4
        // above the symbol's position. For the symbol at (95, 100), row 7 and column 0 is the
        // pixel (87, 103). Pixels inked in both tables, or in neither, look the same and are left
        // out.
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 16; ++c)
                if (test::symbolInk(p.editorRows, r, c) != test::symbolInk(p.viewerRows, r, c))
                    expected.insert({p.x - 8 + c, p.y - 4 + r});
    }
    std::set<std::pair<int, int>> differing;
    for (int y = 0; y < 751; ++y)
        for (int x = 0; x < 640; ++x)
            if (editor.at(x, y) != viewer.at(x, y)) differing.insert({x, y});
    // The expected set comes from the tables, so on its own it would also match if both tables
    // were alike and the set empty. The fixed count of 24 pixels rules that out.
    EXPECT_EQ(differing.size(), 2u * (4 + 8)) << "row 7 of symbol 3 (4 pixels), rows 0, 4 and 8 of symbol 4 (8), twice";
    EXPECT_EQ(differing, expected);
    EXPECT_EQ(editor.palette, viewer.palette);
}

// ---------------------------------------------------------------------------------------------
// Options.


// The texts a picture of text page `page` of the paged plate shows: the route text and page
// `page`'s own, nothing else in the page area.
void expectPageShown(const PalettePicture& picture, int page) {
    // Works in two steps: the expected texts are checked cell by cell, then the ink of the page
    // area is counted. The first step finds a missing text, the second finds a text of another
    // page that is there as well.
    const PixelAt at = pixelsOf(picture);
    int pageInk = 0;
    for (const auto& t : kPageTexts) {
        // Page 0 marks the route text, which is shown with each page; the texts of the other pages
        // are passed over and must leave no ink.
        if (t.page != 0 && t.page != page) continue;
        // The route text starts at x = 10 and the page texts at x = 4.
        test::expectTextCells(at, t.page == 0 ? 10 : 4, t.y, t.text, t.colour);
        // Only the page's own text is added up, because the route text lies outside the area
        // counted below.
        if (t.page != 0) pageInk += inkOf(t.text);
    }
    // The area leaves out the outermost columns and row 750, where the border is drawn; with the
    // border inside, the count would not match the ink of the text.
    EXPECT_EQ(test::inkedPixels(at, 1, 546, 638, 749), pageInk) << "page " << page << "'s text only";
}

TEST(Render, PageOptionShowsThatTextPageOfASidStarPlate) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("SID.KDR"), pagedPlate(0));
    // A plate has text pages 1 to 5, and each is asked for, so that the last page is covered as
    // well as the first.
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE("--page " + std::to_string(page));
        PalettePicture picture;
        ASSERT_TRUE(render(dir, "SID.KDR", "--page " + std::to_string(page), picture));
        expectPageShown(picture, page);
    }
}

TEST(Render, PageOptionChangesNothingOnAirportAndApproachPlates) {
    // Kinds 1 and 2 are the airport and approach plates; kind 0, the SID/STAR plate, is the one
    // that has pages to choose from.
    for (uint16_t kind : {1, 2}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        TemporaryDirectory dir;
        test::writeFile(dir.file("P.KDR"), pagedPlate(kind));
        PalettePicture first, third;
        ASSERT_TRUE(render(dir, "P.KDR", "", first, "first.png"));
        // `render` expects status 0, so the option is accepted on these plates and simply has no
        // effect. It is not an error as a page number out of range is.
        ASSERT_TRUE(render(dir, "P.KDR", "--page 3", third, "third.png"));
        EXPECT_TRUE(first.indices == third.indices);
        test::expectTextCells(pixelsOf(third), 4, 547, "PAGE ONE", 3);
        // These are the rows where the text of page 3 would appear. The area stops at column 429
        // because an approach plate has a frame line at column 430, which would be counted as ink.
        EXPECT_EQ(test::inkedPixels(pixelsOf(third), 1, 556, 429, 562), 0) << "page 3's text is not shown";
    }
}

TEST(Render, PageAllWritesAPictureOfEachTextPageNamedByItsNumber) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("SID.KDR"), pagedPlate(0));
    test::writeFile(dir.file("APT.KDR"), pagedPlate(1));
    // The page number goes between the name and the ending, so out.png becomes out-p1.png to
    // out-p5.png.
    const ToolRun one = plateTool(dir, "render SID.KDR -o out.png --page all");
    ASSERT_EQ(one.status, 0) << one.errors;
    EXPECT_EQ(one.errors, "");
    EXPECT_FALSE(fs::exists(dir.path() / "out.png")) << "only the pages' pictures";
    // Indexed by page number, so element 0 stays unused. The pictures are kept to compare them
    // with the ones written into a folder further down.
    PalettePicture pages[6];
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_TRUE(test::readPalettePng(dir.file("out-p" + std::to_string(page) + ".png"), pages[page]));
        EXPECT_EQ(pages[page].height, 751);
        expectPageShown(pages[page], page);
    }

    // Into a folder, each plate's pages after its name; an airport plate has no text pages and
    // gets page 1's picture alone, the one the viewer shows.
    fs::create_directory(dir.path() / "pictures");
    const ToolRun folder = plateTool(dir, "render SID.KDR APT.KDR -o pictures --page all");
    ASSERT_EQ(folder.status, 0) << folder.errors;
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        PalettePicture picture;
        ASSERT_TRUE(test::readPalettePng(dir.file("pictures/SID-p" + std::to_string(page) + ".png"), picture));
        // The way the output is named must not change the picture, so each page has to match the
        // one written through out.png above.
        EXPECT_TRUE(picture.indices == pages[page].indices);
        // True for page 1 and false for 2 to 5, so this checks in one line that the airport plate
        // has its first page and no further one.
        EXPECT_EQ(fs::exists(dir.path() / ("pictures/APT-p" + std::to_string(page) + ".png")), page == 1);
    }
    PalettePicture airport;
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/APT-p1.png"), airport));
    test::expectTextCells(pixelsOf(airport), 4, 547, "PAGE ONE", 3);
    // With `--page all` a plate's pictures carry the page number even when there is just one of
    // them, so the plain names must not appear.
    EXPECT_FALSE(fs::exists(dir.path() / "pictures/SID.png"));
    EXPECT_FALSE(fs::exists(dir.path() / "pictures/APT.png"));
}

TEST(Render, PageAllOfADamagedPlateSaysSoOnce) {
    TemporaryDirectory dir;
    std::string cut = pagedPlate(0);
    cut.pop_back(); // no end byte
    test::writeFile(dir.file("CUT.KDR"), cut);
    const ToolRun run = plateTool(dir, "render CUT.KDR -o out.png --page all");
    // A damaged plate is still drawn, which gives status 1. Status 2 is for input that gives no
    // picture.
    EXPECT_EQ(run.status, 1) << run.errors;
    // Five pictures are made from the one plate, so a message said per picture instead of per
    // plate would show up here as five lines.
    EXPECT_EQ(test::linesOf(run.errors).size(), 1u) << run.errors;
    EXPECT_NE(run.errors.find("drawn as far as it goes"), std::string::npos) << run.errors;
    for (int page = 1; page <= 5; ++page) EXPECT_TRUE(fs::exists(dir.path() / ("out-p" + std::to_string(page) + ".png")));
}

TEST(Render, PictureIsRows0To750OrWithWindowTheShownWindowInThePlatePalette) {
    TemporaryDirectory dir;
    // The first line lies inside the window of 480 rows and the second, at row 600, below it. The
    // whole picture must show a row that the window cannot.
    test::writeFile(dir.file("A.KDR"), PlateBytes(1).line(10, 300, 600, 300, 2).line(10, 600, 600, 600, 3).withEnd());
    PalettePicture whole, window;
    ASSERT_TRUE(render(dir, "A.KDR", "", whole, "whole.png"));
    ASSERT_TRUE(render(dir, "A.KDR", "--window", window, "window.png"));
    EXPECT_EQ(whole.width, 640);
    EXPECT_EQ(whole.height, 751);
    EXPECT_EQ(whole.at(300, 750), 1) << "the bottom border at row 750";
    EXPECT_EQ(whole.at(300, 600), 3);
    ASSERT_EQ(window.width, 640);
    ASSERT_EQ(window.height, 480);
    // Pixels are stored row by row and both pictures are 640 wide, so the window's 640 * 480 =
    // 307,200 indices must equal the first 307,200 of the whole picture. The longer picture has to
    // be the one given by its start only.
    EXPECT_TRUE(std::equal(window.indices.begin(), window.indices.end(), whole.indices.begin()))
        << "the window shows rows 0 to 479";
    // The plate palette: colours 5, 1, 13, 14, 11 changed, 6-bit values scaled by 255 / 63.
    const struct {
        int index;
        // The scaled value loses its fraction: 38 * 255 / 63 is 153.8 and stands as 153, while 42
        // gives exactly 170 and 63 gives 255. Rounding to the nearest value would change several
        // of these entries.
        std::array<uint8_t, 3> rgb;
    } colours[] = {
        {0, {0, 0, 0}},        {1, {0, 0, 153}},    {5, {40, 52, 0}},     {13, {48, 36, 36}},
        {14, {194, 194, 32}}, {11, {32, 97, 170}}, {2, {0, 170, 0}},     {7, {170, 170, 170}},
        {6, {170, 85, 0}},     {15, {255, 255, 255}},
    };
    for (const PalettePicture* p : {&whole, &window}) {
        // The table looks up colours as high as 15, so a shorter palette must stop the test before
        // it is indexed.
        ASSERT_GE(p->palette.size(), 16u);
        for (const auto& c : colours) EXPECT_EQ(p->palette[c.index], c.rgb) << "colour " << c.index;
    }
}

TEST(Render, UserSymbolsOnlyFromTheSymbolsOption) {
    TemporaryDirectory dir;
    // A hollow box: the first and last of the 9 rows have all 16 pixels set, and 0x8001 sets just
    // the leftmost and rightmost pixel of the rows between.
    const test::SymbolRows picture = {0xFFFF, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0xFFFF};
    std::string userShp = "KDR\x01";
    // Each row is written with its high byte first, so 0x8001 becomes the bytes 0x80 and 0x01.
    // After the 4 leading bytes the 9 rows take 18 bytes, which makes a file of 22.
    for (uint16_t row : picture) userShp += std::string{static_cast<char>(row >> 8), static_cast<char>(row & 0xFF)};
    test::writeFile(dir.file("user.shp"), userShp);
    // The same symbol under a second name shows that the option decides which file is read, and
    // not the name user.shp.
    test::writeFile(dir.file("mine.shp"), userShp);
    // The built-in symbols are numbered 0 to 23, so 24 is the first number that needs a symbol
    // file.
    test::writeFile(dir.file("U.KDR"), PlateBytes(1).symbol(100, 100, 24, 2).withEnd());
    // No ink in any row. Without a symbol file the plate still renders with status 0, and the cell
    // of symbol 24 is expected to stay empty.
    const test::SymbolRows blank{};
    const struct {
        const char* rule;
        const char* options;
        bool shown;
    } cases[] = {
        {"a user.shp beside the plate is not used", "", false},
        {"--symbols names the file", "--symbols mine.shp", true},
        {"--symbols, as the editor", "--as editor --symbols user.shp", true},
        {"no --symbols, as the editor", "--as editor", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        PalettePicture p;
        ASSERT_TRUE(render(dir, "U.KDR", c.options, p));
        test::expectSymbolCell(pixelsOf(p), 100, 100, c.shown ? picture : blank, 2);
    }
}

// ---------------------------------------------------------------------------------------------
// Files that are not plate files.

TEST(Render, AFileThatIsNotAPlateGetsStatusTwoAMessageAndNoPicture) {
    const struct {
        const char* rule;
        const char* name;
        const char* bytes; // nullptr: no such file
        // The length is given apart from the bytes because they contain zeros, where a string
        // built from the pointer alone would end: the first case would lose its fourth byte.
        size_t size;
    } cases[] = {
        {"4 bytes", "SHORT.KDR", "KDR\0", 4},
        {"an empty file", "EMPTY.KDR", "", 0},
        {"no magic", "NOMAGIC.KDR", "XYZ\0\0\xFF", 6},
        {"missing", "MISSING.KDR", nullptr, 0},
    };
    for (const char* as : {"viewer", "editor"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.rule) + ", as " + as);
            // A fresh folder for each case, so that a picture left by one case cannot be taken for
            // the output of the next.
            TemporaryDirectory dir;
            if (c.bytes != nullptr) test::writeFile(dir.file(c.name), std::string(c.bytes, c.size));
            const ToolRun run = plateTool(dir, std::string("render ") + c.name + " -o out.png --as " + as);
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.errors.find(c.name), std::string::npos) << run.errors;
            // Counting line ends makes sure that the file is reported once and that no usage text
            // follows, since the arguments themselves are fine.
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "one line: " << run.errors;
            EXPECT_FALSE(fs::exists(dir.path() / "out.png"));
        }
    }
}

// The editor refuses a 5-byte plate and one longer than 12,006 bytes with " -READ ERR- ", so it
// has no picture of them; the viewer shows what it reads of them, and the render says that
// the picture is not of a sound plate (status 1).
TEST(Render, PlatesTheEditorRefusesHaveNoEditorPicture) {
    const struct {
        const char* rule;
        // The header takes 5 bytes, so 12,002 more make 12,007, one too many for the editor, and
        // 12,001 make 12,006, the largest size it takes. The explicit length 5 keeps the two zero
        // bytes of the header.
        std::string bytes;
        int editorStatus, viewerStatus;
    } cases[] = {
        {"header only", std::string("KDR\0\0", 5), 2, 1},
        {"12,007 bytes", std::string("KDR\0\0", 5) + std::string(12002, '\xFF'), 2, 1},
        {"12,006 bytes", std::string("KDR\0\0", 5) + std::string(12001, '\xFF'), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        test::writeFile(dir.file("P.KDR"), c.bytes);
        const ToolRun editor = plateTool(dir, "render P.KDR -o editor.png --as editor");
        EXPECT_EQ(editor.status, c.editorStatus) << editor.errors;
        // The editor's picture must exist exactly when the status is 0, so a refused plate may not
        // leave a file behind.
        EXPECT_EQ(fs::exists(dir.path() / "editor.png"), c.editorStatus == 0);
        const ToolRun viewer = plateTool(dir, "render P.KDR -o viewer.png --as viewer");
        EXPECT_EQ(viewer.status, c.viewerStatus) << viewer.errors;
        // The viewer's picture is written in each of the cases, also where the status is 1.
        EXPECT_TRUE(fs::exists(dir.path() / "viewer.png"));
    }
}

TEST(Render, SeveralFilesIntoADirectoryOneBadFileDoesNotStopTheOthers) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("A.KDR"), PlateBytes(1).line(10, 300, 600, 300, 2).withEnd());
    test::writeFile(dir.file("BAD.KDR"), std::string("KDR\0", 4));
    test::writeFile(dir.file("C.KDR"), PlateBytes(2).line(10, 200, 600, 200, 4).withEnd());
    fs::create_directory(dir.path() / "pictures");
    const ToolRun run = plateTool(dir, "render A.KDR BAD.KDR C.KDR -o pictures");
    // The status is that of the worst file: the two sound plates are written, yet the unreadable
    // one named on the command line makes the whole run end with 2.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("BAD.KDR"), std::string::npos) << run.errors;
    // This search cannot hit the name BAD.KDR by accident, because a D stands between its A and
    // the dot. Keep that in mind when renaming the plates, as a name ending in A.KDR would break
    // the check.
    EXPECT_EQ(run.errors.find("A.KDR"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("C.KDR"), std::string::npos) << run.errors;
    PalettePicture a, c;
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/A.png"), a));
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/C.png"), c));
    EXPECT_EQ(a.height, 751);
    EXPECT_EQ(a.at(300, 300), 2);
    EXPECT_EQ(c.at(300, 200), 4);
    EXPECT_EQ(c.at(430, 700), 1) << "C's approach frame";
    EXPECT_FALSE(fs::exists(dir.path() / "pictures/BAD.png"));

    // Written over the pictures of the first run. The height of 480 read below shows that an
    // existing picture is replaced and that the option reaches the plates after the first.
    const ToolRun good = plateTool(dir, "render A.KDR C.KDR -o pictures --window");
    EXPECT_EQ(good.status, 0) << good.errors;
    PalettePicture window;
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/C.png"), window));
    EXPECT_EQ(window.height, 480);
}

TEST(Render, BadArgumentsGiveStatusTwo) {
    TemporaryDirectory dir;
    // The plate is sound, so the status 2 of each case can come only from the arguments.
    test::writeFile(dir.file("A.KDR"), PlateBytes(1).withEnd());
    const struct {
        const char* rule;
        const char* arguments;
    } cases[] = {
        {"no file", "render -o out.png"},
        {"no -o", "render A.KDR"},
        {"page 0", "render A.KDR -o out.png --page 0"},
        {"page 6", "render A.KDR -o out.png --page 6"},
        {"--as something else", "render A.KDR -o out.png --as painter"},
        {"unknown option", "render A.KDR -o out.png --zoom 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(plateTool(dir, c.arguments).status, 2);
        EXPECT_FALSE(fs::exists(dir.path() / "out.png"));
    }
}

// ---------------------------------------------------------------------------------------------
// A folder of plates.

// Plate files of every case of the ending, with a file that is no plate, and what is not taken
// at all: a name of another ending, a folder and a symbolic link with the plates' ending.
void folderOfPlates(const TemporaryDirectory& dir) {
    fs::create_directory(dir.path() / "plates");
    test::writeFile(dir.file("plates/b.kdr"), PlateBytes(1).line(10, 300, 600, 300, 2).withEnd());
    test::writeFile(dir.file("plates/C.Kdr"), PlateBytes(2).line(10, 200, 600, 200, 4).withEnd());
    test::writeFile(dir.file("plates/a.KDR"), pagedPlate(0));
    // Has the right ending but the wrong first bytes, so it is taken as a candidate and then
    // reported as skipped.
    test::writeFile(dir.file("plates/NOTE.KDR"), "a note, not a plate\n");
    // The bytes are those of a sound plate, so the name alone keeps this file out.
    test::writeFile(dir.file("plates/readme.txt"), PlateBytes(1).withEnd());
    fs::create_directory(dir.path() / "plates/SUB.KDR");
    // The target is relative to the link's own folder, so the link leads to a real plate. If it is
    // passed over, that is because it is a link and not because it leads nowhere.
    fs::create_symlink("b.kdr", dir.path() / "plates/LINK.KDR");
}

TEST(Render, AFolderGivesItsPlateFilesAndSkipsAFileThatIsNoPlateWithALine) {
    TemporaryDirectory dir;
    folderOfPlates(dir);
    fs::create_directory(dir.path() / "pictures");
    const ToolRun run = plateTool(dir, "render plates -o pictures");
    // A file that is no plate gives status 1 when it was found in a folder, but 2 when it was
    // named on the command line.
    EXPECT_EQ(run.status, 1) << "a file skipped";
    EXPECT_EQ(run.errors, "plate-tool: 'plates/NOTE.KDR': not a plate file: it does not begin with \"KDR\": skipped\n");
    std::set<std::string> made;
    // The order in which a folder's entries come is not specified, so the names go into a set
    // before they are compared.
    for (const auto& entry : fs::directory_iterator(dir.path() / "pictures")) made.insert(entry.path().filename().string());
    EXPECT_EQ(made, (std::set<std::string>{"C.png", "a.png", "b.png"})) << "the regular files ending in .kdr, any case";
    PalettePicture b, c;
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/b.png"), b));
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/C.png"), c));
    EXPECT_EQ(b.at(300, 300), 2);
    EXPECT_EQ(c.at(300, 200), 4);

    // Sound plates only: status 0 and not a word.
    fs::remove(dir.path() / "plates/NOTE.KDR");
    // The slash at the end also tests that a folder may be given in this form.
    const ToolRun sound = plateTool(dir, "render plates/ -o pictures --window");
    EXPECT_EQ(sound.status, 0) << sound.errors;
    EXPECT_EQ(sound.errors, "");
    PalettePicture window;
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/C.png"), window));
    EXPECT_EQ(window.height, 480) << "the options hold for a folder's plates";
}

TEST(Render, AFolderIntoAPdfIsTheListOfItsPlatesInTheByteOrderOfTheirNames) {
    TemporaryDirectory dir;
    folderOfPlates(dir);
    fs::create_directories(dir.path() / "from-folder");
    fs::create_directories(dir.path() / "from-list");
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    // Both runs inherit SOURCE_DATE_EPOCH, so a date in the PDF cannot make the files differ. The
    // names order as C (0x43), a (0x61), b (0x62); a sorting that ignores case would put C.Kdr
    // last and the two PDFs would have their pages in a different order.
    const ToolRun folder = plateTool(dir, "render plates -o from-folder/set.pdf");
    // Capitals before small letters, as the bytes of the names go.
    const ToolRun list = plateTool(dir, "render plates/C.Kdr plates/a.KDR plates/b.kdr -o from-list/set.pdf");
    ::unsetenv("SOURCE_DATE_EPOCH");
    // The variable is removed before the first check, because a failing ASSERT leaves the test at
    // once and would leave it set for the tests that follow in the same process.
    EXPECT_EQ(folder.status, 1) << folder.errors;
    EXPECT_EQ(folder.errors, "plate-tool: 'plates/NOTE.KDR': not a plate file: it does not begin with \"KDR\": skipped\n");
    ASSERT_EQ(list.status, 0) << list.errors;
    const std::string pdf = test::readFile(dir.file("from-folder/set.pdf"));
    EXPECT_FALSE(pdf.empty());
    EXPECT_TRUE(pdf == test::readFile(dir.file("from-list/set.pdf"))) << "the same PDF to the byte";
}

TEST(Render, AFolderOfOnePlateIntoOnePictureAndOfSeveralRefused) {
    TemporaryDirectory dir;
    fs::create_directory(dir.path() / "one");
    test::writeFile(dir.file("one/P.KDR"), PlateBytes(1).line(10, 300, 600, 300, 2).withEnd());
    PalettePicture fromFolder, named;
    // A folder as input may go into a single picture as long as it yields one plate. The result
    // must be the same as when that plate is named itself.
    ASSERT_TRUE(render(dir, "one", "", fromFolder, "folder.png"));
    ASSERT_TRUE(render(dir, "one/P.KDR", "", named, "named.png"));
    EXPECT_TRUE(fromFolder.indices == named.indices);
    ASSERT_TRUE(fs::exists(dir.path() / "folder.png"));
    const ToolRun svg = plateTool(dir, "render one -o one.svg");
    EXPECT_EQ(svg.status, 0) << svg.errors;
    EXPECT_TRUE(fs::exists(dir.path() / "one.svg"));

    // With a second plate in the folder the same kind of command has to be refused.
    test::writeFile(dir.file("one/Q.KDR"), PlateBytes(2).withEnd());
    const struct {
        const char* arguments;
        const char* message;
    } refused[] = {
        {"render one -o both.png", "plate-tool: render: several plate files go into a folder or a PDF, not into 'both.png'\n"},
        {"render one -o both.svg",
         "plate-tool: render: an SVG picture holds one plate\nUsage: plate-tool render PLATE.KDR...|PLATES_DIR"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = plateTool(dir, c.arguments);
        EXPECT_EQ(run.status, 2);
        // Tests that the errors begin with the message. Equality would not do, as the SVG refusal
        // goes on with more usage text than is given here.
        EXPECT_EQ(run.errors.rfind(c.message, 0), 0u) << run.errors;
        EXPECT_FALSE(fs::exists(dir.path() / "both.png"));
        EXPECT_FALSE(fs::exists(dir.path() / "both.svg"));
    }
}

TEST(Render, AFolderWithoutAPlateToRenderIsStatusTwoAndOneLineMore) {
    const struct {
        const char* rule;
        // Name and content of each file put into the folder plates before the run.
        std::vector<std::pair<std::string, std::string>> files;
        const char* out;
        // The whole of standard error: a line for each skipped file, in the order of the names,
        // then one line saying that nothing is left. "KDR" fails for its length of 3 bytes, while
        // "no plate" is long enough and fails for its first bytes.
        std::string errors;
    } cases[] = {
        {"no file ending in .kdr", {{"notes.txt", "text\n"}}, "pictures",
         "plate-tool: render: 'plates' holds no plate file (*.kdr)\n"},
        {"every file skipped, into a folder", {{"A.KDR", "KDR"}}, "pictures",
         "plate-tool: 'plates/A.KDR': not a plate file: shorter than its 5-byte header: skipped\n"
         "plate-tool: render: 'plates' holds no plate file (*.kdr)\n"},
        {"every file skipped, into an SVG picture", {{"A.KDR", "KDR"}}, "a.svg",
         "plate-tool: 'plates/A.KDR': not a plate file: shorter than its 5-byte header: skipped\n"
         "plate-tool: render: 'plates' holds no plate file (*.kdr)\n"},
        {"every file skipped, into a PDF", {{"A.KDR", "KDR"}, {"B.KDR", "no plate"}}, "a.pdf",
         "plate-tool: 'plates/A.KDR': not a plate file: shorter than its 5-byte header: skipped\n"
         "plate-tool: 'plates/B.KDR': not a plate file: it does not begin with \"KDR\": skipped\n"
         "plate-tool: cannot write 'a.pdf': no plate file to put in it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        fs::create_directory(dir.path() / "plates");
        fs::create_directory(dir.path() / "pictures");
        for (const auto& [name, bytes] : c.files) test::writeFile(dir.file("plates/" + name), bytes);
        const ToolRun run = plateTool(dir, std::string("render plates -o ") + c.out);
        // Skipped files alone give status 1; with no plate left to render it becomes 2.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_TRUE(fs::is_empty(dir.path() / "pictures"));
        EXPECT_FALSE(fs::exists(dir.path() / "a.svg"));
        EXPECT_FALSE(fs::exists(dir.path() / "a.pdf"));
    }
}

// Of pictures that would share names, the first plate whose picture takes a name taken before
// is named, with the first plate that took it, whatever the other pairs.
TEST(Render, TheFirstPictureThatRepeatsANameIsNamedWithTheOneBefore) {
    const struct {
        const char* rule;
        // In the first case X.png goes to a/X.KDR and Y.png to b/Y.KDR. The third plate then wants
        // Y.png again, before the fourth wants X.png, so the Y pair is named even though X was
        // taken first.
        const char* plates;
        const char* message;
    } cases[] = {
        {"two pairs, the second name repeated first", "a/X.KDR b/Y.KDR c/Y.KDR d/X.KDR",
         "plate-tool: render: 'b/Y.KDR' and 'c/Y.KDR' would both be written as 'out/Y.png'\n"},
        {"three of one name", "a/X.KDR b/Z.KDR c/X.KDR d/X.KDR",
         "plate-tool: render: 'a/X.KDR' and 'c/X.KDR' would both be written as 'out/X.png'\n"},
        {"names of other endings", "a/X.KDR b/X.kdr",
         "plate-tool: render: 'a/X.KDR' and 'b/X.kdr' would both be written as 'out/X.png'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        fs::create_directory(dir.path() / "out");
        // Each folder gets all four names, so the plates listed in any case exist and the refusal
        // can only be about the output names.
        for (const std::string folder : {"a", "b", "c", "d"}) {
            fs::create_directory(dir.path() / folder);
            // X.KDR and X.kdr are two files here, which needs a file system that tells capitals
            // from small letters. Both lose their ending and lead to X.png.
            for (const std::string name : {"X.KDR", "X.kdr", "Y.KDR", "Z.KDR"})
                test::writeFile(dir.file(folder + "/" + name), PlateBytes(1).withEnd());
        }
        const ToolRun run = plateTool(dir, std::string("render ") + c.plates + " -o out");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors, c.message);
        EXPECT_TRUE(fs::is_empty(dir.path() / "out")) << "refused before anything is written";
    }
}

// ---------------------------------------------------------------------------------------------
// The progress line: on a terminal only, cleared before the lines said at the end.

struct ProgressCase {
    const char* rule;
    // Kept as separate words because the terminal run takes them as a list; they are joined with
    // spaces for the run through a pipe.
    std::vector<std::string> arguments;
    int status;
    std::string messages;    // standard error through a pipe, and what the terminal shows at the end
    std::string firstLine;   // the progress line as first written; empty: no progress line at all
};

TEST(Render, AProgressLineOnATerminalOnlyClearedBeforeTheLastLines) {
    const std::string damage =
        "plate-tool: 'plates/CUT.KDR': damaged at stream position 0 (cut line record): drawn as far as it goes\n";
    // The folder plates holds one file more than sound, hence 4 instead of 3. A single plate and
    // refused arguments give no progress line, even on a terminal.
    const ProgressCase cases[] = {
        {"sound plates into a folder", {"render", "sound", "-o", "pictures"}, 0, "",
         "plate-tool: render: 0 of 3 plates drawn"},
        {"a damaged plate among them", {"render", "plates", "-o", "pictures"}, 1, damage,
         "plate-tool: render: 0 of 4 plates drawn"},
        {"into a PDF", {"render", "plates", "-o", "set.pdf"}, 1, damage, "plate-tool: render: 0 of 4 plates drawn"},
        {"one plate", {"render", "plates/CUT.KDR", "-o", "one.png"}, 1, damage, ""},
        {"refused arguments", {"render", "sound", "-o", "x.png"}, 2,
         "plate-tool: render: several plate files go into a folder or a PDF, not into 'x.png'\n", ""},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        fs::create_directories(dir.path() / "pictures");
        for (const std::string folder : {"sound", "plates"}) {
            fs::create_directory(dir.path() / folder);
            test::writeFile(dir.file(folder + "/A.KDR"), PlateBytes(1).line(10, 300, 600, 300, 2).withEnd());
            test::writeFile(dir.file(folder + "/B.KDR"), pagedPlate(0));
            test::writeFile(dir.file(folder + "/C.KDR"), PlateBytes(2).withEnd());
        }
        // The 5-byte header followed by the start of a line record that breaks off after its
        // second byte. Stream positions count from the end of the header, so the message places
        // the damage at 0.
        test::writeFile(dir.file("plates/CUT.KDR"), PlateBytes(1).withEnd().substr(0, 5) + std::string("\0\x01", 2));

        std::string command;
        // No argument contains a space, so joining them needs no quoting.
        for (const std::string& a : c.arguments) command += (command.empty() ? "" : " ") + a;
        const ToolRun piped = plateTool(dir, command);
        EXPECT_EQ(piped.status, c.status);
        EXPECT_EQ(piped.errors, c.messages) << "through a pipe, nothing but the lines said";

        // The same command in the same folder again, now with a terminal; the pictures of the
        // first run are overwritten.
        const TerminalRun shown = onTerminal(dir, c.arguments);
        ASSERT_TRUE(shown.ran);
        EXPECT_EQ(shown.status, c.status);
        EXPECT_EQ(screenOf(shown.bytes), screenOf(c.messages)) << "at the end the terminal shows the lines said";
        if (c.firstLine.empty()) {
            // Compares the bytes and not the screen, because a progress line written and then
            // cleared would leave the same screen as none at all.
            EXPECT_EQ(shown.bytes, c.messages) << "no progress line";
            continue;
        }
        EXPECT_EQ(shown.bytes.rfind("\r" + c.firstLine, 0), 0u) << "the line first, as it starts";
        // Every line written over the one before, counting up to all, then blanks over it and
        // back to its start, and only then the lines said.
        const std::string cleared = "\r" + std::string(c.firstLine.size(), ' ') + "\r";
        // The blanks are as many as the first line has characters, 39 for "0 of 3". With fewer
        // than ten plates each count is one digit and the lines keep that length; a case with more
        // plates would need a wider clearing than this one looks for.
        const size_t end = shown.bytes.find(cleared);
        ASSERT_NE(end, std::string::npos) << "the line is cleared";
        EXPECT_EQ(shown.bytes.substr(end + cleared.size()), c.messages);
        const std::string progress = shown.bytes.substr(0, end);
        std::smatch m;
        std::string rest = progress;
        size_t lastDone = 0;
        int lines = 0;
        const std::regex one("^\rplate-tool: render: ([0-9]+) of ([0-9]+) plates drawn");
        // Takes one progress line off the front of `rest` per round. The pattern is tied to the
        // start, so anything else between the lines ends the loop and stays in `rest`, where the
        // last check finds it.
        while (std::regex_search(rest, m, one)) {
            const size_t done = std::stoul(m[1]);
            // The same count twice in a row passes; only a count going backwards fails.
            EXPECT_GE(done, lastDone) << "counting up";
            EXPECT_LE(done, std::stoul(m[2]));
            lastDone = done;
            ++lines;
            // The match refers into `rest`, so its numbers have to be read before this assignment
            // replaces the text.
            rest = rest.substr(m[0].length());
        }
        EXPECT_GE(lines, 1);
        EXPECT_EQ(rest, "") << "nothing but progress lines before the clearing: " << progress;
    }
}

// ---------------------------------------------------------------------------------------------
// On the disk when render returns: each file flushed once, by the thread that wrote it, and each
// folder that took new names flushed once, after its last rename.

struct Flushes {
    std::map<std::string, int> files;   // a temporary's path: how often it was flushed
    std::map<std::string, int> folders; // a folder's path: how often it was flushed
    std::map<std::string, std::string> renamed; // a target's path: the temporary renamed to it
    // The line numbers of the trace stand for time: a folder's flush came after its last rename if
    // its number is the greater one.
    std::map<std::string, size_t> folderFlushedAt, lastRenameIn; // line numbers
    // Stays false when the traced run did not end with status 0 or left no log; the other members
    // are then empty and must not be judged.
    bool traced = false;
};

// Runs plate-tool under strace, watching the flushes and renames of its threads.
Flushes flushesOf(const TemporaryDirectory& dir, const std::string& arguments) {
    Flushes seen;
    const std::string log = dir.file("trace.txt");
    // A sanitized build's leak check stops the world by tracing it, which a traced program cannot.
    const ToolRun run = test::runPlateTool(dir,
                                           "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -qq -y -o " +
                                               quoted(log) + " -e trace=fsync,fdatasync,rename,renameat,renameat2 ",
                                           arguments);
    if (run.status != 0 || !fs::exists(log)) return seen;
    seen.traced = true;
    std::ifstream in(log);
    // The number in front comes from `-f`, which follows the threads, and `-y` adds the path in
    // angle brackets after a descriptor. The pattern ends at that bracket, so a call that strace
    // splits into an unfinished and a resumed line still counts, and counts once.
    const std::regex flush("^[0-9]+ +(fsync|fdatasync)\\([0-9]+<([^>]*)>");
    // Matches the calls that name a file relative to an open folder. The four groups are the old
    // folder, the old name, the new folder and the new name.
    const std::regex rename("^[0-9]+ +renameat2?\\([0-9]+<([^>]*)>, \"([^\"]*)\", [0-9]+<([^>]*)>, \"([^\"]*)\"");
    size_t number = 0;
    // The number goes up for lines that match nothing too, so it stays the position in the log.
    for (std::string line; std::getline(in, line); ++number) {
        std::smatch m;
        if (std::regex_search(line, m, flush)) {
            const std::string path = m[2];
            // A temporary file is known by the start of its name. Any other flushed path is taken
            // for a folder, so a finished file flushed under its final name would turn up among
            // the folders and fail the comparison there.
            if (fs::path(path).filename().string().rfind(".plate-tool-", 0) == 0) {
                ++seen.files[path];
            } else {
                ++seen.folders[path];
                seen.folderFlushedAt[path] = number;
            }
        } else if (std::regex_search(line, m, rename)) {
            seen.renamed[std::string(m[3]) + "/" + std::string(m[4])] = std::string(m[1]) + "/" + std::string(m[2]);
            // A later rename into the same folder overwrites the number, which leaves the last
            // one.
            seen.lastRenameIn[m[3]] = number;
        }
    }
    return seen;
}

TEST(Render, EachFileIsFlushedOnceAndEachFolderOnceAfterItsLastName) {
    if (!test::haveProgram("strace")) GTEST_SKIP() << "strace is missing (Debian package strace)";
    const struct {
        const char* rule;
        const char* arguments;
        // With `--page all` the plate B, of kind 0, gives five pictures and A, of kind 1, only its
        // first page.
        std::vector<std::string> written; // under the case's folder
    } cases[] = {
        {"a folder of plates into a folder", "render plates -o pictures -j 3",
         {"pictures/A.png", "pictures/B.png", "pictures/C.png", "pictures/D.png", "pictures/E.png"}},
        {"--page all into a folder", "render plates/B.KDR plates/A.KDR -o pictures --page all",
         {"pictures/A-p1.png", "pictures/B-p1.png", "pictures/B-p2.png", "pictures/B-p3.png", "pictures/B-p4.png",
          "pictures/B-p5.png"}},
        {"one picture", "render plates/A.KDR -o one.png", {"one.png"}},
        {"a PDF", "render plates -o set.pdf", {"set.pdf"}},
        {"an SVG picture", "render plates/A.KDR -o pictures/one.svg", {"pictures/one.svg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TemporaryDirectory dir;
        fs::create_directories(dir.path() / "plates");
        fs::create_directories(dir.path() / "pictures");
        for (const std::string name : {"A", "C", "D", "E"})
            test::writeFile(dir.file("plates/" + name + ".KDR"), PlateBytes(1).line(10, 300, 600, 300, 2).withEnd());
        test::writeFile(dir.file("plates/B.KDR"), pagedPlate(0));
        const Flushes seen = flushesOf(dir, c.arguments);
        if (!seen.traced) GTEST_SKIP() << "strace cannot trace here";
        // strace prints real paths, so links in the path of the temporary folder are resolved
        // before the names are compared.
        const std::string root = fs::canonical(dir.path()).string();
        std::set<std::string> targets, folders;
        for (const std::string& name : c.written) {
            targets.insert(root + "/" + name);
            // The folder to be flushed is the one that holds the target: pictures for a picture
            // written there, the root itself for one.png and set.pdf.
            folders.insert(fs::path(root + "/" + name).parent_path().string());
        }
        std::set<std::string> renamed;
        for (const auto& [target, temporary] : seen.renamed) {
            renamed.insert(target);
            // A temporary that was renamed but never flushed counts as 0 and fails the check,
            // instead of making `at` throw.
            EXPECT_EQ(seen.files.count(temporary) ? seen.files.at(temporary) : 0, 1)
                << target << ": its temporary flushed once before its rename";
        }
        EXPECT_EQ(renamed, targets);
        // Each temporary that was renamed has been found among the flushed files, so an equal
        // number means that none was flushed besides them.
        EXPECT_EQ(seen.files.size(), targets.size()) << "no other file flushed";
        std::set<std::string> flushedFolders;
        for (const auto& [folder, times] : seen.folders) {
            flushedFolders.insert(folder);
            EXPECT_EQ(times, 1) << folder << " flushed once";
            // `at` throws for a folder that was flushed without any rename into it, which fails
            // the test as well.
            EXPECT_GT(seen.folderFlushedAt.at(folder), seen.lastRenameIn.at(folder)) << folder << ": after its last rename";
        }
        // Finds a folder that took a new name but was not flushed, which the loop above cannot see
        // because it only goes through the flushed ones.
        EXPECT_EQ(flushedFolders, folders);
    }
}

} // namespace
} // namespace quorvan
