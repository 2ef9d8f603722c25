// Which plate a plate is, and the names of its files, through the real plate-tool publish: every
// plate's files are its own whatever the files are called, a plate is paired with itself across
// cycles by its airport and procedure, one plate twice is refused, and the days a set is in
// force are on everything it publishes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/plate_bytes.h"
#include "end_to_end/publish_support.h"
#include "support/plate_tool_run.h"
#include "support/png_read.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::filesOf;
using test::haveProgram;
using test::kSamples;
using test::messages;
using test::namesBelow;
using test::PalettePicture;
using test::PlateBytes;
using test::plateTool;
using test::publish;
using test::quoted;
using test::readFile;
using test::RgbaPicture;
using test::samplesIn;
using test::shellOutput;
using test::statesOf;
using test::TemporaryDirectory;
using test::ToolRun;
using test::writeFile;

// A plate whose header strip names nothing, drawn its own way (`k`): known by its file's name.
std::string unnamedPlate(int k) {
    // No text is drawn, so there is no procedure or airport to read. k moves the line and the
    // ellipse and changes their colours, so two plates with different k make different pictures
    // and a mix-up of their files shows. The remainders keep the colours within 1 to 14 and 2 to
    // 14. The cases here use k from 1 to 8; from k = 64 on, 700 - 11 * k is negative and would
    // wrap round in the cast.
    return PlateBytes(2)
        .line(10, static_cast<uint16_t>(30 + 7 * k), 630, static_cast<uint16_t>(700 - 11 * k), static_cast<uint8_t>(1 + k % 14))
        .ellipse(320, 300, static_cast<uint16_t>(20 + 9 * k), 40, 638, 465, 1, 20, static_cast<uint8_t>(2 + k % 13))
        .withEnd();
}

// A plate whose header strip names its procedure and airport ("NAME (IDNT)"), drawn its own way.
std::string namedPlate(uint16_t kind, const std::string& procedure, const std::string& airport, int k) {
    // The procedure is drawn first and the airport second. k changes the line alone, so plates
    // that share a name or nearly do, such as "ILS RWY 27" and "ILS-RWY-27", still differ in their
    // pictures.
    return PlateBytes(kind)
        .text(532, 1, 0, 14, procedure)
        .text(532, 10, 0, 14, airport)
        .line(10, static_cast<uint16_t>(40 + 5 * k), 630, static_cast<uint16_t>(400 - 3 * k), static_cast<uint8_t>(1 + k % 14))
        .withEnd();
}

// The new frequency is as long as the old, 11 characters, so the file keeps its size and every
// later byte its place. If the sample ever lost that text, find would give npos and replace would
// throw, which fails the test instead of passing an unrevised plate off as a revision.
std::string revisedAirportDiagram() {
    std::string apt = readFile(kSamples + "/BRWAPT.KDR");
    apt.replace(apt.find("ATIS 127.35"), 11, "ATIS 127.40");
    return apt;
}

// Used to find paths that differ in case alone, which would be one file on a file system that
// ignores case. The cast to unsigned char matters because tolower is undefined for a negative
// char, and file names here hold bytes such as 0xFF.
std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Json readJson(const std::string& path) { return Json::parse(readFile(path)); }

