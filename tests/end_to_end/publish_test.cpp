// plate-tool publish run as a chart maker runs it: its options, plates that cannot be read, the
// same site to the byte again, a publish again that draws only what changed, and the booklets
// read back by poppler (pdfinfo, pdftotext, pdfimages and its C++ library).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifdef QUORVAN_HAVE_POPPLER_CPP
#include <poppler-document.h>
#include <poppler-page.h>
#include <poppler-toc.h>
#endif

#include "support/plate_bytes.h"
#include "end_to_end/publish_support.h"
#include "support/plate_tool_run.h"
#include "support/program_run.h"
#include "support/png_read.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::filesOf;
using test::haveProgram;
using test::kSamples;
using test::messages;
using test::nameBeginningWith;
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

// The inode number tells a file carried over from one made again with equal bytes: a hard link or
// an untouched file keeps its number. stat follows symbolic links, so for a link this is the
// number of what it leads to. A path that cannot be read gives 0.
ino_t inodeOf(const fs::path& path) {
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 ? s.st_ino : 0;
}

// ---------------------------------------------------------------------------------------------

TEST(Publish, WrongArgumentsAreRefusedInOneLineWithTheUsageAndNoSite) {
    // Two kinds of refusal are tried here, wrong options and folders that cannot serve, and both
    // must leave the disk as it was. The folders made first are the ones the later rows name.
    TemporaryDirectory dir;
    const std::string plates = samplesIn(dir, "plates");
    writeFile(dir.file("a-file"), "not a folder");
    // A finished site has to exist for the row whose plates lie inside the output folder. It goes
    // to site0 and not to site, because the loop takes any folder named site as a sign that a
    // refused run wrote something.
    ASSERT_EQ(publish(dir, "plates -o site0").status, 0);
    // This folder holds a file but no index.json, so publish has no sign that it made the folder
    // itself and must not replace it.
    fs::create_directories(dir.path() / "busy");
    writeFile(dir.file("busy/notes.txt"), "the chart maker's notes");
    const struct {
        std::string arguments, message;
        // True where the arguments themselves are wrong and a second line with the usage is due;
        // false where the arguments are well formed but a folder they name will not do.
        bool usage;
    } cases[] = {
        {"", "publish: which folder of plates?", true},
        {"plates", "publish: give the site's folder with -o", true},
        {"plates -o", "publish: -o takes the site's folder, but none was given", true},
        {"plates -o site --effective 2027-02-30", "--effective takes a date, YYYY-MM-DD, not '2027-02-30'", true},
        {"plates -o site --effective 28.01.2027", "--effective takes a date, YYYY-MM-DD, not '28.01.2027'", true},
        {"plates -o site --palette ink", "--palette takes screen or paper, not 'ink'", true},
        {"plates -o site --paper a3", "--paper takes 5.5x8.5, a5, a4 or letter, not 'a3'", true},
        {"plates -o site --until 2027-13-01", "--until takes a date, YYYY-MM-DD, not '2027-13-01'", true},
        {"plates -o site --cycle 2715", "--cycle takes a cycle, YYNN (2701: the first of 2027), not '2715'", true},
        {"plates -o site --cycle 27", "--cycle takes a cycle, YYNN (2701: the first of 2027), not '27'", true},
        {"plates -o site --cycle 2701 --effective 2027-01-21",
         "publish: --cycle gives the effective and until dates: give it without --effective and --until", true},
        {"plates -o site --until 2027-02-18 --cycle 2701",
         "publish: --cycle gives the effective and until dates: give it without --effective and --until", true},
        {"plates -o site --effective 2027-02-01 --until 2027-02-01",
         "publish: --until 2027-02-01 is not after the effective date 2027-02-01", true},
        {"plates -o site --effective 2027-02-01 --until 2027-01-31",
         "publish: --until 2027-01-31 is not after the effective date 2027-02-01", true},
        {"plates -o site -j 0", "-j takes a number of plates at a time, 1 to 1024, not '0'", true},
        {"plates -o site --title ''", "publish: --title takes a title, not ''", true},
        {"plates -o site --fast", "publish: unknown option '--fast'", true},
        {"plates more -o site", "publish: unexpected argument 'more'", true},
        {"missing -o site", "cannot read the folder 'missing': no such folder", false},
        {"plates -o a-file", "'a-file' is not a folder", false},
        {"plates -o busy", "'busy' holds files but no published set (its index.json)", false},
        {"site0/plates -o site0", "the plates 'site0/plates' are inside the site's folder 'site0', which a publish replaces",
         false},
        {"plates -o site --previous missing", "--previous: cannot read the folder 'missing': no such folder", false},
    };
    // The rows share one folder and run in order. That works because a refused publish changes
    // nothing, so no row sees traces of an earlier one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun r = publish(dir, c.arguments);
        // Both kinds of refusal end with 2. Status 1 is kept for a publish that made its site
        // although some plates could not be read, as the next test shows.
        EXPECT_EQ(r.status, 2);
        const std::vector<std::string> lines = messages(r.errors);
        // An ASSERT and not an EXPECT, since lines[0] and lines[1] are read below and would be out
        // of range if fewer lines came.
        ASSERT_EQ(lines.size(), c.usage ? 2u : 1u) << r.errors;
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        // rfind with position 0 can match at the start only, so this asks whether the line begins
        // with the program's name; the find above accepts the message anywhere after it.
        EXPECT_EQ(lines[0].rfind("plate-tool: ", 0), 0u);
        if (c.usage) {
            EXPECT_EQ(lines[1].rfind("Usage: plate-tool publish PLATES_DIR -o SITE_DIR", 0), 0u);
        }
        // Asked after every row, so that a site made by mistake is reported under the arguments
        // that made it.
        EXPECT_FALSE(fs::exists(dir.path() / "site"));
    }
    // The files the refused rows pointed at are still there: the earlier site's copy of the
    // diagram, the notes, the plain file given as a site, and the plates.
    EXPECT_TRUE(fs::exists(dir.path() / "site0/plates/QBRW/airport-diagram.KDR"));
    EXPECT_EQ(readFile(dir.file("busy/notes.txt")), "the chart maker's notes");
    EXPECT_EQ(readFile(dir.file("a-file")), "not a folder");
    EXPECT_TRUE(fs::exists(dir.path() / "plates" / "BRWAPT.KDR"));
}

