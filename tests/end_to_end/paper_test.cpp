// plate-tool render into a PDF booklet, an SVG picture and scaled PNG pictures: the pages and
// their titles, and pixels that come back exactly as the render's when read by other programs
// (poppler's pdfinfo, pdftoppm and its C++ library; librsvg's rsvg-convert).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#ifdef QUORVAN_HAVE_POPPLER_CPP
#include <poppler-document.h>
#include <poppler-page.h>
#include <poppler-toc.h>
#endif

#include "support/plate_bytes.h"
#include "support/plate_tool_run.h"
#include "support/png_read.h"
#include "support/test_state.h"
#include "tools/paper_palette.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::PalettePicture;
using test::PlateBytes;
using test::haveProgram;
using test::plateTool;
using test::quoted;
using test::RgbaPicture;
using test::shellOutput;
using test::TemporaryDirectory;
using test::ToolRun;

// The folder comes from the build. Every path made from it goes through quoted() before it reaches
// a command line, so a folder name with spaces still works.
const std::string kSamples = QUORVAN_SAMPLES_DIR;

// Runs pdfinfo on the file and reads the count from its "Pages:" line. A failing pdfinfo is
// recorded without ending the test, and a missing line gives -1, which matches no expected count,
// so the caller's comparison fails too.
int pdfPageCount(const TemporaryDirectory& dir, const std::string& pdf) {
    int status = 0;
    const std::string info = shellOutput(dir, "pdfinfo " + quoted(pdf), status);
    EXPECT_EQ(status, 0) << info;
    // The newline in front ties the match to the start of a line, so "Pages:" inside a title or
    // another field is not taken. The 7 below is the length of "\nPages:", and atoi skips the
    // blanks that pad the number.
    const size_t at = info.find("\nPages:");
    if (at == std::string::npos) return -1;
    return std::atoi(info.c_str() + at + 7);
}

// The picture `plate-tool render` gives of the plate with the options.
PalettePicture renderedPng(const TemporaryDirectory& dir, const std::string& plate, const std::string& options) {
    // Every call writes the same reference.png and decodes it into memory, so a picture returned
    // earlier is not touched by a later call. The options go in unquoted, because one string may
    // hold several arguments, as "--page 1 --palette paper" does.
    PalettePicture picture;
    const ToolRun r = plateTool(dir, "render " + quoted(plate) + " -o reference.png " + options);
    // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
    // function that returns one. After a failure the caller may therefore get an empty picture.
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(test::readPalettePng(dir.file("reference.png"), picture));
    return picture;
}

// Pixels of `got` from (left, top) on, each picture pixel a block of `zoom` x `zoom`, that
// do not show the colour of the picture's pixel; and opaque, as paper and screens show them.
int differingBlocks(const RgbaPicture& got, int left, int top, int zoom, const PalettePicture& want,
                    std::string& first) {
    // Callers assert the size of `got` first, so that left + x and top + y stay inside it for the
    // whole of the scaled picture.
    int wrong = 0;
    // The loops run over device pixels and find the picture pixel by whole division: at zoom 4,
    // device pixels 4 to 7 all belong to picture pixel 1. Each wrong device pixel counts, so one
    // wrong picture pixel can add up to zoom x zoom.
    for (int y = 0; y < want.height * zoom; ++y)
        for (int x = 0; x < want.width * zoom; ++x) {
            const auto& rgb = want.palette[want.at(x / zoom, y / zoom)];
            const auto& pixel = got.at(left + x, top + y);
            if (pixel[0] == rgb[0] && pixel[1] == rgb[1] && pixel[2] == rgb[2] && pixel[3] == 255) continue;
            // Only the first difference is put into words, to keep a failure readable. When
            // nothing differs, `first` keeps what it held before, so it means something only
            // beside a result above 0.
            if (wrong++ == 0) {
                std::ostringstream text;
                text << "device pixel (" << left + x << ", " << top + y << ") is " << int(pixel[0]) << ","
                     << int(pixel[1]) << "," << int(pixel[2]) << "," << int(pixel[3]) << ", picture pixel ("
                     << x / zoom << ", " << y / zoom << ") is colour " << int(want.at(x / zoom, y / zoom));
                first = text.str();
            }
        }
    return wrong;
}

// Device pixels of the page outside the picture's rectangle that are not white paper.
int markedPaper(const RgbaPicture& page, int left, int top, int width, int height) {
    // Needed beside differingBlocks, which looks only inside the picture's rectangle: stray marks
    // or a shifted edge in the margin show up here alone.
    int marked = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            // The rectangle is half open: column left + width and row top + height already count
            // as paper.
            if (x >= left && x < left + width && y >= top && y < top + height) continue;
            const auto& p = page.at(x, y);
            marked += !(p[0] == 255 && p[1] == 255 && p[2] == 255);
        }
    return marked;
}

