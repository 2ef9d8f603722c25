// plate-tool render: pictures of plate files as the viewer and the editor's DISPLAY show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <utility>

#include "support/plate_bytes.h"
#include "support/png_read.h"
#include "support/plate_tool_run.h"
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

using test::plateTool;
using test::quoted;
using test::ToolRun;

PixelAt pixelsOf(const PalettePicture& p) {
    return [&p](int x, int y) -> uint8_t {
        return x >= 0 && y >= 0 && x < p.width && y < p.height ? p.at(x, y) : 0;
    };
}

// Renders `plate` (a file in `dir`) with the options into `png` and reads the picture back.
bool render(const TemporaryDirectory& dir, const std::string& plate, const std::string& options,
            PalettePicture& picture, const std::string& png = "out.png") {
    const ToolRun run = plateTool(dir, "render " + plate + " -o " + png + " " + options);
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
    const ToolRun play = plateTool(dir, "play editor --keys-text " + quoted(script));
    ASSERT_EQ(play.status, 0) << play.errors;
    ASSERT_TRUE(fs::exists(dir.path() / "DRAWN.KDR"));
    PalettePicture drawing, rendered;
    ASSERT_TRUE(test::readPalettePng(dir.file("drawing.png"), drawing));
    ASSERT_TRUE(render(dir, "DRAWN.KDR", "--as editor", rendered));
    ASSERT_EQ(rendered.width, 640);
    ASSERT_EQ(rendered.height, 751);
    const PixelAt shown = pixelsOf(drawing), picture = pixelsOf(rendered);

    // Below the status row (text row 0, rows 0 to 15) only the crosshair, at the start of
    // graphics region 1 (100, 560), and the mark of the circle centre (300, 200) differ.
    std::set<std::pair<int, int>> differing;
    for (int y = 16; y <= 750; ++y)
        for (int x = 0; x < 640; ++x)
            if (shown(x, y) != picture(x, y)) differing.insert({x, y});
    const std::set<std::pair<int, int>> expected = {{100, 560}, {300, 200}};
    EXPECT_EQ(differing, expected);
    for (const auto& [x, y] : expected) {
        EXPECT_EQ(shown(x, y), 15) << "crosshair or mark at (" << x << ", " << y << ")";
        EXPECT_EQ(picture(x, y), 0);
    }
    // The editor showed its status items there; the display shows none.
    EXPECT_GT(test::inkedPixels(shown, 0, 0, 639, 15), 0);
    EXPECT_EQ(test::inkedPixels(picture, 0, 0, 639, 18), 0);
    // What was drawn is there.
    EXPECT_EQ(picture(125, 100), 1) << "the rectangle";
    EXPECT_EQ(picture(125, 120), 2) << "the fill";
    test::expectTextCells(picture, 4, 21, "HELLO 123", 3);
    test::expectTextCells(picture, 4, 547, "PAGE1 TEXT", 3);
    test::expectSymbolCell(picture, 400, 300, test::kEditorSymbol3, 3);
    test::expectSymbolCell(picture, 450, 300, test::kEditorSymbol4, 3);
    EXPECT_EQ(rendered.palette, drawing.palette);
}