// A damaged plate is listed with its reason and drawn as far as it goes; a file that is no
// plate is skipped with one line; anything else in the folder is not looked at.
TEST(Publish, PlatesThatCannotBeReadAreListedAndFilesThatAreNoPlatesSkipped) {
    TemporaryDirectory dir;
    const std::string plates = samplesIn(dir, "plates");
    const std::string ils = readFile(kSamples + "/BRWILS27.KDR");
    // The first 2000 bytes end inside a text record that begins at position 1994, the position the
    // expected message names.
    writeFile(plates + "/CUT.KDR", ils.substr(0, 2000));
    // Zeros fill the file up to 12006 + 10 = 12016 bytes, ten over the limit. The subtraction is
    // unsigned, so the sample must not be longer than 12016 bytes. The small letters in the name
    // show that .kdr is accepted in any case, as .Kdr does below.
    writeFile(plates + "/long.kdr", ils + std::string(12006 - ils.size() + 10, '\0'));
    // Five bytes keep the beginning that marks a plate file but hold no record, so the file is
    // known as a plate with nothing to draw, unlike the notes below, which do not begin as a plate
    // does.
    writeFile(plates + "/HEADER.Kdr", ils.substr(0, 5));
    writeFile(plates + "/NOTES.KDR", "Some notes, not a plate.\n");
    writeFile(plates + "/README.txt", "not named like a plate");
    // A folder named like a plate must be reported as unreadable and not entered.
    fs::create_directories(plates + "/FOLDER.KDR");
    const ToolRun r = publish(dir, "plates -o site");
    // Status 1 says that the site was made but not every plate could be read whole.
    EXPECT_EQ(r.status, 1) << r.errors;
    const std::vector<std::string> lines = messages(r.errors);
    // The damage as plate-tool render says it.
    const std::vector<std::string> expected = {
        "plate-tool: 'CUT.KDR': damaged at stream position 1994 (cut text record): drawn as far as it goes",
        "plate-tool: cannot read the plate file 'plates/FOLDER.KDR': is a folder",
        "plate-tool: 'HEADER.Kdr': a header without records, nothing to draw",
        "plate-tool: 'NOTES.KDR': not a plate file: it does not begin with \"KDR\": skipped",
        "plate-tool: 'long.kdr': not a plate file: longer than the 12006 bytes a plate file holds",
        // Last, what was published: the samples and the damaged plate, of the samples' airport.
        "plate-tool: published 4 plates of 1 airport into 'site'",
    };
    // The whole list is compared, so the order counts too: names come in byte order, capitals
    // before small letters, which puts long.kdr after NOTES.KDR. README.txt gets no line. The
    // total of 4 is the three samples and CUT.KDR, because the bare header is not published.
    EXPECT_EQ(lines, expected) << r.errors;
    const std::string index = readFile(dir.file("site/index.html"));
    // The position of the heading is kept so that the names are looked for below it; CUT.KDR also
    // has a page of its own and may be named higher up.
    const size_t unread = index.find("<h2>Plates that could not be read</h2>");
    ASSERT_NE(unread, std::string::npos);
    // In words for the reader: where a plate stops and why is the publisher's, who was told above.
    for (const char* listed : {"CUT.KDR</a>: could not be drawn whole; it is shown as far as it goes",
                               "long.kdr: could not be read", "FOLDER.KDR: could not be read",
                               "HEADER.Kdr: could not be read"})
        EXPECT_NE(index.find(listed, unread), std::string::npos) << listed;
    // These are looked for in the whole page, not just below the heading: neither skipped files
    // nor the technical reasons may reach the reader anywhere in it.
    for (const char* publishers : {"NOTES.KDR", "README", "stream position", "12006", "is a folder", "a header without"})
        EXPECT_EQ(index.find(publishers), std::string::npos) << publishers;
    // The damaged plate's page shows what the viewer draws of it, and says so; it has no PDF to
    // print. A damaged plate, whose header may be cut, is known by its file's name.
    const std::string page = readFile(dir.file("site/plates/damaged/cut.html"));
    EXPECT_NE(page.find("This plate could not be drawn whole; it is shown as far as it goes."), std::string::npos);
    EXPECT_EQ(page.find("stream position"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "site/plates/damaged/cut.pdf"));
    // The picture in the site must equal, byte for byte, what a render of the same cut file gives,
    // so both commands stop drawing at the same place.
    const ToolRun render = plateTool(dir, "render plates/CUT.KDR -o cut.png");
    EXPECT_EQ(readFile(dir.file("site/plates/damaged/cut.png")), readFile(dir.file("cut.png")));
    // The sound plates are all there, by what their header strips name them.
    for (const char* page : {"airport-diagram.html", "ils-or-loc-rwy-27.html", "tovak2-departure.html"})
        EXPECT_TRUE(fs::exists(dir.path() / "site/plates/QBRW" / page));
    // The file longer than a plate file is not copied into the site.
    const std::string longer = readFile(plates + "/long.kdr");
    // Comparing the bytes of each file finds a copy under any name, which a search for long.kdr
    // would miss.
    for (const auto& [path, bytes] : filesOf(dir.path() / "site")) EXPECT_NE(bytes, longer) << path;
}

TEST(Publish, TheSamePlatesGiveTheSameSiteToTheByte) {
    TemporaryDirectory dir;
    samplesIn(dir, "plates");
    // This plate has a line and no text, so it has no airport or title to be filed under. It
    // brings the plates without an airport into the comparison as well.
    writeFile(dir.file("plates/OTHER.KDR"), PlateBytes(2).line(10, 100, 600, 700, 4).withEnd());
    for (const char* site : {"one", "two"}) {
        // The first letter of the folder picks the number of threads: "one" is made with -j 1,
        // "two" with -j 8. Equal sites then show that the order in which threads finish leaves no
        // mark on the output.
        const ToolRun r = publish(dir, std::string("plates -o ") + site + " -j " + (site[0] == 'o' ? "1" : "8"));
        ASSERT_EQ(r.status, 0) << r.errors;
    }
    // A publish with a previous set must repeat to the byte too. The sets one and two hold the
    // same files in folders of different names, so the name of the previous folder must not show
    // in the site either.
    ASSERT_EQ(publish(dir, "plates -o three --previous one").status, 0);
    ASSERT_EQ(publish(dir, "plates -o four --previous two").status, 0);
    const auto one = filesOf(dir.path() / "one"), two = filesOf(dir.path() / "two");
    // Two empty or nearly empty folders would also be equal; the minimum makes sure that a real
    // site was compared.
    EXPECT_GT(one.size(), 30u);
    EXPECT_EQ(one, two);
    EXPECT_EQ(filesOf(dir.path() / "three"), filesOf(dir.path() / "four"));
    // Another effective date is another set.
    ASSERT_EQ(publish(dir, "plates -o five --effective 2027-02-25").status, 0);
    // Without --effective the set takes its date from SOURCE_DATE_EPOCH, here 2027-01-31, so the
    // date given for this set differs and has to show on the front page.
    EXPECT_NE(filesOf(dir.path() / "five").at("index.html"), one.at("index.html"));
}