#ifdef QUORVAN_HAVE_POPPLER_CPP
// The outline's titles and the page labels of a PDF, as poppler reads them.
void titlesOf(const std::string& pdf, std::vector<std::string>& outline, std::vector<std::string>& labels) {
    // poppler hands out plain pointers that the caller owns, for the document, the outline and
    // each page; the unique_ptrs release them, also when an ASSERT below returns early.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf));
    // An ASSERT here ends only this function, not the test that called it. The caller goes on with
    // empty lists, and its comparisons with the titles then fail as well.
    ASSERT_NE(document, nullptr) << pdf;
    std::unique_ptr<poppler::toc> toc(document->create_toc());
    ASSERT_NE(toc, nullptr) << "the PDF has no outline";
    // Only the top level of the outline is read; entries nested below these would not appear in
    // the list.
    for (const poppler::toc_item* item : toc->root()->children()) {
        // to_utf8 gives bytes without a closing zero, so the string is built from the range and
        // not from a pointer.
        const poppler::byte_array title = item->title().to_utf8();
        outline.emplace_back(title.begin(), title.end());
    }
    // poppler counts pages from 0, so the labels are gathered in the order of the pages in the
    // file. Both lists are appended to, never cleared: pass empty ones.
    for (int i = 0; i < document->pages(); ++i) {
        std::unique_ptr<poppler::page> page(document->create_page(i));
        const poppler::byte_array label = page->label().to_utf8();
        labels.emplace_back(label.begin(), label.end());
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// The booklet's pages.

// SID/STAR plates with text on some pages; a text record of no characters and one cut off by
// the end of the file put no text on their pages.
std::string sidWithText(std::initializer_list<uint16_t> pages) {
    // One text for each page asked for, each at a place of its own: page 3's is at 540 + 27 = 567.
    // A page given as 0 makes no booklet page by itself, which the SIDNONE case below relies on.
    PlateBytes p(0);
    p.line(10, 100, 600, 100, 2);
    for (uint16_t page : pages) p.text(4, static_cast<uint16_t>(540 + 9 * page), page, 3, "PAGE TEXT");
    return p.withEnd();
}

// Each case renders some plates into out.pdf and holds the page count, the outline and the page
// labels to one list of titles, whose order is the order of the arguments and, within a plate, of
// its pages.
TEST(Booklet, APageForEachPictureAndEachTextPageHoldingTextInTheOrderGiven) {
    for (const char* tool : {"pdfinfo"})
        if (!haveProgram(tool)) GTEST_SKIP() << tool << " is missing (Debian package poppler-utils)";
    TemporaryDirectory dir;
    test::writeFile(dir.file("APT.KDR"), test::pagedPlate(1));
    test::writeFile(dir.file("APR.KDR"), test::pagedPlate(2));
    test::writeFile(dir.file("SID013.KDR"), test::pagedPlate(0)); // pages 0, 1, 3, 5
    test::writeFile(dir.file("SID4.KDR"), sidWithText({4}));
    test::writeFile(dir.file("SIDNONE.KDR"), sidWithText({0}));
    // Page 2's record has no characters; page 3's is cut off by the end of the file.
    std::string odd = PlateBytes(0).text(4, 547, 2, 3, "").withoutEnd();
    // The length is given because the bytes contain zeros, which would end a plain C string. The
    // literal is split before "AB" because A and B are hex digits and would otherwise be read as
    // part of the \x03 escape.
    odd += std::string("\x04\x04\x00\x23\x02\x05\x00\x03\x00\x03" "AB", 12);
    test::writeFile(dir.file("SIDODD.KDR"), odd);
    // The byte E9 followed by a space is not valid UTF-8. The file keeps its raw name on disk,
    // while the title is expected to show the replacement character U+FFFD, the bytes EF BF BD, in
    // its place.
    test::writeFile(dir.file("caf\xE9 plate.kdr"), test::pagedPlate(1));

    const struct {
        const char* rule;
        std::string arguments;
        // One title for each expected page; the length of the list is also the expected page
        // count.
        std::vector<std::string> titles;
        std::string errors = ""; // a damaged plate is drawn as far as it goes, and said so: status 1
    } cases[] = {
        {"airport, SID/STAR with pages 1, 3 and 5, approach", "APT.KDR SID013.KDR APR.KDR",
         {"APT.KDR", "SID013.KDR page 1", "SID013.KDR page 3", "SID013.KDR page 5", "APR.KDR"}},
        {"page 1 always, though it holds no text", "SID4.KDR", {"SID4.KDR page 1", "SID4.KDR page 4"}},
        {"no page text at all", "SIDNONE.KDR", {"SIDNONE.KDR page 1"}},
        {"no characters, a cut record", "SIDODD.KDR", {"SIDODD.KDR page 1"},
         "plate-tool: 'SIDODD.KDR': damaged at stream position 10 (cut text record): drawn as far as it goes\n"},
        {"--page all", "SID4.KDR APT.KDR --page all",
         {"SID4.KDR page 1", "SID4.KDR page 2", "SID4.KDR page 3", "SID4.KDR page 4", "SID4.KDR page 5",
          "APT.KDR"}},
        {"--page 3", "--page 3 SID013.KDR SID4.KDR APT.KDR", {"SID013.KDR page 3", "SID4.KDR page 3", "APT.KDR"}},
        {"the same file twice", "APR.KDR APR.KDR", {"APR.KDR", "APR.KDR"}},
        {"a name that is not UTF-8", quoted("caf\xE9 plate.kdr"), {"caf\xEF\xBF\xBD plate.kdr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // Without this, a run that wrote nothing could pass on the PDF of the case before.
        fs::remove(dir.path() / "out.pdf");
        const ToolRun r = plateTool(dir, "render " + c.arguments + " -o out.pdf");
        // A damaged plate gives status 1 and still a PDF, so the checks below apply to it too.
        ASSERT_EQ(r.status, c.errors.empty() ? 0 : 1) << r.errors;
        EXPECT_EQ(r.errors, c.errors);
        // This check needs only pdfinfo, so the number of pages is held even in a build without
        // poppler's C++ library.
        EXPECT_EQ(pdfPageCount(dir, "out.pdf"), static_cast<int>(c.titles.size()));
#ifdef QUORVAN_HAVE_POPPLER_CPP
        // Fresh lists for every case, since titlesOf appends to what it is given.
        std::vector<std::string> outline, labels;
        titlesOf(dir.file("out.pdf"), outline, labels);
        EXPECT_EQ(outline, c.titles) << "outline";
        EXPECT_EQ(labels, c.titles) << "page labels";
#endif
    }
#ifndef QUORVAN_HAVE_POPPLER_CPP
    // Reached after every case has run. The skip only reports that titles went unchecked; a
    // failure recorded above still makes the test fail.
    GTEST_SKIP() << "outline and page labels not checked: poppler's C++ library is missing (libpoppler-cpp-dev)";
#endif
}

// Each page's picture as the PDF holds it, read out by pdfimages: 640 pixels across at 144 per
// inch, not to be smoothed, and losslessly the render's pixels, in the paper palette unless
// --palette screen asks for the screen's colours. Each page drawn by pdftoppm at 576 dpi: the
// picture's pixels as whole blocks of 4 x 4 of the render's colours, centred on a white
// 5.5 x 8.5 in page. (poppler smooths any picture it draws at less than 4 times its size,
// whatever the PDF says, and -aaVector no keeps it from blurring the picture's edge.)
TEST(Booklet, EachPageHoldsThePictureLosslesslyAndDrawsItPixelForPixel) {
    // Three checks for each case: what pdfimages lists about each picture, the picture's own
    // pixels as taken out of the PDF, and the whole page as drawn. The reference each time is the
    // PNG that plate-tool render makes of the same plate and page.
    for (const char* tool : {"pdfinfo", "pdftoppm", "pdfimages"})
        if (!haveProgram(tool)) GTEST_SKIP() << tool << " is missing (Debian package poppler-utils)";
    TemporaryDirectory dir;
    const std::string sid = kSamples + "/BRWSID.KDR", apt = kSamples + "/BRWAPT.KDR", ils = kSamples + "/BRWILS27.KDR";
    const struct {
        const char* rule;
        std::string arguments;
        // One entry for each page of the PDF, in order. The options must give the same picture as
        // a PNG, so the paper palette, which a PDF has without asking, is asked for here by name.
        std::vector<std::pair<std::string, std::string>> pages; // plate and render options
    } cases[] = {
        {"the samples, on paper", quoted(sid) + " " + quoted(apt) + " " + quoted(ils),
         {{sid, "--page 1 --palette paper"}, {sid, "--page 2 --palette paper"}, {sid, "--page 3 --palette paper"},
          {sid, "--page 4 --palette paper"}, {sid, "--page 5 --palette paper"}, {apt, "--palette paper"},
          {ils, "--palette paper"}}},
        {"as the editor, the shown window, the screen's colours",
         quoted(ils) + " " + quoted(sid) + " --page 2 --as editor --window --palette screen",
         {{ils, "--as editor --window"}, {sid, "--page 2 --as editor --window"}}},
    };
    // A whole multiple of the picture's 144 pixels per inch, so that each picture pixel covers
    // whole device pixels: 144 x 4 = 576 dpi.
    constexpr int zoom = 4;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const ToolRun r = plateTool(dir, "render " + c.arguments + " -o booklet.pdf");
        ASSERT_EQ(r.status, 0) << r.errors;
        // Has to stop the test on a mismatch, because the loop below looks for one held picture
        // and one drawn page for every entry.
        ASSERT_EQ(pdfPageCount(dir, "booklet.pdf"), static_cast<int>(c.pages.size()));
        int status = 0;
        std::string output = shellOutput(dir, "pdfimages -list booklet.pdf", status);
        ASSERT_EQ(status, 0) << output;
        std::istringstream list(output);
        std::string line;
        std::getline(list, line), std::getline(list, line); // the heading and its rule
        int images = 0;
        while (std::getline(list, line)) {
            std::istringstream fields(line);
            int page = 0, num = 0, width = 0, height = 0, components = 0, bits = 0, object = 0, generation = 0;
            int xPpi = 0, yPpi = 0;
            std::string type, colour, encoding, interpolated;
            // The columns are read in the order pdfimages prints them; the object ID takes two
            // fields. The size and ratio at the end of the line are left unread.
            fields >> page >> num >> type >> width >> height >> colour >> components >> bits >> encoding >>
                interpolated >> object >> generation >> xPpi >> yPpi;
            // Comparing the page with a running count proves two things at once: the pictures come
            // in page order and no page holds a second one. The total after the loop catches pages
            // that hold none.
            EXPECT_EQ(page, ++images) << line;
            EXPECT_EQ(width, 640) << line;
            EXPECT_EQ(encoding, "image") << "no lossy encoding: " << line;
            EXPECT_EQ(interpolated, "no") << line;
            EXPECT_EQ(xPpi, 144) << line;
            EXPECT_EQ(yPpi, 144) << line;
        }
        EXPECT_EQ(images, static_cast<int>(c.pages.size()));
        // The two commands are joined by && so that the one status covers both. pdfimages writes
        // the stored pictures as held-NNN.png, and pdftoppm the drawn pages as page-N.png.
        output = shellOutput(dir, "pdfimages -png booklet.pdf held && pdftoppm -r " + std::to_string(144 * zoom) +
                              " -aaVector no -png booklet.pdf page", status);
        ASSERT_EQ(status, 0) << output;
        for (size_t k = 0; k < c.pages.size(); ++k) {
            SCOPED_TRACE("page " + std::to_string(k + 1) + ": " + c.pages[k].first + " " + c.pages[k].second);
            const PalettePicture want = renderedPng(dir, c.pages[k].first, c.pages[k].second);
            char name[32];
            // pdfimages numbers from 0 with three digits, pdftoppm from 1: the first page's files
            // are held-000.png and page-1.png.
            std::snprintf(name, sizeof name, "held-%03zu.png", k);
            RgbaPicture held;
            ASSERT_TRUE(test::readRgbaPng(dir.file(name), held)) << name;
            ASSERT_EQ(held.width, want.width);
            ASSERT_EQ(held.height, want.height);
            std::string first;
            // Zoom 1 at (0, 0): the stored picture must match pixel for pixel before the drawing
            // of the page is judged.
            EXPECT_EQ(differingBlocks(held, 0, 0, 1, want, first), 0) << "the picture in the PDF: " << first;

            RgbaPicture page;
            // pdftoppm numbers the pages with as many digits as the last page's number has.
            const std::string drawn = "page-" + std::to_string(k + 1) + ".png";
            // The plain number fits because no case here has more than nine pages; with ten,
            // pdftoppm would write page-01.png and this name would not be found.
            ASSERT_TRUE(test::readRgbaPng(dir.file(drawn), page)) << drawn;
            // 792 is 5.5 in and 1224 is 8.5 in at 144 per inch, so the page at zoom 4 is 3168 x
            // 4896 device pixels.
            ASSERT_EQ(page.width, 792 * zoom) << "5.5 in";
            ASSERT_EQ(page.height, 1224 * zoom) << "8.5 in";
            // Centred across; down to the picture pixel.
            const int left = (792 - want.width) / 2 * zoom, top = (1224 - want.height) / 2 * zoom;
            // The halving comes before the zoom, so an odd remainder is dropped in whole picture
            // pixels. A picture of 640 x 751 has left = 152 x 4 = 608 and top = 236 x 4 = 944, the
            // half of 473 being cut to 236.
            EXPECT_EQ(differingBlocks(page, left, top, zoom, want, first), 0) << "the page: " << first;
            EXPECT_EQ(markedPaper(page, left, top, zoom * want.width, zoom * want.height), 0);
            // Both files go, so that a later case cannot read a picture left by this one under the
            // same name.
            fs::remove(dir.path() / name);
            fs::remove(dir.path() / drawn);
        }
    }
}

// Good plates stand before, between and after nothing but bad ones, so the run must get past each
// bad file to name the next, and must still write no PDF although A.KDR could be drawn.
TEST(Booklet, APlateThatCannotBeRenderedMeansNoBookletAndEachBadFileNamedOnce) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("A.KDR"), test::pagedPlate(1));
    test::writeFile(dir.file("BAD.KDR"), "not a plate\n");
    // The length keeps the zero byte: four bytes that begin correctly, one fewer than the header
    // needs.
    test::writeFile(dir.file("SHORT.KDR"), std::string("KDR\0", 4));
    test::writeFile(dir.file("out.pdf"), "kept");
    const ToolRun r = plateTool(dir, "render A.KDR BAD.KDR MISSING.KDR SHORT.KDR A.KDR -o out.pdf");
    EXPECT_EQ(r.status, 2);
    // The whole error output is compared, so the order of the arguments, one line for each bad
    // file, and silence about the good plate are all held.
    EXPECT_EQ(r.errors, "plate-tool: 'BAD.KDR': not a plate file: it does not begin with \"KDR\"\n"
                        "plate-tool: cannot read the plate file 'MISSING.KDR': no such file\n"
                        "plate-tool: 'SHORT.KDR': not a plate file: shorter than its 5-byte header\n");
    EXPECT_EQ(test::readFile(dir.file("out.pdf")), "kept") << "the file named by -o is left as it was";
    // Nothing is left beside it either.
    int files = 0;
    // Counts the names that begin with a dot, the form a hidden working file beside the output
    // would have; the plates and out.pdf do not count.
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(files, 0);
}

// SOURCE_DATE_EPOCH sets the date the PDF says it was made, so that the same plates make the
// same file to the byte; without it, the date is now.
TEST(Booklet, SourceDateEpochMakesTheSameFileToTheByte) {
    if (!haveProgram("pdfinfo")) GTEST_SKIP() << "pdfinfo is missing (Debian package poppler-utils)";
    TemporaryDirectory dir;
    test::writeFile(dir.file("SID.KDR"), test::pagedPlate(0));
    const struct {
        const char* epoch;
        // With a date, both the date and the equal bytes are checked. With nullptr only the date
        // is, since two runs without a set date may fall in different seconds.
        const char* date; // as pdfinfo -isodates gives it; nullptr: today's
    } cases[] = {
        {"1700000000", "2023-11-14T22:13:20Z"},
        {"0", "1970-01-01T00:00:00Z"},
        {"soon", nullptr},
        {"", nullptr},
    };
    char began[32];
    // Taken before the first run, so that any date the tool takes from the clock is the same or
    // later.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The same form as pdfinfo -isodates prints in UTC. Its fields have fixed widths and run from
    // year to second, so comparing the strings compares the times.
    std::strftime(began, sizeof began, "%Y-%m-%dT%H:%M:%SZ", &utc);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("SOURCE_DATE_EPOCH=") + c.epoch);
        ::setenv("SOURCE_DATE_EPOCH", c.epoch, 1);
        ::setenv("TZ", "UTC", 1);
        // Both runs write the same name, so the first file's bytes are read before the second run
        // replaces them.
        const ToolRun first = plateTool(dir, "render SID.KDR -o book.pdf");
        const std::string bytes = test::readFile(dir.file("book.pdf"));
        const ToolRun second = plateTool(dir, "render SID.KDR -o book.pdf");
        ::unsetenv("SOURCE_DATE_EPOCH");
        ::unsetenv("TZ");
        // The results are checked only after the variables are unset: an ASSERT leaves the test at
        // once and would otherwise leave them set for the tests that follow.
        ASSERT_EQ(first.status, 0) << first.errors;
        ASSERT_EQ(second.status, 0) << second.errors;
        int status = 0;
        const std::string info = shellOutput(dir, "pdfinfo -isodates book.pdf", status);
        ASSERT_EQ(status, 0) << info;
        if (c.date != nullptr) {
            EXPECT_NE(info.find(std::string("CreationDate:    ") + c.date + "\n"), std::string::npos) << info;
            // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both PDFs in full on a
            // failure.
            EXPECT_TRUE(bytes == test::readFile(dir.file("book.pdf"))) << "the two files differ";
        } else {
            // Made now (told in UTC, as TZ is set for the runs): not before the test began.
            const size_t at = info.find("CreationDate:    ");
            ASSERT_NE(at, std::string::npos) << info;
            // The 17 skips "CreationDate:" and its four blanks, and the 20 is the length of a date
            // such as 2023-11-14T22:13:20Z.
            EXPECT_GE(info.substr(at + 17, 20), began) << info;
        }
    }
}