// A plate's file name as index.json gives it back: its bytes when they are not UTF-8.
std::string fileOf(const Json& plate) {
    // JSON text has to be UTF-8, so a name that is not has its bytes spelled in hexadecimal under
    // "fileBytes". Without that key, "file" is the name itself.
    if (!plate.contains("fileBytes")) return plate["file"];
    const std::string hex = plate["fileBytes"];
    std::string bytes;
    // Two digits make one byte: "ff2e6b6472" gives the byte 0xFF followed by ".kdr". The bound i +
    // 1 < size keeps substr from taking half a pair at the end.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The colours of a palette PNG's pixels, as 8-bit red, green and blue, row by row.
std::vector<std::array<uint8_t, 3>> coloursOf(const std::string& path) {
    // Looking each index up in the palette lets two PNGs compare equal when they show the same
    // colours, even if their palettes are ordered or their data compressed differently. A picture
    // that cannot be read is recorded as a failure, but the function still returns.
    PalettePicture picture;
    EXPECT_TRUE(test::readPalettePng(path, picture)) << path;
    std::vector<std::array<uint8_t, 3>> colours;
    for (uint8_t index : picture.indices) colours.push_back(picture.palette[index]);
    return colours;
}

// ---------------------------------------------------------------------------------------------
// Every plate has its own files.

TEST(PublishNames, EveryPlateHasFilesOfItsOwnWhateverItsFileIsCalled) {
    using Plates = std::vector<std::pair<std::string, std::string>>; // file name, bytes
    // With ".KDR" this makes 255 bytes, the longest file name common Linux file systems take. The
    // name beside it, 250 letters A and a B, differs in the last letter of its stem, so shortening
    // by cutting off the end alone would give both plates one name.
    const std::string longest(251, 'A');
    // Every row is a set of plates whose published names could run into each other: through the
    // endings added for thumbnails and pictures, through characters a slug replaces, through
    // shortening, through letter case, or through procedures that differ in punctuation alone.
    const struct {
        const char* what;
        // File names must differ within a row, since they are the keys of the maps of expected
        // pictures below.
        Plates plates;
    } cases[] = {
        {"a plate named as another's thumbnail, paper picture and text page",
         {{"X.KDR", unnamedPlate(1)}, {"X-thumb.KDR", unnamedPlate(2)}, {"X-paper.KDR", unnamedPlate(3)},
          {"X-p2.KDR", unnamedPlate(4)}, {"X_thumb.KDR", unnamedPlate(5)}, {"x.png.KDR", unnamedPlate(6)}}},
        {"names that make one slug, and one like a slug with its hash",
         {{"a b.kdr", unnamedPlate(1)}, {"a_b-fff7f9c461.kdr", unnamedPlate(2)}, {"a_b.kdr", unnamedPlate(3)},
          {"a-b.kdr", unnamedPlate(4)}, {"a--b--0123456789.kdr", unnamedPlate(5)}}},
        {"names of 255 bytes, and a long procedure",
         {{longest + ".KDR", unnamedPlate(1)}, {std::string(250, 'A') + "B.KDR", unnamedPlate(2)},
          {"LONG.KDR", namedPlate(2, std::string(200, 'R'), "BRANWELL (QBRW)", 3)},
          {"LONG2.KDR", namedPlate(2, std::string(199, 'R') + "S", "BRANWELL (QBRW)", 4)}}},
        {"names that differ only in case, names that are not UTF-8, a name of two lines",
         {{"x.kdr", unnamedPlate(1)}, {"X.KDR", unnamedPlate(2)}, {"Other.kdr", unnamedPlate(3)},
          {"OTHER.KDR", unnamedPlate(4)}, {"\xff.kdr", unnamedPlate(5)}, {"\xfe.kdr", unnamedPlate(6)},
          {"a\nline.kdr", unnamedPlate(7)}, {"a line.kdr", unnamedPlate(8)}}},
        {"procedures that read alike",
         {{"A.KDR", namedPlate(2, "ILS RWY 27", "BRANWELL (QBRW)", 1)}, {"B.KDR", namedPlate(2, "ILS-RWY-27", "BRANWELL (QBRW)", 2)},
          {"C.KDR", namedPlate(2, "ILS/RWY/27", "BRANWELL (QBRW)", 3)}, {"D.KDR", namedPlate(1, "PLATE", "BRANWELL (QBRW)", 4)}}},
        {"one procedure at two airports, and a file named like a plate's slug",
         {{"BRWAPT.KDR", readFile(kSamples + "/BRWAPT.KDR")}, {"ALDAPT.KDR", namedPlate(1, "AIRPORT DIAGRAM", "ALDEN (QALD)", 1)},
          {"airport-diagram.kdr", unnamedPlate(2)}, {"other.kdr", unnamedPlate(3)}}},
        {"a revision under a new name",
         {{"BRWAPT2.KDR", revisedAirportDiagram()}, {"BRWSID.KDR", readFile(kSamples + "/BRWSID.KDR")},
          {"BRWILS27.KDR", readFile(kSamples + "/BRWILS27.KDR")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        fs::create_directories(dir.path() / "plates");
        // What each plate's files must be: as plate-tool render and thumbnail make them of it alone.
        std::map<std::string, std::vector<std::array<uint8_t, 3>>> screen, paper;
        std::map<std::string, std::string> thumbnail;
        // The expected pictures are made before anything is published, from one plate at a time,
        // so the naming done by publish has no part in them.
        for (size_t k = 0; k < c.plates.size(); ++k) {
            const auto& [name, bytes] = c.plates[k];
            // A row may hold both "x.kdr" and "X.KDR", so the temporary directory has to be on a
            // file system that tells case apart. Elsewhere the second would overwrite the first
            // and the count of plates in the index would be short.
            writeFile(dir.file("plates/" + name), bytes);
            // The same neutral name is overwritten for each plate, so nothing in the expected
            // output can depend on what the plate's file is called.
            writeFile(dir.file("alone.KDR"), bytes);
            ASSERT_EQ(plateTool(dir, "render alone.KDR -o screen.png").status, 0);
            ASSERT_EQ(plateTool(dir, "render alone.KDR --palette paper -o paper.png").status, 0);
            // The published thumbnail is compared byte for byte further down, so this size has to
            // be the one publish uses.
            ASSERT_EQ(plateTool(dir, "thumbnail -s 128 alone.KDR thumb.png").status, 0);
            screen[name] = coloursOf(dir.file("screen.png"));
            paper[name] = coloursOf(dir.file("paper.png"));
            thumbnail[name] = readFile(dir.file("thumb.png"));
        }
        // Names must not depend on the order in which parallel jobs finish, so the set is
        // published with one job and with eight, into separate folders that are compared at the
        // end.
        for (const char* jobs : {"1", "8"}) {
            SCOPED_TRACE(std::string("-j ") + jobs);
            const std::string site = std::string("site-") + jobs;
            const ToolRun r = publish(dir, "plates -o " + site + " -j " + jobs);
            ASSERT_EQ(r.status, 0) << r.errors;
            const Json index = readJson(dir.file(site + "/index.json"));
            // Checked before the loop, because a plate missing from the index would otherwise go
            // unnoticed: the loop visits just the plates that are listed.
            ASSERT_EQ(index["plates"].size(), c.plates.size());
            std::map<std::string, std::string> owner; // each file in lower case: its plate
            for (const Json& p : index["plates"]) {
                const std::string file = fileOf(p), page = p["page"];
                SCOPED_TRACE(file.substr(0, 40));
                // The maps are read with operator[] below, which would quietly add an empty entry
                // for an unknown name, so a name that does not come back exactly as it was written
                // stops the test here.
                ASSERT_TRUE(screen.count(file));
                std::vector<std::string> files = p["files"];
                // The page is recorded apart from "files" in the index, so it is added to be held
                // to the same rule.
                files.push_back(page);
                for (const std::string& path : files) {
                    // emplace inserts nothing when the path is already there: fresh is then false
                    // and at points to the entry of the plate that claimed it first. The map lives
                    // across the whole index, so clashes between plates are found as well as a
                    // path listed twice for one plate.
                    const auto [at, fresh] = owner.emplace(lowerCase(path), file);
                    EXPECT_TRUE(fresh) << path << " is " << at->second.substr(0, 40) << "'s too";
                    EXPECT_TRUE(fs::is_regular_file(dir.path() / site / path)) << path;
                }
                // The page's files: its name without .html and an ending.
                ASSERT_TRUE(page.ends_with(".html"));
                // Dropping the 5 characters of ".html" turns "plates/QBRW/airport-diagram.html"
                // into the stem "plates/QBRW/airport-diagram", from which the plate, picture,
                // paper picture and thumbnail names follow.
                const std::string stem = dir.file(site + "/" + page.substr(0, page.size() - 5));
                EXPECT_EQ(readFile(stem + ".KDR"), readFile(dir.file("plates/" + file))) << "the plate file is its own";
                // Compared with == inside EXPECT_TRUE, so that a failure prints the message and
                // not two long lists of pixels.
                EXPECT_TRUE(coloursOf(stem + ".png") == screen[file]) << "the page's picture is its plate's";
                EXPECT_TRUE(coloursOf(stem + "_paper.png") == paper[file]) << "the paper picture is its plate's";
                EXPECT_EQ(readFile(stem + "_thumb.png"), thumbnail[file]) << "the thumbnail is its plate's";
            }
        }
        EXPECT_EQ(filesOf(dir.path() / "site-1"), filesOf(dir.path() / "site-8")) << "the same site at -j 1 and -j 8";
    }
}

// ---------------------------------------------------------------------------------------------
// Across cycles a plate is paired with itself by its airport and procedure.

TEST(PublishIdentity, ARevisionSavedUnderANewNameIsAChangeAndItsPageKeepsItsAddress) {
    // The rows differ in what the new set is compared with. A published site knows the date its
    // set took effect, and the changes page repeats it; a plain folder of plates has no such date,
    // so since is empty there.
    const struct {
        const char* what;
        const char* arguments; // the next cycle's publish
        const char* site;      // where it goes
        const char* since;     // what the changes page knows of the set before
    } cases[] = {
        {"against the site before", "next -o new --previous old", "new", " (effective 2027-01-21)"},
        {"against the folder of plates before", "next -o new --previous plates", "new", ""},
        {"into the site before, against it", "next -o old --previous old", "old", " (effective 2027-01-21)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        samplesIn(dir, "plates");
        ASSERT_EQ(publish(dir, "plates -o old --cycle 2701").status, 0);
        // Read now and kept, because the last row publishes over this very site and replaces its
        // index.
        const Json before = readJson(dir.file("old/index.json"));
        // The chart maker's new cycle: the set copied, BRWAPT revised and saved as BRWAPT2 (the
        // editor replaces no file), the old file removed.
        samplesIn(dir, "next");
        fs::remove(dir.path() / "next/BRWAPT.KDR");
        writeFile(dir.file("next/BRWAPT2.KDR"), revisedAirportDiagram());
        const ToolRun r = publish(dir, std::string(c.arguments) + " --cycle 2702");
        ASSERT_EQ(r.status, 0) << r.errors;
        // Other messages may come before it; the summary is the last one. The revision counts as
        // one change, not as one plate added and one removed.
        EXPECT_EQ(messages(r.errors).back(),
                  "plate-tool: published 3 plates of 1 airport into '" + std::string(c.site) + "': 0 added, 1 changed, 0 removed");

        const Json after = readJson(dir.file(std::string(c.site) + "/index.json"));
        std::string pageBefore;
        for (const Json& p : before["plates"])
            if (p["file"] == "BRWAPT.KDR") pageBefore = p["page"].get<std::string>();
        // Guards the comparison below: if the old index did not list the plate, there would be no
        // address to compare with.
        ASSERT_FALSE(pageBefore.empty());
        std::map<std::string, std::string> changes;
        for (const Json& p : after["plates"]) {
            changes[p["file"].get<std::string>()] = p["change"].get<std::string>();
            if (p["file"] != "BRWAPT2.KDR") {
                // The key appears where the file's name changed between the sets, so the two
                // plates that kept their names must not have it.
                EXPECT_FALSE(p.contains("previousFile"));
                continue;
            }
            EXPECT_EQ(p["page"], pageBefore) << "the same address";
            EXPECT_EQ(p["previousFile"], "BRWAPT.KDR");
        }
        // The whole map is compared, so a missing plate or one too many fails as well as a wrong
        // word.
        EXPECT_EQ(changes, (std::map<std::string, std::string>{
                               {"BRWAPT2.KDR", "changed"}, {"BRWSID.KDR", "unchanged"}, {"BRWILS27.KDR", "unchanged"}}));
        EXPECT_TRUE(after["removed"].empty()) << after["removed"].dump();

        const std::string page = readFile(dir.file(std::string(c.site) + "/changes.html"));
        EXPECT_NE(page.find(std::string("<p>Since the previous set") + c.since + ": 0 added, 1 changed, 0 removed."),
                  std::string::npos);
        // The anchor is built from the airport and the procedure, so it holds no trace of either
        // file name.
        EXPECT_NE(page.find("<article class=\"change\" id=\"c-QBRW-airport-diagram\">"), std::string::npos) << page;
        EXPECT_NE(page.find("BRANWELL (QBRW) · <span class=\"file\">BRWAPT2.KDR</span> (was <span class=\"file\">BRWAPT.KDR</span>)"),
                  std::string::npos);
        // The lists with nothing in them are still written, with their headings, and this matches
        // that empty markup exactly.
        EXPECT_NE(page.find("<section id=\"added\">\n<h2>Added</h2>\n<ul>\n</ul>"), std::string::npos);
        EXPECT_NE(page.find("<section id=\"removed\">\n<h2>Removed</h2>\n<ul>\n</ul>"), std::string::npos);
        EXPECT_TRUE(fs::is_regular_file(dir.path() / c.site / "changes/QBRW/airport-diagram.png"));

        const std::string feed = readFile(dir.file(std::string(c.site) + "/changes.atom"));
        // The unchanged plates get no entry.
        EXPECT_EQ(test::countOf(feed, "<entry>"), 1u);
        EXPECT_NE(feed.find("<title>Changed: AIRPORT DIAGRAM, BRANWELL (QBRW)</title>"), std::string::npos);
        EXPECT_NE(feed.find("AIRPORT DIAGRAM of BRANWELL (QBRW) (BRWAPT2.KDR, was BRWAPT.KDR) changed. "
                            "&quot;ATIS 127.35&quot; -&gt; &quot;ATIS 127.40&quot;."),
                  std::string::npos)
            << feed;
    }
}

// A plate the next cycle no longer holds is listed with the page it had, so that a reader's
// browser that kept that page can say which plate is gone; of a folder of plates it had none.
TEST(PublishIdentity, ARemovedPlateIsListedWithThePageItHad) {
    const struct {
        const char* arguments;
        const char* site;
        // An array of one object, compared whole: a key too many fails the test. The second row
        // therefore also proves that "page" is left out, not left empty, when the earlier set was
        // a folder of plates.
        Json removed;
    } cases[] = {
        {"next -o site --previous site --allow-removals", "site",
         {{{"airport", "BRANWELL (QBRW)"}, {"file", "BRWILS27.KDR"}, {"page", "plates/QBRW/ils-or-loc-rwy-27.html"},
           {"procedure", "ILS OR LOC RWY 27"}}}},
        {"next -o other --previous plates", "other",
         {{{"airport", "BRANWELL (QBRW)"}, {"file", "BRWILS27.KDR"}, {"procedure", "ILS OR LOC RWY 27"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        TemporaryDirectory dir;
        samplesIn(dir, "plates");
        ASSERT_EQ(publish(dir, "plates -o site").status, 0);
        samplesIn(dir, "next");
        fs::remove(dir.path() / "next/BRWILS27.KDR");
        const ToolRun r = publish(dir, c.arguments);
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(readJson(dir.file(std::string(c.site) + "/index.json"))["removed"], c.removed);
    }
}

// The guide's "A new cycle", step by step, with the editor.
TEST(PublishIdentity, TheGuidesNewCycleWithTheEditor) {
    TemporaryDirectory dir;
    samplesIn(dir, "cycle-2701");
    ASSERT_EQ(publish(dir, "cycle-2701 -o site --cycle 2701").status, 0);
    samplesIn(dir, "cycle-2702");
    // LOAD the plate (the first in the file select), a line drawn on it, saved under a new name.
    const ToolRun edited = plateTool(dir, "play editor --dir cycle-2702 --keys-text "
                                          "'Space F5 Enter s Right*50 e Esc F6 \"BRWAPT2\" Enter F10'");
    ASSERT_EQ(edited.status, 0) << edited.errors;
    ASSERT_TRUE(fs::exists(dir.path() / "cycle-2702/BRWAPT2.KDR"));
    EXPECT_EQ(readFile(dir.file("cycle-2702/BRWAPT.KDR")), readFile(kSamples + "/BRWAPT.KDR")) << "never replaced";
    // Both in the set: one plate twice.
    const ToolRun twice = publish(dir, "cycle-2702 -o site --previous site --cycle 2702 --dry-run");
    // The dry run refuses the set just as a real run would, with status 2, while the old file and
    // its revision are both in the folder.
    EXPECT_EQ(twice.status, 2);
    fs::remove(dir.path() / "cycle-2702/BRWAPT.KDR");
    int status = 0;
    // Run through the shell to get at the text the dry run prints, which the test compares whole:
    // one line for the changed plate, none for the two unchanged ones, then the totals.
    const std::string said = shellOutput(dir, std::string(test::kEpoch) + quoted(QUORVAN_PLATE_TOOL) +
                                                  " publish cycle-2702 -o site --previous site --cycle 2702 --dry-run",
                                         status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "changed 'BRWAPT2.KDR' (was 'BRWAPT.KDR'): AIRPORT DIAGRAM, BRANWELL (QBRW)\n"
                    "would publish 3 plates of 1 airport into 'site': 0 added, 1 changed, 0 removed\n");
    // The dry runs left the site as the first cycle made it, so this real run must arrive at the
    // totals just foretold.
    const ToolRun r = publish(dir, "cycle-2702 -o site --previous site --cycle 2702");
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(messages(r.errors).back(), "plate-tool: published 3 plates of 1 airport into 'site': 0 added, 1 changed, 0 removed");
    // The page keeps the address made from the procedure while its contents name the new file.
    EXPECT_NE(readFile(dir.file("site/plates/QBRW/airport-diagram.html")).find("BRWAPT2.KDR"), std::string::npos);
}

TEST(PublishIdentity, TwoPlatesOfOneAirportAndProcedureAreRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* what;
        // The added files show what makes two plates one. COPY.KDR has the same bytes as
        // BRWAPT.KDR and BRWAPT2.KDR does not, yet all three count as one plate. N1 and N2 name no
        // airport, and "NOTAM CHART" matches "NOTAM  CHART" in spite of the second space.
        std::vector<std::pair<std::string, std::string>> more; // beside the samples
        std::string line;
    } cases[] = {
        {"a revision saved beside the plate it revises", {{"BRWAPT2.KDR", revisedAirportDiagram()}},
         "plate-tool: 'BRWAPT.KDR' and 'BRWAPT2.KDR' are one plate, 'AIRPORT DIAGRAM' of BRANWELL (QBRW): a set holds each "
         "plate once (keep one file of it)"},
        {"three of one",
         {{"BRWAPT2.KDR", revisedAirportDiagram()}, {"COPY.KDR", readFile(kSamples + "/BRWAPT.KDR")}},
         "plate-tool: 'BRWAPT.KDR', 'BRWAPT2.KDR' and 'COPY.KDR' are one plate, 'AIRPORT DIAGRAM' of BRANWELL (QBRW): a set "
         "holds each plate once (keep one file of it)"},
        {"one procedure of no airport twice",
         {{"N1.KDR", PlateBytes(1).text(532, 1, 0, 14, "NOTAM CHART").withEnd()},
          {"N2.KDR", PlateBytes(1).text(532, 1, 0, 14, "NOTAM  CHART").line(1, 1, 9, 9, 3).withEnd()}},
         "plate-tool: 'N1.KDR' and 'N2.KDR' are one plate, 'NOTAM CHART': a set holds each plate once (keep one file of it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        samplesIn(dir, "plates");
        ASSERT_EQ(publish(dir, "plates -o site").status, 0);
        for (const auto& [name, bytes] : c.more) writeFile(dir.file("plates/" + name), bytes);
        // Taken after the first publish and after the extra plates are written, so that any
        // difference found later comes from the refused runs.
        const auto site = statesOf(dir.path() / "site");
        const std::vector<std::string> names = namesBelow(dir.path());
        // One run aims at a site that exists, which must stay as it was, and one at a folder that
        // does not, which must not appear.
        for (const char* into : {"site", "new"}) {
            SCOPED_TRACE(into);
            const ToolRun r = publish(dir, std::string("plates -o ") + into);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(messages(r.errors), std::vector<std::string>{c.line});
            EXPECT_EQ(test::changesBetween(site, statesOf(dir.path() / "site")), "");
            EXPECT_EQ(namesBelow(dir.path()), names) << "nothing made: no folder, no lock";
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The days a set is in force.

TEST(PublishDates, EveryPageBookletIndexAndTheFeedCarryTheDaysTheSetIsInForce) {
    // The booklet is a PDF and its text is read with this program, so without it the whole test is
    // skipped, not failed.
    if (!haveProgram("pdftotext")) GTEST_SKIP() << "pdftotext is missing (Debian package poppler-utils)";
    // A set given no end lasts 28 days: 2027-01-21 runs until 2027-02-18, and 2020-12-31 crosses
    // the year to 2021-01-28. Given just an end, or nothing, it starts on the day of the fixed
    // clock, 2027-01-31. A cycle is named in the rows that ask for one by number.
    const struct {
        const char* options;
        const char* effective;
        const char* until;
        const char* cycle; // "" for none
    } cases[] = {
        {"--cycle 2701", "2027-01-21", "2027-02-18", "2701"},
        {"--cycle 2014", "2020-12-31", "2021-01-28", "2014"},
        {"--effective 2027-01-28", "2027-01-28", "2027-02-25", ""}, // a cycle after it
        {"--effective 2027-01-28 --until 2027-03-01", "2027-01-28", "2027-03-01", ""},
        {"--until 2027-02-05", "2027-01-31", "2027-02-05", ""}, // the day of SOURCE_DATE_EPOCH
        {"", "2027-01-31", "2027-02-28", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        TemporaryDirectory dir;
        samplesIn(dir, "before");
        ASSERT_EQ(publish(dir, "before -o old --effective 2026-12-01").status, 0);
        samplesIn(dir, "plates");
        // One plate has to differ from the earlier set, or the feed would have no entry whose
        // dates could be checked.
        writeFile(dir.file("plates/BRWAPT.KDR"), revisedAirportDiagram());
        ASSERT_EQ(publish(dir, std::string("plates -o site --previous old ") + c.options).status, 0);
        const std::string cycle = c.cycle;
        // The wording shared by the pages and the feed, such as "effective 2027-01-21 until
        // 2027-02-18 (cycle 2701)".
        const std::string days = std::string("effective ") + c.effective + " until " + c.until +
                                 (cycle.empty() ? "" : " (cycle " + cycle + ")");

        // The site's header says them, a plate's bar in its place; every footer too.
        size_t pages = 0;
        for (const auto& [path, bytes] : filesOf(dir.path() / "site")) {
            // The pages under viewer/ are left out of both the check and the count.
            if (!path.ends_with(".html") || path.starts_with("viewer/")) continue;
            ++pages;
            const std::string header = path.starts_with("plates/") ? "<span class=\"dates\">" : "<span class=\"days\">";
            EXPECT_NE(bytes.find(header + days + "</span>"), std::string::npos) << path;
            EXPECT_NE(bytes.find("<footer class=\"site\">\n<p>Chart set, " + days + "."), std::string::npos) << path;
        }
        // The exact count also proves that the loop above found pages to look at.
        EXPECT_EQ(pages, 8u) << "the index, the search, the changes, the trip, the airport's page and the three plates";
        EXPECT_NE(readFile(dir.file("site/plates/QBRW/airport-diagram.html"))
                      .find("<span class=\"file\">BRWAPT.KDR</span></span> · <span class=\"dates\">" + days + "</span>"),
                  std::string::npos);

        for (const char* list : {"index.json", "offline.json"}) {
            SCOPED_TRACE(list);
            const Json json = readJson(dir.file(std::string("site/") + list));
            EXPECT_EQ(json["effective"], c.effective);
            EXPECT_EQ(json["until"], c.until);
            // Without a cycle the key is absent, not an empty string.
            EXPECT_EQ(json.contains("cycle"), !cycle.empty());
            if (!cycle.empty()) {
                EXPECT_EQ(json["cycle"], cycle);
            }
        }

        const std::string feed = readFile(dir.file("site/changes.atom"));
        EXPECT_NE(feed.find("<subtitle>The set " + days + "</subtitle>"), std::string::npos) << feed;
        size_t entries = 0;
        // Steps from one closing tag to the next and looks back from it. " The set " is 9
        // characters and the full stop 1, hence the 10 added to the length of the days: every
        // entry's text must end with that sentence.
        for (size_t at = feed.find("</content>"); at != std::string::npos; at = feed.find("</content>", at + 1), ++entries)
            EXPECT_EQ(feed.substr(at - days.size() - 10, days.size() + 10), " The set " + days + ".");
        // The single entry is the revised plate; a count of 0 would mean the loop had checked
        // nothing.
        EXPECT_EQ(entries, 1u);

        // The booklet's contents page and a plate's page, headed by the set and its days.
        const std::string header = std::string("Effective ") + c.effective + " until " + c.until +
                                   (cycle.empty() ? "" : ", cycle " + cycle);
        for (int page : {1, 2}) {
            int status = 0;
            // Equal -f and -l give one page, the final dash sends its text to standard output, and
            // -layout keeps words printed at the two ends of a line on one line of text, which the
            // checks of the first line rely on.
            const std::string text = shellOutput(dir, "pdftotext -layout -f " + std::to_string(page) + " -l " +
                                                          std::to_string(page) + " site/booklets/QBRW.pdf -", status);
            EXPECT_EQ(status, 0);
            const std::string first = text.substr(0, text.find('\n'));
            EXPECT_EQ(first.substr(0, 9), "Chart set") << first;
            EXPECT_TRUE(first.ends_with(header)) << first;
        }
    }
}

} // namespace
} // namespace quorvan