TEST(Publish, PublishingAgainDrawsOnlyTheChangedPlatesAndLeavesOutWhatNoLongerBelongs) {
    TemporaryDirectory dir;
    const std::string plates = samplesIn(dir, "plates");
    writeFile(plates + "/OTHER.KDR", PlateBytes(2).line(10, 100, 600, 700, 4).withEnd());
    ASSERT_EQ(publish(dir, "plates -o site").status, 0);
    const fs::path site = dir.path() / "site";
    std::map<std::string, ino_t> before;
    // The inode numbers are taken before anything changes. Bytes would not do: a plate drawn again
    // from the same file gives the same bytes, and this test is about whether it was drawn at all.
    for (const auto& [path, bytes] : filesOf(site)) before[path] = inodeOf(site / path);
    // A file the index does not know must not survive the next publish.
    writeFile((site / "stray.txt").string(), "put there by hand");

    // BRWAPT revised, OTHER gone, NEW added, the rest as it was.
    std::string apt = readFile(plates + "/BRWAPT.KDR");
    // The new text is as long as the old, 11 characters, so the file keeps its length and its
    // records stay where they are. If the sample no longer held the text, replace would throw on
    // the position npos and end the test there.
    apt.replace(apt.find("ATIS 127.35"), 11, "ATIS 127.40");
    writeFile(plates + "/BRWAPT.KDR", apt);
    fs::remove(plates + "/OTHER.KDR");
    writeFile(plates + "/NEW.KDR",
              PlateBytes(1).text(532, 1, 0, 14, "NEW ONE").text(532, 10, 0, 14, "ELSEWHERE (QELS)").withEnd());
    // OTHER is one of the four plates: more than a tenth, which a publish leaves out only when told.
    const ToolRun r = publish(dir, "plates -o site --allow-removals");
    ASSERT_EQ(r.status, 0) << r.errors;
    const auto after = filesOf(site);
    // Files of the two untouched plates must keep their inode numbers, in every form tried:
    // screen, paper, thumbnail and night pictures, the later text pages, the PDF, the page and the
    // copied plate file.
    for (const char* unchanged :
         {"plates/QBRW/ils-or-loc-rwy-27.png", "plates/QBRW/ils-or-loc-rwy-27_paper.png", "plates/QBRW/ils-or-loc-rwy-27_thumb.png",
          "plates/QBRW/ils-or-loc-rwy-27_night.png", "plates/QBRW/ils-or-loc-rwy-27.pdf", "plates/QBRW/tovak2-departure.png",
          "plates/QBRW/tovak2-departure_p3.png", "plates/QBRW/tovak2-departure_p3_paper.png", "plates/QBRW/tovak2-departure.KDR",
          "plates/QBRW/tovak2-departure.html", "plates/QBRW/tovak2-departure.pdf"})
        EXPECT_EQ(inodeOf(site / unchanged), before.at(unchanged)) << unchanged << ": taken as it was, not drawn again";
    // For the revised plate the number must differ, and so it must for both booklets that hold it,
    // since a booklet has to be put together again when one of its plates changes.
    for (const char* changed : {"plates/QBRW/airport-diagram.png", "plates/QBRW/airport-diagram_thumb.png",
                                "plates/QBRW/airport-diagram.KDR", "plates/QBRW/airport-diagram.pdf", "booklets/QBRW.pdf",
                                "booklets/whole-set.pdf"})
        EXPECT_NE(inodeOf(site / changed), before.at(changed)) << changed << ": made again";
    // The site's copy of the plate file is the revised one, byte for byte.
    EXPECT_EQ(readFile((site / "plates/QBRW/airport-diagram.KDR").string()), apt);
    for (const char* gone : {"plates/other/other.html", "plates/other/other.png", "plates/other/other.KDR",
                             "booklets/other-plates.pdf",
                             "stray.txt"})
        EXPECT_FALSE(after.count(gone)) << gone;
    // The new plate's place comes from its text: "(QELS)" gives the folder and "NEW ONE" the name
    // new-one, not the file name NEW.KDR.
    EXPECT_TRUE(after.count("plates/QELS/new-one.html"));
    EXPECT_TRUE(after.count("plates/QELS/new-one.png"));
    // filesOf lists files and no folders, so an empty folder left behind has to be looked for on
    // its own.
    EXPECT_FALSE(fs::exists(site / "plates/other")) << "no other plates now";
    // What it gives is what a publish into a new folder gives.
    ASSERT_EQ(publish(dir, "plates -o fresh").status, 0);
    // The strongest check of the reuse: a site built on an older one and a site built from nothing
    // hold the same files with the same bytes, so no trace of earlier contents stays, the index
    // included.
    EXPECT_EQ(filesOf(dir.path() / "fresh"), after);
    // Nothing is left beside the site.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".site.publish-"), std::string::npos) << e.path();
}

TEST(Publish, ASignalInTheMiddleLeavesTheSiteAsItWasAndNothingBesideIt) {
    // Each signal gets a folder of its own, so what one round left behind cannot hide or cause a
    // failure in the next.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TemporaryDirectory dir;
        const std::string plates = samplesIn(dir, "plates");
        ASSERT_EQ(publish(dir, "plates -o site").status, 0);
        const auto before = filesOf(dir.path() / "site");
        // Enough new plates (each its own, named by its file) that the signal comes while the new
        // site is being made.
        for (int k = 1; k <= 150; ++k)
            writeFile(plates + "/P" + std::to_string(k) + ".KDR", PlateBytes(2).line(10, 100, 600, 100 + k, k % 15).withEnd());

        // The program is started by its path and arguments, since the test needs a process number
        // to send the signal to. The variable in the environment is the same moment that kEpoch
        // gives the other tests.
        test::ProgramStart start;
        start.arguments = {QUORVAN_PLATE_TOOL, "publish", "plates", "-o", "site", "-j", "2"};
        start.directory = dir.path().string();
        start.environment = {{"SOURCE_DATE_EPOCH", "1801353600"}};
        bool sent = false;
        // Asked while the program runs: it answers false as long as it is too early for the
        // signal, and true once the signal has been sent.
        start.whileRunning = [&](pid_t pid) {
            const std::string making = nameBeginningWith(dir.path(), ".site.publish-");
            // Two signs are awaited: the hidden folder in which the new site is made, and in it a
            // first file of the new plates. Those have no text, so they go under plates/other with
            // names in small letters, which is why "p" is looked for. A folder not yet there gives
            // "" and counts as too early.
            if (making.empty() || nameBeginningWith(dir.path() / making / "plates/other", "p").empty()) return false;
            kill(pid, signal);
            // Sets the flag and answers true in one step, so that the check after the run can tell
            // a sent signal from a publish that ended too soon.
            return sent = true;
        };
        const test::ProgramRun run = test::runProgram(start);
        // Checked first, because the expectations below mean nothing if the publish finished
        // before it was interrupted.
        ASSERT_TRUE(sent) << "the publish ended before the new site was begun: " << run.errors;
        // The process must end by the signal itself and not with an exit status of its own, so
        // that whoever started it can see that it was interrupted.
        EXPECT_EQ(run.signal, signal) << "status " << run.status << ": " << run.errors;
        // What it interrupted, and nothing of what failed because the new site went.
        EXPECT_EQ(messages(run.errors),
                  std::vector<std::string>{"plate-tool: publish interrupted: no site made, 'site' is as it was"});
        // The old site is compared whole with its state before, so neither a half-made site nor a
        // part of one may have taken its place.
        EXPECT_EQ(filesOf(dir.path() / "site"), before);
        EXPECT_EQ(nameBeginningWith(dir.path(), ".site.publish-"), "") << "left beside the site";
    }
}

// ---------------------------------------------------------------------------------------------
// A site before and a previous set are outside input: damaged or tampered with, they neither
// reach outside their folders nor give a wrong account of what changed.

// The index.json of `site` with its first `from` replaced by `to`.
void changeIndex(const fs::path& site, const std::string& from, const std::string& to) {
    // Needs a site already published. Only the first place where the text stands is changed, which
    // is enough to make one entry wrong while the rest of the index stays as written.
    std::string index = readFile((site / "index.json").string());
    const size_t at = index.find(from);
    // In a helper an ASSERT leaves just this function: the index stays as it was and the caller
    // goes on, but the test is already marked as failed.
    ASSERT_NE(at, std::string::npos) << from;
    writeFile((site / "index.json").string(), index.replace(at, from.size(), to));
}