// Several plates are drawn at a time (-j), and more plates than are drawn at once (a few
// hundred): the PDF is the same to the byte for any number, its pages in the order given.
TEST(Booklet, TheSameFileForAnyNumberOfJobsItsPagesInTheOrderGiven) {
    if (!haveProgram("pdfinfo")) GTEST_SKIP() << "pdfinfo is missing (Debian package poppler-utils)";
    TemporaryDirectory dir;
    std::string plates;
    std::vector<std::string> titles;
    // Counting down gives the plates in reverse order of name, so a PDF sorted by name would not
    // match the titles.
    for (int k = 299; k >= 0; --k) {
        char name[16];
        std::snprintf(name, sizeof name, "P%03d.KDR", k);
        // A third of the plates are of kind 0 and give two pages each, page 1 always and page 3
        // for its text; the others give one. That makes 100 x 2 + 200 = 400 pages.
        const int kind = k % 3;
        // The end of the line moves with k, so plates of kinds 1 and 2 do not all look alike and a
        // page put in another's place changes the bytes.
        test::writeFile(dir.file(name), kind == 0 ? sidWithText({3}) : PlateBytes(static_cast<uint16_t>(kind))
                                                                           .line(10, 100, 600, 100 + k, 2)
                                                                           .withEnd());
        plates += std::string(" ") + name;
        if (kind == 0) {
            titles.push_back(std::string(name) + " page 1");
            titles.push_back(std::string(name) + " page 3");
        } else {
            titles.push_back(name);
        }
    }
    // Two folders let both PDFs have the same file name, so only the number of jobs differs
    // between the runs.
    fs::create_directory(dir.path() / "one");
    fs::create_directory(dir.path() / "five");
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
    // The date is fixed for both runs; otherwise two correct files made in different seconds would
    // differ.
    const ToolRun one = plateTool(dir, "render" + plates + " -o one/set.pdf -j 1");
    const ToolRun five = plateTool(dir, "render" + plates + " -o five/set.pdf -j 5");
    ::unsetenv("SOURCE_DATE_EPOCH");
    ASSERT_EQ(one.status, 0) << one.errors;
    ASSERT_EQ(five.status, 0) << five.errors;
    EXPECT_TRUE(test::readFile(dir.file("one/set.pdf")) == test::readFile(dir.file("five/set.pdf")))
        << "the two files differ";
    // Equal files could still both be wrong, so the count, and the titles where poppler's library
    // is there, are checked on one of them; the comparison above carries the result over to the
    // other.
    EXPECT_EQ(pdfPageCount(dir, "five/set.pdf"), 400);
#ifdef QUORVAN_HAVE_POPPLER_CPP
    std::vector<std::string> outline, labels;
    titlesOf(dir.file("five/set.pdf"), outline, labels);
    EXPECT_EQ(outline, titles) << "outline";
    EXPECT_EQ(labels, titles) << "page labels";
#endif
}

