// A plate's page and its PDF as publish writes them: the set's days in force (and its cycle
// when it has one) in the bar and on every sheet, a sheet for each picture, what
// changed laid over the chart only where it changed, and a damaged plate told in a reader's words.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/png_snapshot.h"
#include "support/test_state.h"
#include "tools/publish/booklet.h"
#include "tools/publish/site_folder.h"
#include "tools/publish/site_pages.h"

namespace quorvan {
namespace {

using test::countOf;

// One airport; a SID/STAR plate whose pages 1, 2 and 4 have pictures, and a damaged plate.
SetModel aSet() {
    SetModel set;
    set.title = "Hartwick Valley charts";
    set.effective = "2027-01-28";
    set.until = "2027-02-25";
    SetPlate sid;
    sid.file = "BRWSID.KDR";
    sid.folder = "QBRW";
    sid.slug = "tovak2-departure";
    sid.kind = 0;
    sid.names = {"BRANWELL", "QBRW", "", "TOVAK2 DEPARTURE", true};
    sid.pictured = {1, 2, 4};
    sid.airport = 0;
    sid.textPages = {{"ONE"}, {"TWO"}, {}, {"FOUR"}, {}};
    sid.sha256 = "5d41402abc4b2a76b9719d911017c592aaaabbbbccccddddeeeeffff00001111";
    SetPlate cut = sid;
    cut.file = "CUT.KDR";
    cut.folder = "damaged";
    cut.slug = "cut";
    cut.kind = 2;
    cut.pictured = {1};
    cut.airport = -1;
    cut.textPages.clear();
    cut.damage = "damaged at stream position 1994 (cut text record): drawn as far as it goes";
    set.plates = {sid, cut};
    set.airports = {{"QBRW", "BRANWELL", "", {0}, false}};
    set.damaged = {1};
    return set;
}

TEST(PlatePage, TheBarAndEverySheetGiveTheSetsDaysAndItsCycleWhenItHasOne) {
    SetModel set = aSet();
    const struct {
        std::string cycle, dates;
    } cases[] = {
        {"", "effective 2027-01-28 until 2027-02-25"},
        {"2701", "effective 2027-01-28 until 2027-02-25 (cycle 2701)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dates);
        set.cycle = c.cycle;
        const std::string page = platePage(set, 0, "", "a4", nullptr);
        EXPECT_EQ(countOf(page, "<span class=\"dates\">" + c.dates + "</span>"), 1u) << "in the bar";
        // A sheet for each picture, each with the plate's names, the dates and its number.
        EXPECT_EQ(countOf(page, "<section class=\"sheet\">"), 3u);
        for (const char* sheet : {"BRWSID.KDR, text page 1 · ", "BRWSID.KDR, text page 2 · ", "BRWSID.KDR, text page 4 · "})
            EXPECT_EQ(countOf(page, sheet + c.dates + " · Hartwick Valley charts</p>"), 1u) << sheet;
        EXPECT_EQ(countOf(page, "<strong>TOVAK2 DEPARTURE</strong> · BRANWELL (QBRW) · SID/STAR</p>"), 3u);
        for (const char* n : {"page 1 of 3", "page 2 of 3", "page 3 of 3"}) EXPECT_EQ(countOf(page, n), 1u) << n;
    }
}

TEST(PlatePage, EachSheetIsItsTextPagesPictureInThePapersColours) {
    const std::string page = platePage(aSet(), 0, "", "5.5x8.5", nullptr);
    const size_t sheets = page.find("<div class=\"sheets\">");
    ASSERT_NE(sheets, std::string::npos);
    size_t at = sheets;
    for (const char* picture : {"tovak2-departure_paper.png", "tovak2-departure_p2_paper.png", "tovak2-departure_p4_paper.png"}) {
        at = page.find(std::string("<img src=\"") + picture + "?v=5d41402abc4b2a76\"", at);
        EXPECT_NE(at, std::string::npos) << picture << ", in order";
    }
    // The PDF beside the page, from the bar and among the files, saying what it holds.
    EXPECT_EQ(countOf(page, "<a class=\"pdf\" href=\"tovak2-departure.pdf\">PDF</a>"), 1u);
    EXPECT_EQ(countOf(page, "The plate to print (PDF)</a>, 3 sheets of 5.5x8.5 paper in paper colours"), 1u);
}

TEST(PlatePage, WhatChangedIsLaidOverTheChartOnlyWhereItChanged) {
    const SetModel set = aSet();
    EXPECT_EQ(countOf(platePage(set, 0, "", "a4", nullptr), "show-changes"), 0u);
    PlateChange none;
    EXPECT_EQ(countOf(platePage(set, 0, "", "a4", &none), "show-changes"), 0u) << "the texts changed, not the pictures";
    PlateChange change;
    change.diffPages = {1, 4};
    const std::string page = platePage(set, 0, "", "a4", &change);
    EXPECT_EQ(countOf(page, "<input type=\"checkbox\" id=\"show-changes\">"), 1u);
    // Each named by the plate's bytes as well, as every picture of it is: no cache shows an older one.
    for (const char* layer : {"src=\"../../changes/QBRW/tovak2-departure_layer.png?v=5d41402abc4b2a76\" width=\"640\" height=\"765\"",
                              "src=\"../../changes/QBRW/tovak2-departure_p4_layer.png?v=5d41402abc4b2a76\" width=\"640\" height=\"765\""})
        EXPECT_EQ(countOf(page, layer), 1u) << layer;
    EXPECT_EQ(countOf(page, "data-page=\"4\""), 1u);
}

TEST(PlatePage, ADamagedPlateIsToldInAReadersWordsAndHasNoPdf) {
    const std::string page = platePage(aSet(), 1, "", "a4", nullptr);
    EXPECT_EQ(countOf(page, "This plate could not be drawn whole; it is shown as far as it goes."), 2u) << "the bar and the sheet";
    EXPECT_EQ(countOf(page, "stream position"), 0u);
    EXPECT_EQ(countOf(page, ".pdf\""), 0u);
}

// A plate's own PDF: no contents page, and the set's days and cycle at the head of each sheet.
TEST(PlatePdf, EachSheetGivesTheSetsDates) {
    test::TemporaryDirectory dir;
    SiteFolder site(dir.file("site"));
    ASSERT_TRUE(site.ok()) << site.error();
    SetPlate plate;
    plate.file = "BRWSID.KDR";
    plate.folder = "QBRW";
    plate.slug = "tovak2-departure";
    plate.kind = static_cast<uint16_t>(PlateKind::SidStar);
    plate.pictured = {1, 3};
    ASSERT_EQ(::mkdir(site.file(kPlatesFolder).c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(site.file(plateFolderPath(plate)).c_str(), 0777), 0);
    auto video = std::make_unique<VideoMemory>();
    resetForMode(*video, kGraphicsMode);
    for (int page : plate.pictured) ASSERT_TRUE(writePlatePng(*video, site.file(picturePath(plate, page))));
    BookletDescription d;
    d.title = "TOVAK2 DEPARTURE, BRANWELL (QBRW)";
    d.setTitle = "Hartwick Valley charts";
    d.effective = "2027-01-28";
    d.until = "2027-02-25";
    d.cycle = "2701";
    d.created = "D:20270128000000Z";
    d.contents = false;
    const std::vector<BookletAirport> airports = {{"BRANWELL (QBRW)", {{&plate, "TOVAK2 DEPARTURE", plate.file}}}};
    std::string pdf;
    ASSERT_EQ(makeBookletBytes(site, d, airports, pdf), "");
    // The pages' texts are in their content streams as they are.
    EXPECT_EQ(countOf(pdf, "(Effective 2027-01-28 until 2027-02-25, cycle 2701) Tj"), 2u);
    EXPECT_EQ(countOf(pdf, "(BRWSID.KDR, text page 1) Tj"), 1u) << "the cycle once on a sheet, at its head";
    EXPECT_EQ(countOf(pdf, "(BRWSID.KDR, text page 3) Tj"), 1u);
    EXPECT_EQ(countOf(pdf, "cycle 2701"), 2u);
    EXPECT_EQ(countOf(pdf, "(page 2 of 2) Tj"), 1u);
    EXPECT_EQ(countOf(pdf, "(Contents) Tj"), 0u);
    EXPECT_EQ(countOf(pdf, "/Type /Page "), 2u);
}

} // namespace
} // namespace quorvan