void replaceWithLink(const fs::path& path, const fs::path& target) {
    // remove_all and not remove, since some rows replace a whole folder with its files. It deletes
    // links themselves and does not follow them. The name must be free before create_symlink can
    // use it.
    fs::remove_all(path);
    fs::create_symlink(target, path);
}

void replaceWithFifo(const fs::path& path) {
    // mkfifo fails on a name that is taken, so the file goes first. A FIFO is a hard case for a
    // reader: opening one in the ordinary way waits until somebody writes to it, so a publish that
    // did so would hang.
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

TEST(Publish, ADamagedOrTamperedSiteOrPreviousSetStaysInsideItsFolder) {
    // Lines ending in '*' are matched up to it (they name a path of the test's own folder).
    const struct {
        const char* what;
        bool previous; // tampered with as --previous, else as the site published into again
        // Changes the published site, and where needed the outside folder, before the second
        // publish. It is given both folders because each row runs in a temporary folder of its
        // own.
        std::function<void(const fs::path& site, const fs::path& outside)> tamper;
        // 0 where the damage costs no more than drawing again, 2 where a previous set cannot be
        // used and no site may be made.
        int status;
        // The lines expected on standard error, without the closing line of a successful publish,
        // which the check takes off first. An empty list means that the damage is mended without a
        // word.
        std::vector<std::string> lines;
    } cases[] = {
        {"a truncated index", false,
         [](const fs::path& site, const fs::path&) { fs::resize_file(site / "index.json", 1000); }, 0,
         {"plate-tool: 'site/index.json': damaged (cut short at byte 1000): every plate is drawn again"}},
        {"an index of nothing but [", false,
         [](const fs::path& site, const fs::path&) { writeFile((site / "index.json").string(), std::string(8 << 20, '[')); },
         0, {"plate-tool: 'site/index.json': damaged (nested deeper than an index is): every plate is drawn again"}},
        {"an index larger than any", false,
         [](const fs::path& site, const fs::path&) { fs::resize_file(site / "index.json", (512u << 20) + 1); }, 0,
         {"plate-tool: 'site/index.json': damaged (larger than any index (512 MiB)): every plate is drawn again"}},
        {"an index that is a link", false,
         [](const fs::path& site, const fs::path& outside) {
             // The copy is a sound index, so its being reached through a link is the one reason
             // left to refuse it.
             fs::copy_file(site / "index.json", outside / "index.json");
             replaceWithLink(site / "index.json", outside / "index.json");
         },
         0, {"plate-tool: 'site/index.json': damaged (is a symbolic link): every plate is drawn again"}},
        {"a file up and out", false,
         [](const fs::path& site, const fs::path&) { changeIndex(site, "plates/QBRW/airport-diagram.png", "../../outside/canary.txt"); },
         0,
         {"plate-tool: 'site/index.json': damaged (a plate's 'files': '../../outside/canary.txt' is not a path inside "
          "the site): every plate is drawn again"}},
        {"an absolute file", false,
         [](const fs::path& site, const fs::path& outside) {
             // The absolute path depends on the temporary folder, so the expected line breaks off
             // with '*' after the first slash.
             changeIndex(site, "plates/QBRW/airport-diagram.png", (outside / "canary.txt").string());
         },
         0, {"plate-tool: 'site/index.json': damaged (a plate's 'files': '/*"}},
        {"a booklet through a linked folder", false,
         [](const fs::path& site, const fs::path& outside) {
             // The path begins inside the site and climbs out. With booklets linked to
             // outside/deep/er, the two steps up lead the system to outside, and the whole path to
             // outside/plates/BRWAPT.KDR, a file that exists. Read as plain text it leads beside
             // the site instead. The index is refused for the path as written, wherever it would
             // lead.
             changeIndex(site, "booklets/QBRW.pdf", "booklets/../../plates/BRWAPT.KDR");
             replaceWithLink(site / "booklets", outside / "deep/er");
         },
         0,
         {"plate-tool: 'site/index.json': damaged (a booklet's 'file': 'booklets/../../plates/BRWAPT.KDR' is not a path "
          "inside the site): every plate is drawn again"}},
        // An index as written whose files are not what it says: each is drawn again, quietly.
        {"a picture planted as a link", false,
         [](const fs::path& site, const fs::path& outside) {
             // The index is unchanged here and names a file that can be opened, but through a
             // link. The canary's text must not end up in the site as a picture.
             replaceWithLink(site / "plates/QBRW/airport-diagram.png", outside / "canary.txt");
         },
         0, {}},
        {"a folder linked in", false,
         [](const fs::path& site, const fs::path& outside) { replaceWithLink(site / "plates/QBRW", outside / "deep"); }, 0, {}},
        {"a FIFO named in files", false,
         [](const fs::path& site, const fs::path&) { replaceWithFifo(site / "plates/QBRW/airport-diagram_thumb.png"); }, 0, {}},
        {"a device named in files", false,
         [](const fs::path& site, const fs::path&) {
             fs::remove(site / "plates/QBRW/tovak2-departure.png");
             // Making a device needs rights that a test run often lacks. If it is refused, a FIFO
             // takes its place, so the row still has something at that path that is no regular
             // file.
             if (::mknod((site / "plates/QBRW/tovak2-departure.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 ASSERT_EQ(::mkfifo((site / "plates/QBRW/tovak2-departure.png").c_str(), 0644), 0); // no devices to be made here
             }
         },
         0, {}},
        {"a folder named in files", false,
         [](const fs::path& site, const fs::path&) {
             // The file has to go before a folder can take its name. The index still lists the
             // name as a picture, and a folder there must count as a picture that is missing.
             fs::remove(site / "plates/QBRW/airport-diagram_paper.png");
             fs::create_directory(site / "plates/QBRW/airport-diagram_paper.png");
         },
         0, {}},
        // What changed cannot be known without the previous set: refused.
        {"a truncated previous index", true,
         [](const fs::path& site, const fs::path&) { fs::resize_file(site / "index.json", 1000); }, 2,
         {"plate-tool: --previous: 'site/index.json': damaged (cut short at byte 1000): what changed cannot be known"}},
        {"a previous index of nothing but [", true,
         [](const fs::path& site, const fs::path&) { writeFile((site / "index.json").string(), std::string(8 << 20, '[')); },
         2, {"plate-tool: --previous: 'site/index.json': damaged (nested deeper than an index is): what changed cannot be known"}},
        {"a previous index another program wrote", true,
         [](const fs::path& site, const fs::path&) { changeIndex(site, "plate-tool (Quorvan) ", "site maker "); }, 2,
         {"plate-tool: --previous: 'site/index.json': not the index of a published set: what changed cannot be known"}},
        {"a previous plate file up and out", true,
         [](const fs::path& site, const fs::path&) { changeIndex(site, "plates/QBRW/airport-diagram.KDR", "../../outside/canary.KDR"); },
         2,
         {"plate-tool: --previous: 'site/index.json': damaged (a plate's 'files': '../../outside/canary.KDR' is not a "
          "path inside the site): what changed cannot be known"}},
        {"an absolute previous plate file", true,
         [](const fs::path& site, const fs::path& outside) {
             // The same trick as with the site's picture above, but on the plate file, which a
             // comparison with a previous set has to read.
             changeIndex(site, "plates/QBRW/airport-diagram.KDR", (outside / "canary.KDR").string());
         },
         2, {"plate-tool: --previous: 'site/index.json': damaged (a plate's 'files': '/*"}},
        {"a previous booklet through a linked folder", true,
         [](const fs::path& site, const fs::path& outside) {
             // The same path and link as for the site itself, but with the opposite outcome: a
             // site can be drawn again, while a previous set that cannot be relied on leaves no
             // way to tell what changed.
             changeIndex(site, "booklets/QBRW.pdf", "booklets/../../plates/BRWAPT.KDR");
             replaceWithLink(site / "booklets", outside / "deep/er");
         },
         2,
         {"plate-tool: --previous: 'site/index.json': damaged (a booklet's 'file': 'booklets/../../plates/BRWAPT.KDR' is "
          "not a path inside the site): what changed cannot be known"}},
        {"a previous plate without its file", true,
         [](const fs::path& site, const fs::path&) { changeIndex(site, "\"plates/QBRW/airport-diagram.KDR\",", ""); }, 2,
         {"plate-tool: --previous: 'site/index.json': damaged (the plate 'BRWAPT.KDR' lists no plate file): what changed "
          "cannot be known"}},
        {"a previous plate file planted as a link", true,
         [](const fs::path& site, const fs::path& outside) {
             // The link leads to a sound plate file, so the refusal can come from the link alone
             // and not from what the file holds.
             replaceWithLink(site / "plates/QBRW/airport-diagram.KDR", outside / "canary.KDR");
         },
         2, {"plate-tool: --previous: cannot read 'site/plates/QBRW/airport-diagram.KDR': is a symbolic link: no site made"}},
        {"a previous plate file that is a FIFO", true,
         [](const fs::path& site, const fs::path&) { replaceWithFifo(site / "plates/QBRW/airport-diagram.KDR"); }, 2,
         {"plate-tool: --previous: cannot read 'site/plates/QBRW/airport-diagram.KDR': is a FIFO (named pipe): no site made"}},
    };
    // Each row on its own: a failed assertion ends its row only.
    auto check = [](const auto& c) {
        // Each row starts from untouched samples and a fresh site, as the tampering would
        // otherwise pile up from row to row.
        TemporaryDirectory dir;
        samplesIn(dir, "plates");
        // Outside the folders: a canary, a plate file, and a folder that a link in the site leads to.
        const fs::path outside = dir.path() / "outside";
        // Two levels deep, because the booklet rows climb two levels from here and must arrive in
        // outside.
        fs::create_directories(outside / "deep/er");
        fs::create_directories(outside / "plates");
        writeFile((outside / "canary.txt").string(), "the canary's own bytes");
        fs::copy_file(kSamples + "/BRWSID.KDR", outside / "canary.KDR");
        // Another plate's bytes under the name of the revised one: this is the file the climbing
        // booklet path reaches through the link.
        fs::copy_file(kSamples + "/BRWSID.KDR", outside / "plates/BRWAPT.KDR");
        writeFile((outside / "deep/QBRW.pdf").string(), "not a booklet");
        ASSERT_EQ(publish(dir, "plates -o site").status, 0);
        // The next set: BRWAPT revised, so that its previous plate file is read.
        samplesIn(dir, "next");
        std::string apt = readFile(dir.file("next/BRWAPT.KDR"));
        // The same revision as in the test of publishing again: 11 characters for 11, so just the
        // frequency differs.
        apt.replace(apt.find("ATIS 127.35"), 11, "ATIS 127.40");
        writeFile(dir.file("next/BRWAPT.KDR"), apt);
        const fs::path site = dir.path() / "site";
        // Taken before the tampering, so these are the numbers of the files that the first publish
        // wrote.
        std::map<std::string, ino_t> before;
        for (const auto& [path, bytes] : filesOf(site)) before[path] = inodeOf(site / path);
        c.tamper(site, outside);
        // Taken after the tampering, because one row itself copies a file into the outside folder.
        // The states hold the time of writing and the count of links besides the bytes, so a file
        // rewritten with the same bytes or hard-linked into the site would show as well.
        const auto outsideBefore = statesOf(outside);

        // With a previous set the revised plates go into a new folder and the tampered site is
        // read for comparison. Otherwise the unchanged plates are published into the tampered site
        // itself.
        const ToolRun r = publish(dir, c.previous ? "next -o new --previous site" : "plates -o site");
        EXPECT_EQ(r.status, c.status) << r.errors;
        std::vector<std::string> lines = messages(r.errors);
        // The rows expect either 0 or 2, and a refused publish has no closing line to take off.
        if (c.status != 2) {
            // Last, what was published.
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "plate-tool: published 3 plates of 1 airport into 'site'");
            lines.pop_back();
        }
        // An ASSERT, because the loop below reads both lists by the same index.
        ASSERT_EQ(lines.size(), c.lines.size()) << r.errors;
        for (size_t k = 0; k < lines.size(); ++k) {
            const std::string& want = c.lines[k];
            if (want.ends_with('*')) EXPECT_EQ(lines[k].substr(0, want.size() - 1), want.substr(0, want.size() - 1));
            else EXPECT_EQ(lines[k], want);
        }

        // Nothing outside was written, linked or taken into the site.
        EXPECT_EQ(statesOf(outside), outsideBefore);
        // The hidden folder takes its name from the site being made, so a leftover is looked for
        // under both names, site and new.
        EXPECT_EQ(nameBeginningWith(dir.path(), ".site.publish-"), "") << "left beside the site";
        EXPECT_EQ(nameBeginningWith(dir.path(), ".new.publish-"), "") << "left beside the new site";
        if (c.previous) {
            EXPECT_FALSE(fs::exists(dir.path() / "new")) << "no site made";
            return;
        }
        const auto made = statesOf(site);
        for (const auto& [path, state] : made) {
            // symlink_status looks at the entry itself; the plain status would follow a link and
            // call it a regular file if its target is one.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(site / path))) << path << ": only regular files";
            EXPECT_NE(state.bytes, "the canary's own bytes") << path;
        }
        // filesOf takes only what is or leads to a regular file, statesOf takes everything but
        // folders. Equal counts leave no FIFO, device or broken link in the site.
        EXPECT_EQ(filesOf(site).size(), made.size());
        // The pictures are the plates' own.
        ASSERT_EQ(plateTool(dir, "render plates/BRWAPT.KDR -o apt.png").status, 0);
        // The diagram, which several rows replaced, must again be the picture drawn from its own
        // plate file.
        EXPECT_EQ(readFile((site / "plates/QBRW/airport-diagram.png").string()), readFile(dir.file("apt.png")));
        // A damaged index: every plate drawn again, no booklet taken from the site before.
        if (!c.lines.empty())
            for (const auto& [path, state] : made) {
                const auto was = before.find(path);
                // Only plates and booklets are judged here; other files of the site, such as those
                // of the web edition, do not come from the plates.
                if (!path.starts_with("plates/") && !path.starts_with("booklets/")) continue;
                // A file that was not there before counts as made new; one that was there must
                // have another inode number, so that nothing named by a damaged index is carried
                // over.
                EXPECT_TRUE(was == before.end() || inodeOf(site / path) != was->second) << path << ": drawn again";
            }
    };
    for (const auto& c : cases) {
        // Names the row in every failure inside the check, which would otherwise show only line
        // numbers shared by all rows.
        SCOPED_TRACE(c.what);
        check(c);
    }
}

// A previous set that is a folder of plates: each of them there, however many threads read them.
TEST(Publish, APreviousFolderOfPlatesIsReadWhole) {
    // The previous set here is the plates folder itself, with no site or index, and it is the same
    // folder that is published.
    TemporaryDirectory dir;
    const std::string plates = samplesIn(dir, "plates");
    // The value 100 + k runs from 101 to 160, so each plate has bytes of its own and none can
    // stand in for another.
    for (int k = 1; k <= 60; ++k)
        writeFile(plates + "/P" + std::to_string(k) + ".KDR", PlateBytes(2).line(10, 100, 600, 100 + k, k % 15).withEnd());
    const ToolRun r = publish(dir, "plates -o site --previous plates -j 8");
    ASSERT_EQ(r.status, 0) << r.errors;
    // The total is 3 samples + 60 = 63, and the one airport is the samples', since the made plates
    // name none. Both sides are the same folder, so all three counts must be 0; a plate lost while
    // several threads read would turn up in them.
    EXPECT_EQ(messages(r.errors), std::vector<std::string>{
        "plate-tool: published 63 plates of 1 airport into 'site': 0 added, 0 changed, 0 removed"});
}

// ---------------------------------------------------------------------------------------------
// The booklets.

#ifdef QUORVAN_HAVE_POPPLER_CPP
struct Outline {
    std::string title;
    // The type holds a vector of itself, which std::vector allows since C++17 although the type is
    // not complete at this point.
    std::vector<Outline> children;
};

// Copies the tree below the item, without the item itself, into plain strings that outlive the
// document. It calls itself for each child and ends at an entry without children. The item must
// not be null.
std::vector<Outline> outlineOf(const poppler::toc_item* item) {
    std::vector<Outline> out;
    for (const poppler::toc_item* child : item->children()) {
        // byte_array is a vector of char without a closing zero, so the string is built from its
        // range and not from a pointer.
        const poppler::byte_array title = child->title().to_utf8();
        out.push_back({std::string(title.begin(), title.end()), outlineOf(child)});
    }
    return out;
}

// The label of each page, in order.
std::vector<std::string> pageLabelsOf(const poppler::document& document) {
    std::vector<std::string> labels;
    for (int i = 0; i < document.pages(); ++i) {
        // create_page hands over a page that the caller must delete. The temporary unique_ptr
        // lives to the end of the statement, long enough for the label to be read and copied.
        const poppler::byte_array label = std::unique_ptr<poppler::page>(document.create_page(i))->label().to_utf8();
        labels.emplace_back(label.begin(), label.end());
    }
    return labels;
}
#endif

std::string pdfText(const TemporaryDirectory& dir, const std::string& pdf, int page) {
    int status = 0;
    // The page is counted from 1 by its place in the file, not by its printed number: in a booklet
    // with one contents page, page 2 here is the one printed as "page 1". The "-" sends the text
    // to standard output.
    const std::string text = shellOutput(dir, "pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                          " " + quoted(pdf) + " -", status);
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value; after a
    // failure the caller gets whatever text there was.
    EXPECT_EQ(status, 0);
    return text;
}

// The words of the text, one space apart, a run of leader dots as "...".
std::string words(const std::string& text) {
    std::istringstream in(text);
    std::string out, word;
    while (in >> word) {
        // The first lone dot of a run becomes "..." and the following ones are dropped because the
        // text then ends with it: "RWY 27 . . . 7" gives "RWY 27 ... 7". The number of dots
        // depends on the width of the line and so does not matter.
        if (word == "." && out.ends_with("...")) continue;
        out += (out.empty() ? "" : " ") + (word == "." ? std::string("...") : word);
    }
    return out;
}

TEST(Booklet, ContentsHeadersFootersPicturesLabelsAndOutline) {
    // Asked before anything is published, so that a machine without these tools skips the test and
    // does not fail it.
    for (const char* tool : {"pdfinfo", "pdftotext", "pdfimages"})
        if (!haveProgram(tool)) GTEST_SKIP() << tool << " is missing (Debian package poppler-utils)";
    TemporaryDirectory dir;
    samplesIn(dir, "plates");
    const ToolRun r = publish(dir, "plates -o site --title 'Hartwick Valley' --effective 2027-01-28");
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string pdf = dir.file("site/booklets/QBRW.pdf");
    int status = 0;
    const std::string info = shellOutput(dir, "pdfinfo " + quoted(pdf), status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(info.find("Title:           Hartwick Valley: BRANWELL (QBRW)\n"), std::string::npos) << info;
    // Only the effective date was given; the until date follows from it, 28 days later: 2027-01-28
    // gives 2027-02-25.
    EXPECT_NE(info.find("Subject:         The plates of BRANWELL (QBRW), effective 2027-01-28 until 2027-02-25\n"),
              std::string::npos) << info;
    // The date of creation is the moment in SOURCE_DATE_EPOCH and not the clock's, without which
    // the same plates could not give the same bytes twice.
    EXPECT_NE(info.find("CreationDate:    Sun Jan 31 00:00:00 2027 UTC\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           8\n"), std::string::npos) << "a contents page, then the plates' seven";
    // 5.5 by 8.5 inches at 72 points an inch: 396 by 612.
    EXPECT_NE(info.find("Page size:       396 x 612 pts"), std::string::npos);

    // The contents: each airport and plate, the page it starts on after leader dots.
    EXPECT_EQ(words(pdfText(dir, pdf, 1)),
              "Hartwick Valley Effective 2027-01-28 until 2027-02-25 Contents BRANWELL (QBRW) ... 1 AIRPORT DIAGRAM (BRWAPT.KDR) ... 1 "
              "TOVAK2 DEPARTURE (BRWSID.KDR) ... 2 ILS OR LOC RWY 27 (BRWILS27.KDR) ... 7 contents, page i of i");
    // The second page of the file carries the printed number 1, and the "of 7" leaves the contents
    // page out.
    EXPECT_EQ(words(pdfText(dir, pdf, 2)),
              "Hartwick Valley Effective 2027-01-28 until 2027-02-25 BRANWELL (QBRW) AIRPORT DIAGRAM BRWAPT.KDR page 1 of 7");
    // The diagram is printed page 1 and the departure's five sheets are 2 to 6, so its third text
    // page is printed page 4, the fifth page of the file.
    EXPECT_EQ(words(pdfText(dir, pdf, 5)),
              "Hartwick Valley Effective 2027-01-28 until 2027-02-25 BRANWELL (QBRW) TOVAK2 DEPARTURE BRWSID.KDR, text page 3 page 4 of 7");

    // Each picture as the render draws it in the paper palette, as wide as the margins allow.
    std::string list = shellOutput(dir, "pdfimages -list " + quoted(pdf), status);
    // Two lines of heading and then one for each picture: seven in all, so the contents page has
    // none and no picture brings a separate mask.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2 + 7) << list;
    EXPECT_NE(list.find("640   751  index   1   4  image  no"), std::string::npos) << "4 bits a pixel, as the PNG holds them: " << list;
    // The margins leave nine tenths of the width: 5.5 x 0.9 = 4.95 inches, and 640 / 4.95 is about
    // 129 pixels an inch, the same both ways, so the picture is not stretched.
    EXPECT_TRUE(std::regex_search(list, std::regex(" 129 +129 "))) << "640 pixels across 5.5 in less its margins: " << list;
    // Writes the pictures in page order as held-000.png, held-001.png and so on, numbered from 0,
    // which the loop below relies on.
    shellOutput(dir, "pdfimages -png " + quoted(pdf) + " held", status);
    // In the order of the booklet, so that entry k belongs to picture k. This is the order of the
    // contents page, not that of the file names: BRWSID comes before BRWILS27.
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"BRWAPT.KDR", ""}, {"BRWSID.KDR", "--page 1"}, {"BRWSID.KDR", "--page 2"}, {"BRWSID.KDR", "--page 3"},
        {"BRWSID.KDR", "--page 4"}, {"BRWSID.KDR", "--page 5"}, {"BRWILS27.KDR", ""}};
    for (size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE(pages[k].first + " " + pages[k].second);
        ASSERT_EQ(plateTool(dir, "render plates/" + pages[k].first + " " + pages[k].second +
                                     " --palette paper -o paper.png").status, 0);
        PalettePicture want;
        ASSERT_TRUE(test::readPalettePng(dir.file("paper.png"), want));
        RgbaPicture held;
        char name[32];
        std::snprintf(name, sizeof name, "held-%03zu.png", k);
        ASSERT_TRUE(test::readRgbaPng(dir.file(name), held));
        // The size is settled before the loops read 640 by 751 pixels by position.
        ASSERT_EQ(held.width, 640);
        ASSERT_EQ(held.height, 751);
        // Wrong pixels are counted and reported once; an expectation for each of the 480640 pixels
        // could flood the output.
        int wrong = 0;
        for (int y = 0; y < 751; ++y)
            for (int x = 0; x < 640; ++x) {
                // The render's PNG holds indices into a palette while the picture from the PDF is
                // read as colours, so each index is looked up first. The comparison holds even if
                // the two palettes are ordered differently.
                const auto& rgb = want.palette[want.at(x, y)];
                const auto& p = held.at(x, y);
                wrong += p[0] != rgb[0] || p[1] != rgb[1] || p[2] != rgb[2];
            }
        EXPECT_EQ(wrong, 0);
    }

#ifdef QUORVAN_HAVE_POPPLER_CPP
    // The loader hands over a document that the caller owns, or null if the file cannot be read,
    // hence the check before its use.
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf));
    ASSERT_NE(document, nullptr);
    const std::vector<std::string> labels = pageLabelsOf(*document);
    // The contents page is numbered in Roman figures, so that the label of every plate page is the
    // number printed on it.
    EXPECT_EQ(labels, (std::vector<std::string>{"i", "1", "2", "3", "4", "5", "6", "7"}));
    std::unique_ptr<poppler::toc> toc(document->create_toc());
    ASSERT_NE(toc, nullptr);
    const std::vector<Outline> outline = outlineOf(toc->root());
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[0].title, "Contents");
    EXPECT_EQ(outline[1].title, "BRANWELL (QBRW)");
    ASSERT_EQ(outline[1].children.size(), 3u);
    EXPECT_EQ(outline[1].children[0].title, "AIRPORT DIAGRAM (BRWAPT.KDR)");
    EXPECT_EQ(outline[1].children[1].title, "TOVAK2 DEPARTURE (BRWSID.KDR)");
    EXPECT_EQ(outline[1].children[2].title, "ILS OR LOC RWY 27 (BRWILS27.KDR)");
    // Four entries for five sheets: the plate's own entry leads to its first text page, and the
    // entries below it begin with the second.
    ASSERT_EQ(outline[1].children[1].children.size(), 4u);
    EXPECT_EQ(outline[1].children[1].children[0].title, "Text page 2");