TEST(Booklet, AnOutputThatCannotBeWrittenIsOneLineAndStatusTwo) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("A.KDR"), test::pagedPlate(1));
    // Nothing ever opens these for reading, so a tool that simply opened one for writing would
    // wait for ever.
    ASSERT_EQ(::mkfifo(dir.file("fifo.pdf").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.svg").c_str(), 0600), 0);
    const struct {
        const char* out;
        const char* reason;
    } cases[] = {
        {"nowhere/out.pdf", "no such folder"},
        {"nowhere/out.svg", "no such folder"},
        // Neither waited on nor replaced.
        {"fifo.pdf", "is a FIFO (named pipe)"},
        {"fifo.svg", "is a FIFO (named pipe)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // Run with a limit, so that a tool that does wait on the FIFO fails this case and does not
        // hang the whole test program.
        const ToolRun r = test::plateToolWithin(dir, std::string("render A.KDR -o ") + c.out, 30);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.errors, std::string("plate-tool: cannot write '") + c.out + "': " + c.reason + "\n");
    }
    // A tool that writes a new file and renames it over the old one would turn the FIFO into a
    // plain file; the message alone would not show that.
    struct stat fifo {};
    ASSERT_EQ(::stat(dir.file("fifo.pdf").c_str(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
}

// ---------------------------------------------------------------------------------------------
// SVG.

// The SVG drawn by librsvg at 1, 2 and 3 device pixels a picture pixel.
TEST(Svg, RenderedAtWholeZoomsItIsTheRenderPixelForPixel) {
    if (!haveProgram("rsvg-convert")) GTEST_SKIP() << "rsvg-convert is missing (Debian package librsvg2-bin)";
    TemporaryDirectory dir;
    // Four lines close a square from 100 to 300 and the fill is set at its middle, (200, 200), so
    // this small plate brings a filled area, an ellipse and text together in one picture.
    test::writeFile(dir.file("FILLS.KDR"), PlateBytes(1)
                                               .line(100, 100, 300, 100, 4)
                                               .line(300, 100, 300, 300, 4)
                                               .line(300, 300, 100, 300, 4)
                                               .line(100, 300, 100, 100, 4)
                                               .fill(200, 200, 6)
                                               .ellipse(200, 200, 60, 40, 638, 544, 1, 20, 14)
                                               .text(20, 400, 0, 7, "SVG TEXT")
                                               .withEnd());
    const struct {
        // The options are used twice, for the SVG and for the PNG it is compared with, so they
        // must be ones that both kinds of output take.
        std::string plate, options;
        int zoom;
    } cases[] = {
        {kSamples + "/BRWSID.KDR", "", 1},    {kSamples + "/BRWSID.KDR", "--page 4", 1},
        {kSamples + "/BRWAPT.KDR", "", 1},    {kSamples + "/BRWILS27.KDR", "", 1},
        {kSamples + "/BRWILS27.KDR", "", 3},  {kSamples + "/BRWAPT.KDR", "--as editor --window", 2},
        {dir.file("FILLS.KDR"), "", 1},        {dir.file("FILLS.KDR"), "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plate + " " + c.options + " at zoom " + std::to_string(c.zoom));
        const ToolRun r = plateTool(dir, "render " + quoted(c.plate) + " -o picture.svg " + c.options);
        ASSERT_EQ(r.status, 0) << r.errors;
        int status = 0;
        const std::string output =
            shellOutput(dir, "rsvg-convert -z " + std::to_string(c.zoom) + " -o drawn.png picture.svg", status);
        ASSERT_EQ(status, 0) << output;
        // Drawn by the same tool from the same plate and options, so the test shows that the SVG
        // agrees with the PNG, not that either is a right drawing of the plate.
        const PalettePicture want = renderedPng(dir, c.plate, c.options);
        RgbaPicture drawn;
        ASSERT_TRUE(test::readRgbaPng(dir.file("drawn.png"), drawn));
        ASSERT_EQ(drawn.width, want.width * c.zoom);
        ASSERT_EQ(drawn.height, want.height * c.zoom);
        std::string first;
        // The comparison also asks for full opacity, so a gap in the SVG fails even where the
        // colour behind it would have looked right.
        EXPECT_EQ(differingBlocks(drawn, 0, 0, c.zoom, want, first), 0) << first;
    }
}

// Naming the same plate twice is enough to be refused: arguments are counted, not different files.
TEST(Svg, OnePlateOnly) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("A.KDR"), test::pagedPlate(1));
    const ToolRun r = plateTool(dir, "render A.KDR A.KDR -o out.svg");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("an SVG picture holds one plate"), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(dir.path() / "out.svg"));
}

// ---------------------------------------------------------------------------------------------
// --scale N.

TEST(Scale, EachPixelBecomesABlockOfNByNOfItsColourIndex) {
    TemporaryDirectory dir;
    const std::string plate = kSamples + "/BRWSID.KDR";
    for (const std::string options : {"", "--window", "--page 3 --as editor"}) {
        // The unscaled picture with the same options is the reference for all four scales, so it
        // is rendered once for each set of options.
        const PalettePicture one = renderedPng(dir, plate, options);
        for (int n : {1, 2, 3, 7}) {
            SCOPED_TRACE(options + " --scale " + std::to_string(n));
            const ToolRun r = plateTool(dir, "render " + quoted(plate) + " -o scaled.png --scale " +
                                                 std::to_string(n) + " " + options);
            ASSERT_EQ(r.status, 0) << r.errors;
            PalettePicture scaled;
            ASSERT_TRUE(test::readPalettePng(dir.file("scaled.png"), scaled));
            ASSERT_EQ(scaled.width, one.width * n);
            ASSERT_EQ(scaled.height, one.height * n);
            EXPECT_EQ(scaled.palette, one.palette);
            // Colour indices are compared and not colours, so two palette entries of the same
            // colour cannot stand in for each other. At --scale 3, columns 3 to 5 must all hold
            // the index of column 1.
            int wrong = 0;
            for (int y = 0; y < scaled.height; ++y)
                for (int x = 0; x < scaled.width; ++x) wrong += scaled.at(x, y) != one.at(x / n, y / n);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// With an existing folder after -o, each plate gets a PNG there named after it, .KDR becoming
// .png.
TEST(Scale, SeveralPlatesIntoADirectoryAreScaledAlike) {
    TemporaryDirectory dir;
    fs::create_directory(dir.path() / "pictures");
    const ToolRun r = plateTool(dir, "render " + quoted(kSamples + "/BRWAPT.KDR") + " " +
                                         quoted(kSamples + "/BRWILS27.KDR") + " -o pictures --scale 2");
    ASSERT_EQ(r.status, 0) << r.errors;
    for (const char* name : {"BRWAPT.png", "BRWILS27.png"}) {
        PalettePicture p;
        ASSERT_TRUE(test::readPalettePng((dir.path() / "pictures" / name).string(), p)) << name;
        // Twice the 640 x 751 of an unscaled picture.
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 1502);
    }
}

// ---------------------------------------------------------------------------------------------
// Options that do not fit.

TEST(PaperOptions, WrongOrMisplacedOptionsAreRefusedWithStatusTwoAndNoFile) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("A.KDR"), test::pagedPlate(1));
    // The values 0, 17 and 6 lie just outside their ranges, "2x" has a number followed by
    // something else, and the cases with no value have the option last on the line.
    const struct {
        const char* arguments;
        const char* message;
        const char* out;
    } cases[] = {
        {"A.KDR -o out.png --scale 0", "--scale takes a whole number of pixels, 1 to 16, not '0'", "out.png"},
        {"A.KDR -o out.png --scale 17", "--scale takes a whole number of pixels, 1 to 16, not '17'", "out.png"},
        {"A.KDR -o out.png --scale 2x", "--scale takes a whole number of pixels, 1 to 16, not '2x'", "out.png"},
        {"A.KDR -o out.png --scale -1", "--scale takes a whole number of pixels, 1 to 16, not '-1'", "out.png"},
        {"A.KDR -o out.png --scale", "--scale takes a whole number of pixels, 1 to 16, but none was given", "out.png"},
        {"A.KDR -o out.pdf --scale 2", "--scale is for PNG pictures, not PDF", "out.pdf"},
        {"A.KDR -o out.SVG --scale 2", "--scale is for PNG pictures, not SVG", "out.SVG"},
        {"A.KDR -o out.svg --page all", "--page all is for PNG pictures and a PDF, not SVG", "out.svg"},
        {"A.KDR -o out.pdf --page 6", "--page takes a page number, 1 to 5, or all, not '6'", "out.pdf"},
        {"A.KDR -o out.pdf --page", "--page takes a page number, 1 to 5, or all, but none was given", "out.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun r = plateTool(dir, std::string("render ") + c.arguments);
        EXPECT_EQ(r.status, 2);
        // rfind from position 0 asks whether the output begins with this text. The message and the
        // start of the usage line are fixed; the rest of the usage may change without touching
        // this test.
        EXPECT_EQ(r.errors.rfind(std::string("plate-tool: render: ") + c.message + "\nUsage: plate-tool render ", 0), 0u)
            << r.errors;
        EXPECT_FALSE(fs::exists(dir.path() / c.out));
    }
}

// The contents are checked, not just the name: a file must begin with the mark of the kind its
// ending asks for.
TEST(PaperOptions, OutputKindFollowsTheNameCaseInsensitively) {
    TemporaryDirectory dir;
    test::writeFile(dir.file("A.KDR"), test::pagedPlate(1));
    for (const char* out : {"A.PDF", "b.Pdf", "c.SVG", "d.svg"}) {
        SCOPED_TRACE(out);
        const ToolRun r = plateTool(dir, std::string("render A.KDR -o ") + out);
        ASSERT_EQ(r.status, 0) << r.errors;
        const std::string bytes = test::readFile(dir.file(out));
        // Of the endings used here only PDF ends in f. The cast matters because tolower is
        // undefined for a negative char.
        const bool pdf = std::tolower(static_cast<unsigned char>(std::string(out).back())) == 'f';
        EXPECT_EQ(bytes.rfind(pdf ? "%PDF-" : "<?xml", 0), 0u) << bytes.substr(0, 20);
    }
}

// ---------------------------------------------------------------------------------------------
// The paper palette, for every picture plate-tool makes of a plate.

// The paper colours as 8-bit RGB: white paper, then the fifteen inks (tools/paper_palette.cpp).
std::array<uint8_t, 3> paperRgb(uint8_t colour) {
    // The expected colours come from the tool's own table, so changing an ink there does not break
    // these tests; they hold that each picture uses the table, not what the table says.
    const Rgb6& c = kPaperColours.at(colour);
    return {scale6to8(c.red), scale6to8(c.green), scale6to8(c.blue)};
}

// Each output of --palette paper, and a PDF without it (a PDF is for paper): the same colour
// indices (or pixels) as the screen's picture, each shown in its paper colour.
TEST(PaperPalette, EveryPictureOfAPlateCanBeDrawnOnPaper) {
    for (const char* tool : {"pdfimages", "rsvg-convert"})
        if (!haveProgram(tool)) GTEST_SKIP() << tool << " is missing (poppler-utils, librsvg2-bin)";
    TemporaryDirectory dir;
    const std::string apt = quoted(kSamples + "/BRWAPT.KDR"), ils = quoted(kSamples + "/BRWILS27.KDR");
    const struct {
        const char* what;
        // The tool's path is put in front when it is run. Whatever follows && must leave its
        // result as picture.png, which is the one file the checks read.
        std::string command;  // plate-tool's arguments, then a command that makes picture.png
        const char* options;  // of the screen's picture it is held to
        bool indexed;         // picture.png is a palette PNG whose indices are compared
    } cases[] = {
        {"a PNG", "render " + apt + " -o picture.png --palette paper", "", true},
        {"a PNG as the editor shows it", "render " + apt + " --as editor -o picture.png --palette paper",
         "--as editor", true},
        {"an SVG", "render " + apt + " -o picture.svg --palette paper && rsvg-convert -o picture.png picture.svg", "",
         false},
        {"a PDF", "render " + apt + " -o picture.pdf --palette paper && pdfimages -png picture.pdf held && "
                  "mv held-000.png picture.png", "", false},
        {"a PDF, without asking", "render " + apt + " -o picture.pdf && pdfimages -png picture.pdf held && "
                                  "mv held-000.png picture.png", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rendered without --palette, and only its indices are used: each is looked up in the
        // paper colours to get the pixel expected.
        const PalettePicture screen = renderedPng(dir, kSamples + "/BRWAPT.KDR", c.options);
        // Removed so that a command that makes no picture cannot pass on the one from the case
        // before.
        fs::remove(dir.path() / "picture.png");
        int status = 0;
        const std::string output = shellOutput(dir, quoted(QUORVAN_PLATE_TOOL) + " " + c.command, status);
        ASSERT_EQ(status, 0) << output;
        RgbaPicture got;
        ASSERT_TRUE(test::readRgbaPng(dir.file("picture.png"), got));
        // The sizes are fixed here because the loops below read exactly 640 x 751 pixels.
        ASSERT_EQ(got.width, 640);
        ASSERT_EQ(got.height, 751);
        int wrong = 0;
        for (int y = 0; y < 751; ++y)
            for (int x = 0; x < 640; ++x) {
                const auto want = paperRgb(screen.at(x, y));
                const auto& p = got.at(x, y);
                wrong += p[0] != want[0] || p[1] != want[1] || p[2] != want[2];
            }
        EXPECT_EQ(wrong, 0) << "pixels not in the paper colour of the screen picture's colour";
        // Equal colours do not prove equal indices, so a palette PNG is read once more as indices.
        // The pictures made from SVG and PDF come from other programs, and only their colours are
        // compared.
        if (c.indexed) {
            PalettePicture indexed;
            ASSERT_TRUE(test::readPalettePng(dir.file("picture.png"), indexed));
            EXPECT_EQ(indexed.indices, screen.indices) << "the colour indices stay";
        }
    }
    // The diff picture: its colours (red, green, yellow, grey) from the paper palette.
    const ToolRun diff = plateTool(dir, "diff " + apt + " " + ils + " -o diff.png --palette paper");
    // Status 1 is the expected outcome here: the two plates differ, and the picture is written all
    // the same.
    ASSERT_EQ(diff.status, 1) << diff.errors;
    PalettePicture picture;
    ASSERT_TRUE(test::readPalettePng(dir.file("diff.png"), picture));
    // All sixteen entries are checked, whether or not the diff picture uses them.
    for (uint8_t i = 0; i < 16; ++i) EXPECT_EQ(picture.palette.at(i), paperRgb(i)) << "colour " << int(i);
    // An unknown palette, a missing value, and a diff that names no picture to colour: each must
    // be refused with a message that mentions --palette.
    for (const std::string& wrong : {"render " + apt + " -o x.png --palette ink", "render " + apt + " -o x.png --palette",
                                       "diff " + apt + " " + ils + " --palette paper"}) {
        SCOPED_TRACE(wrong);
        const ToolRun r = plateTool(dir, wrong);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.errors.find("--palette"), std::string::npos) << r.errors;
        EXPECT_FALSE(fs::exists(dir.path() / "x.png"));
    }
}

} // namespace
} // namespace quorvan