TEST(Render, EditorAndViewerPicturesDifferExactlyWhereSymbolsThreeAndFourStand) {
    TemporaryDirectory dir;
    PlateBytes plate(1);
    // Every built-in symbol in a row, then symbols 3 and 4 again over a filled rectangle.
    for (uint16_t i = 0; i < 24; ++i) plate.symbol(static_cast<uint16_t>(20 + 25 * i), 100, i, 2);
    plate.line(200, 200, 300, 200, 1).line(300, 200, 300, 260, 1).line(300, 260, 200, 260, 1).line(200, 260, 200, 200, 1);
    plate.fill(250, 210, 5).symbol(230, 230, 3, 6).symbol(270, 230, 4, 6).text(20, 300, 0, 7, "SAME TEXT");
    test::writeFile(dir.file("S.KDR"), plate.withEnd());
    PalettePicture editor, viewer;
    ASSERT_TRUE(render(dir, "S.KDR", "--as editor", editor, "editor.png"));
    ASSERT_TRUE(render(dir, "S.KDR", "--as viewer", viewer, "viewer.png"));

    struct Placed {
        int x, y;
        const test::SymbolRows& editorRows;
        const test::SymbolRows& viewerRows;
        uint8_t colour, background;
    };
    const Placed placed[] = {
        {95, 100, test::kEditorSymbol3, test::kViewerSymbol3, 2, 0},
        {120, 100, test::kEditorSymbol4, test::kViewerSymbol4, 2, 0},
        {230, 230, test::kEditorSymbol3, test::kViewerSymbol3, 6, 5},
        {270, 230, test::kEditorSymbol4, test::kViewerSymbol4, 6, 5},
    };
    std::set<std::pair<int, int>> expected;
    for (const auto& p : placed) {
        SCOPED_TRACE("symbol at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
        test::expectSymbolCell(pixelsOf(editor), p.x, p.y, p.editorRows, p.colour, p.background);
        test::expectSymbolCell(pixelsOf(viewer), p.x, p.y, p.viewerRows, p.colour, p.background);
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 16; ++c)
                if (test::symbolInk(p.editorRows, r, c) != test::symbolInk(p.viewerRows, r, c))
                    expected.insert({p.x - 8 + c, p.y - 4 + r});
    }
    std::set<std::pair<int, int>> differing;
    for (int y = 0; y < 751; ++y)
        for (int x = 0; x < 640; ++x)
            if (editor.at(x, y) != viewer.at(x, y)) differing.insert({x, y});
    EXPECT_EQ(differing.size(), 2u * (4 + 8)) << "row 7 of symbol 3 (4 pixels), rows 0, 4 and 8 of symbol 4 (8), twice";
    EXPECT_EQ(differing, expected);
    EXPECT_EQ(editor.palette, viewer.palette);
}

// ---------------------------------------------------------------------------------------------
// Options.


// The texts a picture of text page `page` of the paged plate shows: the route text and page
// `page`'s own, nothing else in the page area.
void expectPageShown(const PalettePicture& picture, int page) {
    const PixelAt at = pixelsOf(picture);
    int pageInk = 0;
    for (const auto& t : kPageTexts) {
        if (t.page != 0 && t.page != page) continue;
        test::expectTextCells(at, t.page == 0 ? 10 : 4, t.y, t.text, t.colour);
        if (t.page != 0) pageInk += inkOf(t.text);
    }
    EXPECT_EQ(test::inkedPixels(at, 1, 546, 638, 749), pageInk) << "page " << page << "'s text only";
}

TEST(Render, PageOptionShowsThatTextPageOfASidStarPlate) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("SID.KDR"), pagedPlate(0));
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE("--page " + std::to_string(page));
        PalettePicture picture;
        ASSERT_TRUE(render(dir, "SID.KDR", "--page " + std::to_string(page), picture));
        expectPageShown(picture, page);
    }
}

TEST(Render, PageOptionChangesNothingOnAirportAndApproachPlates) {
    for (uint16_t kind : {1, 2}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        TemporaryDirectory dir;
        test::writeFile(dir.file("P.KDR"), pagedPlate(kind));
        PalettePicture first, third;
        ASSERT_TRUE(render(dir, "P.KDR", "", first, "first.png"));
        ASSERT_TRUE(render(dir, "P.KDR", "--page 3", third, "third.png"));
        EXPECT_TRUE(first.indices == third.indices);
        test::expectTextCells(pixelsOf(third), 4, 547, "PAGE ONE", 3);
        EXPECT_EQ(test::inkedPixels(pixelsOf(third), 1, 556, 429, 562), 0) << "page 3's text is not shown";
    }
}

TEST(Render, PageAllWritesAPictureOfEachTextPageNamedByItsNumber) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("SID.KDR"), pagedPlate(0));
    test::writeFile(dir.file("APT.KDR"), pagedPlate(1));
    const ToolRun one = plateTool(dir, "render SID.KDR -o out.png --page all");
    ASSERT_EQ(one.status, 0) << one.errors;
    EXPECT_EQ(one.errors, "");
    EXPECT_FALSE(fs::exists(dir.path() / "out.png")) << "only the pages' pictures";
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
        EXPECT_TRUE(picture.indices == pages[page].indices);
        EXPECT_EQ(fs::exists(dir.path() / ("pictures/APT-p" + std::to_string(page) + ".png")), page == 1);
    }
    PalettePicture airport;
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/APT-p1.png"), airport));
    test::expectTextCells(pixelsOf(airport), 4, 547, "PAGE ONE", 3);
    EXPECT_FALSE(fs::exists(dir.path() / "pictures/SID.png"));
    EXPECT_FALSE(fs::exists(dir.path() / "pictures/APT.png"));
}