#endif
}

// A plate's own PDF: a sheet for each picture without a contents page, its outline the plate and
// its text pages; made again with its page when the set's dates change, though the plate did not.
TEST(Booklet, APlatesOwnPdfIsItsSheetsAndFollowsTheSetsDates) {
    if (!haveProgram("pdfinfo") || !haveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is missing";
    TemporaryDirectory dir;
    samplesIn(dir, "plates");
    ASSERT_EQ(publish(dir, "plates -o site --title 'Hartwick Valley' --effective 2027-01-28").status, 0);
    const std::string pdf = dir.file("site/plates/QBRW/tovak2-departure.pdf");
    int status = 0;
    const std::string info = shellOutput(dir, "pdfinfo " + quoted(pdf), status);
    EXPECT_NE(info.find("Title:           TOVAK2 DEPARTURE, BRANWELL (QBRW)\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Subject:         A plate of Hartwick Valley, effective 2027-01-28 until 2027-02-25\n"),
              std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           5\n"), std::string::npos) << "text page 1, and the four others holding text";
    EXPECT_NE(info.find("Page size:       396 x 612 pts"), std::string::npos);
    // Without a contents page the first sheet of the file is also printed page 1, unlike in the
    // booklet.
    EXPECT_EQ(words(pdfText(dir, pdf, 1)),
              "Hartwick Valley Effective 2027-01-28 until 2027-02-25 BRANWELL (QBRW) TOVAK2 DEPARTURE BRWSID.KDR, text page 1 page 1 of 5");
    EXPECT_EQ(words(pdfText(dir, pdf, 5)),
              "Hartwick Valley Effective 2027-01-28 until 2027-02-25 BRANWELL (QBRW) TOVAK2 DEPARTURE BRWSID.KDR, text page 5 page 5 of 5");
    const std::string page = readFile(dir.file("site/plates/QBRW/tovak2-departure.html"));
    EXPECT_NE(page.find("5 sheets of 5.5x8.5 paper"), std::string::npos) << "the page names what the PDF holds";
    // Published again into the same folder with another date and the same plates. Equal plate
    // bytes are therefore not enough to keep a PDF: what is printed around the picture counts as
    // well.
    ASSERT_EQ(publish(dir, "plates -o site --title 'Hartwick Valley' --effective 2027-02-25").status, 0);
    EXPECT_EQ(words(pdfText(dir, pdf, 1)),
              "Hartwick Valley Effective 2027-02-25 until 2027-03-25 BRANWELL (QBRW) TOVAK2 DEPARTURE BRWSID.KDR, text page 1 page 1 of 5");
    // Now the paper alone changes, which must make the PDF anew in the same way.
    ASSERT_EQ(publish(dir, "plates -o site --title 'Hartwick Valley' --effective 2027-02-25 --paper a4").status, 0);
    EXPECT_NE(shellOutput(dir, "pdfinfo " + quoted(pdf), status).find("Page size:       595.28 x 841.89 pts"), std::string::npos);
#ifdef QUORVAN_HAVE_POPPLER_CPP
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf));
    ASSERT_NE(document, nullptr);
    const std::vector<std::string> labels = pageLabelsOf(*document);
    // Plain numbers from the first sheet on, with no Roman part.
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    std::unique_ptr<poppler::toc> toc(document->create_toc());
    ASSERT_NE(toc, nullptr);
    const std::vector<Outline> outline = outlineOf(toc->root());
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].title, "BRANWELL (QBRW)");
    ASSERT_EQ(outline[0].children.size(), 1u);
    EXPECT_EQ(outline[0].children[0].title, "TOVAK2 DEPARTURE (BRWSID.KDR)");
    // The tree is airport, plate, text pages 2 to 5, the same shape as in the booklet but without
    // the entry for the contents.
    EXPECT_EQ(outline[0].children[0].children.size(), 4u);
#endif
}

// Names with the PDF's delimiters, markup, characters WinAnsi lacks and bytes that are not UTF-8
// reach the outline and the pages as text.
TEST(Booklet, NamesAndTextsOfAnyBytesAreTextInTheOutlineAndOnThePage) {
    if (!haveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils is missing";
    TemporaryDirectory dir;
    fs::create_directories(dir.path() / "plates");
    // Each part tries something: quotes and angle brackets are markup in HTML, brackets delimit
    // strings in PDF, %41 would turn into A if decoded by mistake, and the byte ff cannot occur in
    // UTF-8. The full stop ends the hex escape, as it is no hex digit.
    const std::string name = "A \"B\" <C> (%41) \xff.KDR";
    writeFile(dir.file("plates/" + name), PlateBytes(2)
                                              .text(532, 1, 0, 14, "<B> (A) \\ & ]]>")
                                              .text(532, 10, 0, 14, "X) \\ (QZZZ)")
                                              .withEnd());
    // The single quotes are for the shell, within which a backslash is an ordinary character, so
    // the title ends in one backslash. In a PDF string it would escape the closing bracket if
    // written as it stands.
    const ToolRun r = publish(dir, "plates -o site --title '(Set) <x> \\'");
    ASSERT_EQ(r.status, 0) << r.errors;
    const std::string pdf = dir.file("site/booklets/QZZZ.pdf");
    // On the page, in WinAnsi: the arrow that & stands for and U+FFFD have no code there.
    EXPECT_EQ(words(pdfText(dir, pdf, 2)),
              "(Set) <x> \\ Effective 2027-01-31 until 2027-02-28 X) \\ (QZZZ) <B> (A) \\ ? ]]> A \"B\" <C> (%41) ?.KDR page 1 of 1");
#ifdef QUORVAN_HAVE_POPPLER_CPP
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(pdf));
    ASSERT_NE(document, nullptr);
    std::unique_ptr<poppler::toc> toc(document->create_toc());
    ASSERT_NE(toc, nullptr);
    const std::vector<Outline> outline = outlineOf(toc->root());
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_EQ(outline[1].title, "X) \\ (QZZZ)");
    ASSERT_EQ(outline[1].children.size(), 1u);
    // The outline is not bound to the page's encoding, so here the same two characters are kept:
    // the arrow U+2193, and U+FFFD for the byte that is not UTF-8.
    EXPECT_EQ(outline[1].children[0].title, "<B> (A) \\ \u2193 ]]> (A \"B\" <C> (%41) \uFFFD.KDR)");
    const poppler::byte_array title = document->info_key("Title").to_utf8();
    // The booklet's title joins the set's title and the airport's name, and both hold brackets and
    // a backslash that have to come back unchanged.
    EXPECT_EQ(std::string(title.begin(), title.end()), "(Set) <x> \\: X) \\ (QZZZ)");
#endif
}