TEST(Render, PageAllOfADamagedPlateSaysSoOnce) {
    TemporaryDirectory dir;
    std::string cut = pagedPlate(0);
    cut.pop_back(); // no end byte
    test::writeFile(dir.file("CUT.KDR"), cut);
    const ToolRun run = plateTool(dir, "render CUT.KDR -o out.png --page all");
    EXPECT_EQ(run.status, 1) << run.errors;
    EXPECT_EQ(test::linesOf(run.errors).size(), 1u) << run.errors;
    EXPECT_NE(run.errors.find("drawn as far as it goes"), std::string::npos) << run.errors;
    for (int page = 1; page <= 5; ++page) EXPECT_TRUE(fs::exists(dir.path() / ("out-p" + std::to_string(page) + ".png")));
}

TEST(Render, PictureIsRows0To750OrWithWindowTheShownWindowInThePlatePalette) {
    TemporaryDirectory dir;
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
    EXPECT_TRUE(std::equal(window.indices.begin(), window.indices.end(), whole.indices.begin()))
        << "the window shows rows 0 to 479";
    // The plate palette: colours 5, 1, 13, 14, 11 changed, 6-bit values scaled by 255 / 63.
    const struct {
        int index;
        std::array<uint8_t, 3> rgb;
    } colours[] = {
        {0, {0, 0, 0}},        {1, {0, 0, 153}},    {5, {40, 52, 0}},     {13, {48, 36, 36}},
        {14, {194, 194, 32}}, {11, {32, 97, 170}}, {2, {0, 170, 0}},     {7, {170, 170, 170}},
        {6, {170, 85, 0}},     {15, {255, 255, 255}},
    };
    for (const PalettePicture* p : {&whole, &window}) {
        ASSERT_GE(p->palette.size(), 16u);
        for (const auto& c : colours) EXPECT_EQ(p->palette[c.index], c.rgb) << "colour " << c.index;
    }
}

TEST(Render, UserSymbolsOnlyFromTheSymbolsOption) {
    TemporaryDirectory dir;
    const test::SymbolRows picture = {0xFFFF, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0x8001, 0xFFFF};
    std::string userShp = "KDR\x01";
    for (uint16_t row : picture) userShp += std::string{static_cast<char>(row >> 8), static_cast<char>(row & 0xFF)};
    test::writeFile(dir.file("user.shp"), userShp);
    test::writeFile(dir.file("mine.shp"), userShp);
    test::writeFile(dir.file("U.KDR"), PlateBytes(1).symbol(100, 100, 24, 2).withEnd());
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
            TemporaryDirectory dir;
            if (c.bytes != nullptr) test::writeFile(dir.file(c.name), std::string(c.bytes, c.size));
            const ToolRun run = plateTool(dir, std::string("render ") + c.name + " -o out.png --as " + as);
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.errors.find(c.name), std::string::npos) << run.errors;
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
        EXPECT_EQ(fs::exists(dir.path() / "editor.png"), c.editorStatus == 0);
        const ToolRun viewer = plateTool(dir, "render P.KDR -o viewer.png --as viewer");
        EXPECT_EQ(viewer.status, c.viewerStatus) << viewer.errors;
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
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("BAD.KDR"), std::string::npos) << run.errors;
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

    const ToolRun good = plateTool(dir, "render A.KDR C.KDR -o pictures --window");
    EXPECT_EQ(good.status, 0) << good.errors;
    PalettePicture window;
    ASSERT_TRUE(test::readPalettePng(dir.file("pictures/C.png"), window));
    EXPECT_EQ(window.height, 480);
}

TEST(Render, BadArgumentsGiveStatusTwo) {
    TemporaryDirectory dir;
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

} // namespace
} // namespace quorvan