TEST(Booklet, EachPaperSizeAndTheScreensColoursOnRequest) {
    if (!haveProgram("pdfinfo") || !haveProgram("pdfimages")) GTEST_SKIP() << "poppler-utils is missing";
    TemporaryDirectory dir;
    samplesIn(dir, "plates");
    const struct {
        const char* paper;
        const char* size;
        // For letter: 8.5 x 0.9 = 7.65 inches, and 640 / 7.65 = 83.7, shown as 84. For a4: 8.27 x
        // 0.9 = 7.44 inches gives 86.
        int ppi; // 640 pixels across the page less its margins (a twentieth of its width on each side)
    } cases[] = {{"5.5x8.5", "396 x 612", 129}, {"a5", "419.53 x 595.28", 122}, {"a4", "595.28 x 841.89", 86},
                 {"letter", "612 x 792", 84}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        // The site goes before each size, so every booklet is made from nothing and none can be
        // taken from the size before.
        fs::remove_all(dir.path() / "site");
        ASSERT_EQ(publish(dir, std::string("plates -o site --paper ") + c.paper).status, 0);
        int status = 0;
        const std::string info = shellOutput(dir, "pdfinfo site/booklets/whole-set.pdf", status);
        EXPECT_NE(info.find(std::string("Page size:       ") + c.size + " pts"), std::string::npos) << info;
        const std::string list = shellOutput(dir, "pdfimages -list site/booklets/whole-set.pdf", status);
        // The spaces around both numbers keep 84 from matching inside a longer number, and the
        // same value twice means equal scale across and down.
        EXPECT_TRUE(std::regex_search(list, std::regex(" " + std::to_string(c.ppi) + " +" + std::to_string(c.ppi) + " ")))
            << list;
    }
    ASSERT_EQ(publish(dir, "plates -o screen --palette screen").status, 0);
    int status = 0;
    // Page 2 alone is taken out, the first after the contents, and it holds the airport diagram.
    // The one picture found is numbered from 0, hence held-000.png below.
    shellOutput(dir, "pdfimages -png -f 2 -l 2 screen/booklets/QBRW.pdf held", status);
    // No palette is named here: the render's own default is the screen palette, which the booklet
    // must match.
    ASSERT_EQ(plateTool(dir, "render plates/BRWAPT.KDR -o screen.png").status, 0);
    PalettePicture want;
    ASSERT_TRUE(test::readPalettePng(dir.file("screen.png"), want));
    RgbaPicture held;
    ASSERT_TRUE(test::readRgbaPng(dir.file("held-000.png"), held));
    EXPECT_EQ(held.at(0, 0)[0], want.palette[want.at(0, 0)][0]);
    int wrong = 0;
    // Each difference adds 1, so the sum is the number of pixels that differ in this channel.
    for (int y = 0; y < 751; ++y)
        for (int x = 0; x < 640; ++x) wrong += held.at(x, y)[2] != want.palette[want.at(x, y)][2];
    EXPECT_EQ(wrong, 0) << "--palette screen: the booklets in the screen's colours";
}

// The index's thumbnails are those of plate-tool thumbnail -s 128, in the site's palette.
TEST(Publish, TheThumbnailsAreThoseOfTheThumbnailer) {
    TemporaryDirectory dir;
    samplesIn(dir, "plates");
    // Two palettes, since the thumbnails have to follow the option of the site and not a fixed
    // choice.
    for (const char* palette : {"screen", "paper"}) {
        SCOPED_TRACE(palette);
        fs::remove_all(dir.path() / "site");
        ASSERT_EQ(publish(dir, std::string("plates -o site --palette ") + palette).status, 0);
        // Pairs each plate file with the name its pictures have in the site, which comes from the
        // plate's title and not from its file.
        for (const auto& [name, slug] : {std::pair{"BRWAPT", "airport-diagram"}, std::pair{"BRWSID", "tovak2-departure"}}) {
            ASSERT_EQ(plateTool(dir, std::string("thumbnail -s 128 --palette ") + palette + " plates/" + name +
                                         ".KDR thumb.png").status, 0);
            // The files are compared and not the pixels, so both commands must scale the picture
            // and write the PNG in the same way.
            EXPECT_EQ(readFile(dir.file(std::string("site/plates/QBRW/") + slug + "_thumb.png")), readFile(dir.file("thumb.png")));
        }
    }
}

} // namespace
} // namespace quorvan
