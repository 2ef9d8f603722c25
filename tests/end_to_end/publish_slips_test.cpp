// What keeps a slip of the chart maker's from reaching readers, through the real plate-tool
// publish: a set of nothing, or one that leaves out much of the site it replaces, is refused;
// a dry run says what would happen and writes nothing; two publishes into one site never mix;
// SITE_DIR that a site cannot replace whole is refused at once; a file that cannot be written is
// named with its reason, and the site before is never written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/plate_bytes.h"
#include "end_to_end/publish_support.h"
#include "support/plate_tool_run.h"
#include "support/program_run.h"
#include "support/test_state.h"
#include "tools/publish/sha256.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::filesOf;
using test::kSamples;
using test::messages;
using test::nameBeginningWith;
using test::namesBelow;
using test::PlateBytes;
using test::publish;
using test::quoted;
using test::readFile;
using test::samplesIn;
using test::statesOf;
using test::TemporaryDirectory;
using test::ToolRun;
using test::writeFile;

// A plate whose header strip names nothing, drawn its own way (`k`): known by its file's name.
std::string unnamedPlate(int k) {
    // The second and fourth numbers move with `k`, so plates of different `k` get different lines
    // and cannot pass for each other: k = 1 gives 37 and 689, k = 17 gives 149 and 513. The last
    // number wraps within 1 to 14; at k = 14 it is back to 1. The arithmetic is done in int, hence
    // the casts.
    return PlateBytes(2)
        .line(10, static_cast<uint16_t>(30 + 7 * k), 630, static_cast<uint16_t>(700 - 11 * k), static_cast<uint8_t>(1 + k % 14))
        .withEnd();
}

std::string revisedAirportDiagram() {
    std::string apt = readFile(kSamples + "/BRWAPT.KDR");
    // Old and new text are both 11 characters, so the file keeps its length and only the frequency
    // differs. Should the sample ever lose this text, find gives npos and replace throws
    // std::out_of_range, so a test cannot go on with a plate that was not revised.
    apt.replace(apt.find("ATIS 127.35"), 11, "ATIS 127.40");
    return apt;
}

// "P01.KDR".
std::string numbered(char letter, int k) {
    char name[16];
    // Two digits with a leading zero make the order of names the order of numbers, P02 before P10,
    // for `k` from 0 to 99. The expected messages that list left-out plates lean on that order.
    std::snprintf(name, sizeof name, "%c%02d.KDR", letter, k);
    return name;
}

// plate-tool publish `arguments`, without a shell, in `dir`: standard output kept too.
test::ProgramRun publishRun(const TemporaryDirectory& dir, const std::vector<std::string>& arguments) {
    test::ProgramStart start;
    start.arguments = {QUORVAN_PLATE_TOOL, "publish"};
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    start.directory = dir.path().string();
    // A fixed SOURCE_DATE_EPOCH keeps the clock out of what the run makes and says, so the
    // expected lines can be compared word for word.
    start.environment = {{"SOURCE_DATE_EPOCH", "1801353600"}};
    start.standardOutput = "";
    return test::runProgram(start);
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) { return messages(text); }

// ---------------------------------------------------------------------------------------------
// Nothing lost by a slip.

TEST(PublishSlips, ASetOfNoPlateIsRefusedAndTheSiteLeftAsItWas) {
    // Two refusals are told apart: a folder where no name ends in .kdr, in either case of letters,
    // and one that has such names but not one file that reads as a plate. In the second, each
    // file's own complaint comes first. BIG.KDR begins with "KDR" on purpose: at 20003 bytes, it
    // is its length that is refused and not its beginning.
    const struct {
        const char* what;
        std::function<void(const fs::path& plates)> fill;
        std::vector<std::string> lines;
    } cases[] = {
        {"an empty folder", [](const fs::path&) {},
         {"plate-tool: 'next' holds no plate files (names ending in .kdr): no site made"}},
        {"the wrong folder", [](const fs::path& plates) {
             writeFile((plates / "README.txt").string(), "notes");
             writeFile((plates / "chart.pdf").string(), "%PDF");
             // A subfolder without the plate ending is passed over in silence, while the folder
             // A.KDR in a later case counts as a plate file that cannot be read.
             fs::create_directories(plates / "old");
         },
         {"plate-tool: 'next' holds no plate files (names ending in .kdr): no site made"}},
        {"only a file that is no plate", [](const fs::path& plates) { writeFile((plates / "NOTES.KDR").string(), "notes\n"); },
         {"plate-tool: 'NOTES.KDR': not a plate file: it does not begin with \"KDR\": skipped",
          "plate-tool: none of the plate files of 'next' could be read: no site made"}},
        {"only files that cannot be read", [](const fs::path& plates) { fs::create_directories(plates / "A.KDR"); },
         {"plate-tool: cannot read the plate file 'next/A.KDR': is a folder",
          "plate-tool: none of the plate files of 'next' could be read: no site made"}},
        {"only a file longer than a plate file",
         [](const fs::path& plates) { writeFile((plates / "BIG.KDR").string(), "KDR" + std::string(20000, '\0')); },
         {"plate-tool: 'BIG.KDR': not a plate file: longer than the 12006 bytes a plate file holds",
          "plate-tool: none of the plate files of 'next' could be read: no site made"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        samplesIn(dir, "plates");
        // A good site must stand first, or there would be nothing for the refused publishes below
        // to damage.
        ASSERT_EQ(publish(dir, "plates -o site").status, 0);
        // The folder is made even for the case that fills in nothing, so that the refusal is for
        // an empty folder and not for a missing one.
        fs::create_directories(dir.path() / "next");
        c.fill(dir.path() / "next");
        const auto site = statesOf(dir.path() / "site");
        // The same lines are expected all three ways: replacing a site, replacing it with removals
        // allowed, and making a new one. --allow-removals therefore lets a set shrink but never
        // lets it vanish.
        for (const char* args : {"next -o site", "next -o site --allow-removals", "next -o new"}) {
            SCOPED_TRACE(args);
            const ToolRun r = publish(dir, args);
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(messages(r.errors), c.lines);
            EXPECT_EQ(test::changesBetween(site, statesOf(dir.path() / "site")), "");
            EXPECT_FALSE(fs::exists(dir.path() / "new"));
            // The lock file is named after the site, with a dot before and .lock after, and lies
            // beside it. Its absence shows that the plates were checked first, so a refused set
            // leaves no trace in the parent folder.
            EXPECT_FALSE(fs::exists(dir.path() / ".new.lock")) << "refused before the lock is taken";
        }
    }
}

// Each case publishes the full set, changes the plates folder and publishes again into the same
// site. The limit is strict: 2 of 20 is exactly a tenth and passes, 3 of 20 is refused. A plate
// counts as left out by what it is, not only by its file's name, so renamed plates do not count.
TEST(PublishSlips, ASetThatLeavesOutMoreThanATenthOfTheSiteIsRefusedUnlessAllowed) {
    // The site: the samples and 17 more, 20 plates.
    const struct {
        const char* what;
        std::function<void(const fs::path& plates)> change;
        const char* options;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"a tenth left out", [](const fs::path& p) { fs::remove(p / "P01.KDR"), fs::remove(p / "P02.KDR"); }, "", 0,
         {"plate-tool: published 18 plates of 1 airport into 'site'"}},
        {"more than a tenth",
         [](const fs::path& p) {
             // Three is the smallest number over the limit for 20 plates, and few enough for the
             // message to name them all.
             for (int k = 1; k <= 3; ++k) fs::remove(p / numbered('P', k));
         },
         "", 2,
         {"plate-tool: the set leaves out 3 of the 20 plates of 'site' (more than a tenth): 'P01.KDR', 'P02.KDR', "
          "'P03.KDR'; --allow-removals publishes it so: no site made"}},
        {"many more, the first few named",
         [](const fs::path& p) {
             // Seven go past what the message lists: it names five in order and counts the other
             // two as "and 2 more".
             for (int k = 1; k <= 7; ++k) fs::remove(p / numbered('P', k));
         },
         "", 2,
         {"plate-tool: the set leaves out 7 of the 20 plates of 'site' (more than a tenth): 'P01.KDR', 'P02.KDR', "
          "'P03.KDR', 'P04.KDR', 'P05.KDR' and 2 more; --allow-removals publishes it so: no site made"}},
        {"many more, allowed",
         [](const fs::path& p) {
             // The same seven removals as in the case before, so that the option alone makes the
             // difference: 20 less 7 leaves 13 published.
             for (int k = 1; k <= 7; ++k) fs::remove(p / numbered('P', k));
         },
         "--allow-removals", 0, {"plate-tool: published 13 plates of 1 airport into 'site'"}},
        {"revisions under new names are no removals",
         [](const fs::path& p) {
             // One plate changes both its name and its content, the two below only their names.
             // All three say in their header what they are, so they are matched with the old ones,
             // and the count stays at 20 with nothing left out.
             fs::remove(p / "BRWAPT.KDR");
             writeFile((p / "BRWAPT2.KDR").string(), revisedAirportDiagram());
             fs::rename(p / "BRWSID.KDR", p / "BRWSID2.KDR");
             fs::rename(p / "BRWILS27.KDR", p / "ILS27.KDR");
         },
         "", 0, {"plate-tool: published 20 plates of 1 airport into 'site'"}},
        {"files that cannot be read are left out",
         [](const fs::path& p) {
             // The file has to go before a folder can take its name. The name is then still in the
             // plates folder but cannot be read, and it must count as a removal just like a
             // missing file: a read failure may not thin out the site unnoticed.
             for (int k = 1; k <= 3; ++k) fs::remove(p / numbered('P', k)), fs::create_directories(p / numbered('P', k));
         },
         "", 2,
         {"plate-tool: cannot read the plate file 'plates/P01.KDR': is a folder",
          "plate-tool: cannot read the plate file 'plates/P02.KDR': is a folder",
          "plate-tool: cannot read the plate file 'plates/P03.KDR': is a folder",
          "plate-tool: the set leaves out 3 of the 20 plates of 'site' (more than a tenth): 'P01.KDR', 'P02.KDR', "
          "'P03.KDR'; --allow-removals publishes it so: no site made"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        const fs::path plates = samplesIn(dir, "plates");
        for (int k = 1; k <= 17; ++k) writeFile((plates / numbered('P', k)).string(), unnamedPlate(k));
        ASSERT_EQ(publish(dir, "plates -o site").status, 0);
        // Recorded before the change, which touches the plates folder alone, so any difference
        // found later was made by the second publish.
        const auto site = statesOf(dir.path() / "site");
        c.change(plates);
        const ToolRun r = publish(dir, std::string("plates -o site ") + c.options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(messages(r.errors), c.lines);
        // The old site is compared only after a refusal; a publish that succeeds replaces it.
        if (c.status == 2) {
            EXPECT_EQ(test::changesBetween(site, statesOf(dir.path() / "site")), "") << "the site as it was";
        }
    }
}

// Both sets hold 4 plates, and the two samples that stay the same get no line. Leaving out
// OTHER.KDR is 1 of 4, well over a tenth, so replacing 'site' needs --allow-removals. With
// --previous and a new folder the same removal is listed but not refused, since no site there
// would lose a plate. The refused case still lists its changes on standard output and repeats the
// reason on standard error.
TEST(PublishSlips, ADryRunSaysWhatAPublishWouldDoAndWritesNothing) {
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> out, errors;
    } cases[] = {
        {"into a new folder", {"plates", "-o", "new", "--dry-run"}, 0,
         {"added 'BRWAPT.KDR': AIRPORT DIAGRAM, BRANWELL (QBRW)", "added 'BRWSID.KDR': TOVAK2 DEPARTURE, BRANWELL (QBRW)",
          "added 'BRWILS27.KDR': ILS OR LOC RWY 27, BRANWELL (QBRW)", "added 'OTHER.KDR': OTHER.KDR, Other plates",
          "would publish 4 plates of 1 airport into 'new': 4 added, 0 changed, 0 removed"},
         {}},
        {"into the site before", {"next", "-o", "site", "--dry-run", "--allow-removals"}, 0,
         {"added 'NEW.KDR': NEW ONE, ELSEWHERE (QELS)", "changed 'BRWAPT2.KDR' (was 'BRWAPT.KDR'): AIRPORT DIAGRAM, BRANWELL (QBRW)",
          "removed 'OTHER.KDR': OTHER.KDR, Other plates",
          "would publish 4 plates of 2 airports into 'site': 1 added, 1 changed, 1 removed"},
         {}},
        {"against a previous set, into a new folder", {"next", "-o", "new", "--previous", "site", "--dry-run"}, 0,
         {"added 'NEW.KDR': NEW ONE, ELSEWHERE (QELS)", "changed 'BRWAPT2.KDR' (was 'BRWAPT.KDR'): AIRPORT DIAGRAM, BRANWELL (QBRW)",
          "removed 'OTHER.KDR': OTHER.KDR, Other plates",
          "would publish 4 plates of 2 airports into 'new': 1 added, 1 changed, 1 removed"},
         {}},
        {"a publish that would be refused", {"next", "-o", "site", "--dry-run"}, 2,
         {"added 'NEW.KDR': NEW ONE, ELSEWHERE (QELS)", "changed 'BRWAPT2.KDR' (was 'BRWAPT.KDR'): AIRPORT DIAGRAM, BRANWELL (QBRW)",
          "removed 'OTHER.KDR': OTHER.KDR, Other plates",
          "would refuse to publish into 'site': the set leaves out 1 of the 4 plates of 'site' (more than a tenth): "
          "'OTHER.KDR'; --allow-removals publishes it so: no site made"},
         {"plate-tool: the set leaves out 1 of the 4 plates of 'site' (more than a tenth): 'OTHER.KDR'; --allow-removals "
          "publishes it so: no site made"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        const std::string plates = samplesIn(dir, "plates");
        writeFile(plates + "/OTHER.KDR", unnamedPlate(1));
        ASSERT_EQ(publish(dir, "plates -o site").status, 0);
        // The next cycle: BRWAPT revised under a new name, OTHER gone, NEW added.
        const std::string next = samplesIn(dir, "next");
        // BRWAPT leaves under its old name and comes back revised as BRWAPT2. It must be reported
        // as one change with "was", not as a removal and an addition.
        fs::remove(next + "/BRWAPT.KDR");
        writeFile(next + "/BRWAPT2.KDR", revisedAirportDiagram());
        // The header names another airport, which makes the set one of 2 airports. OTHER.KDR names
        // none and goes under "Other plates", so it does not add to that count.
        writeFile(next + "/NEW.KDR", PlateBytes(1).text(532, 1, 0, 14, "NEW ONE").text(532, 10, 0, 14, "ELSEWHERE (QELS)").withEnd());
        // Removed before the names and states are recorded, so that this leftover of the setup is
        // in neither of them.
        fs::remove(dir.path() / "stderr.txt");
        // Names and states are both kept for the comparison after the run: the names show up a new
        // folder or lock file, the states a file rewritten in place.
        const std::vector<std::string> names = namesBelow(dir.path());
        const auto states = statesOf(dir.path());

        const test::ProgramRun run = publishRun(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_EQ(linesOf(run.out), c.out);
        EXPECT_EQ(messages(run.errors), c.errors);
        EXPECT_EQ(namesBelow(dir.path()), names) << "no folder made, no lock file, nothing beside the site";
        EXPECT_EQ(test::changesBetween(states, statesOf(dir.path())), "") << "every file as it was, to its time";
    }
}

// ---------------------------------------------------------------------------------------------
// One publish at a time.

// The plate files' SHA-256 as the site's index.json says them, and the site's copies of them.
void expectPlatesAsTheIndexSays(const fs::path& site) {
    // This finds a mixed site that a look at the names would miss: the racing sets use the same
    // file names, so an index from one publish beside a plate from the other shows only as a
    // SHA-256 that does not agree.
    const Json index = Json::parse(readFile((site / "index.json").string()));
    for (const Json& p : index["plates"]) {
        std::string copy;
        for (const std::string file : p["files"])
            if (file.ends_with(".KDR")) copy = readFile((site / file).string());
        EXPECT_EQ(hexOf(sha256Of(copy)), p["sha256"]) << p["file"];
    }
}

// Plate `k` of a set of routes drawn every which way, as of `revision`.
std::string routePlate(int k, int revision) {
    PlateBytes plate(2);
    plate.text(532, 1, 0, 14, "ROUTE " + std::to_string(k)).text(532, 10, 0, 14, "RACE (QRCE)");
    // The seed depends on `k` alone and not on the revision, so two revisions of a plate start
    // from the same numbers and are told apart by the revision text. Unsigned arithmetic wraps by
    // definition, so the large products are harmless.
    uint32_t seed = static_cast<uint32_t>(k) * 2654435761u + 1;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few steps, so they are shifted out
        // before the remainder is taken. The result runs from 0 to below - 1.
        return (seed >> 8) % below;
    };
    // The ranges keep the lines within bounds: first and third numbers 1 to 637, second and fourth
    // 20 to 459, the last 1 to 14.
    for (int i = 0; i < 80; ++i)
        plate.line(static_cast<uint16_t>(1 + next(637)), static_cast<uint16_t>(20 + next(440)), static_cast<uint16_t>(1 + next(637)),
                   static_cast<uint16_t>(20 + next(440)), static_cast<uint8_t>(1 + next(14)));
    // Revision 0 would add no text; the race uses 1 and 2, so both of its sets carry one.
    if (revision) plate.text(10, 700, 0, 12, "REVISION " + std::to_string(revision));
    return plate.withEnd();
}

// Each set is first published alone to get a reference. Then both are started at once into one
// site, 50 rounds waiting and 50 with --no-wait, and after each round the site must equal one of
// the references file for file. Which one is left open, as either publish may come last.
TEST(PublishLock, TwoPublishesIntoOneSiteStartedTogetherGiveOneSetWhole) {
    TemporaryDirectory dir;
    // Two sets of the same plate files, each revised in the other.
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    const std::string a = dir.file("a"), b = dir.file("b");
    for (int k = 1; k <= 30; ++k) {
        writeFile(a + "/" + numbered('R', k), routePlate(k, 1));
        writeFile(b + "/" + numbered('R', k), routePlate(k, 2));
    }
    ASSERT_EQ(publish(dir, "a -o one-a").status, 0);
    ASSERT_EQ(publish(dir, "b -o one-b").status, 0);
    const auto setA = filesOf(dir.path() / "one-a"), setB = filesOf(dir.path() / "one-b");
    // If the two references were equal, the comparison in the rounds could not tell a mixed site
    // from a whole one.
    ASSERT_NE(setA, setB);
    const std::string waiting = "plate-tool: waiting for the other publish into 'site' to end";
    const std::string refused = "plate-tool: another publish into 'site' is at work (it holds '.site.lock'): no site made";
    for (const bool noWait : {false, true}) {
        SCOPED_TRACE(noWait ? "--no-wait" : "waiting");
        int overlapped = 0;
        for (int round = 0; round < 50; ++round) {
            SCOPED_TRACE(round);
            // Every other round into a new folder, the others replacing the site the round before made.
            if (round % 2 == 0) fs::remove_all(dir.path() / "site");
            const std::string tool = quoted(QUORVAN_PLATE_TOOL) + " publish ", options = " -o site --allow-removals -j 2" +
                                                                                std::string(noWait ? " --no-wait" : "");
            int status = 0;
            // Both publishes run in the background of one shell, and its wait holds the shell
            // until both have ended. A plain wait does not hand on their exit statuses, so each is
            // written to a file of its own and read from there.
            test::shellOutput(dir, "export " + std::string(test::kEpoch) + "; (" + tool + "a" + options + " 2>a.err; echo $? >a.status) & (" +
                                       tool + "b" + options + " 2>b.err; echo $? >b.status) & wait",
                              status);
            const int statusA = std::stoi(readFile(dir.file("a.status"))), statusB = std::stoi(readFile(dir.file("b.status")));
            const std::vector<std::string> errorsA = messages(readFile(dir.file("a.err"))),
                                           errorsB = messages(readFile(dir.file("b.err")));
            const auto site = filesOf(dir.path() / "site");
            EXPECT_TRUE(site == setA || site == setB) << "the site is one of the sets whole";
            expectPlatesAsTheIndexSays(dir.path() / "site");
            for (const auto& [status, errors, name] : {std::tuple{statusA, errorsA, "a"}, std::tuple{statusB, errorsB, "b"}}) {
                const std::string published = "plate-tool: published 30 plates of 1 airport into 'site'";
                // Status 2 is accepted only under --no-wait and only with the lock's own message,
                // so a publish that fails for some other reason still fails the test.
                if (status == 2) {
                    EXPECT_TRUE(noWait);
                    EXPECT_EQ(errors, std::vector<std::string>{refused}) << name;
                    ++overlapped;
                    continue;
                }
                EXPECT_EQ(status, 0) << name;
                ASSERT_FALSE(errors.empty()) << name;
                EXPECT_EQ(errors.back(), published) << name;
                // Two lines mean that this publish had to wait before it published, one line that
                // it found the lock free. The comparison adds 1 or 0 to the count.
                overlapped += errors.size() == 2;
                if (errors.size() == 2) {
                    EXPECT_EQ(errors[0], waiting) << name << ": said once";
                }
                EXPECT_LE(errors.size(), 2u) << name;
            }
            // The lock goes to one of the two, so even with --no-wait they may not both give up.
            EXPECT_TRUE(statusA == 0 || statusB == 0) << "one of them publishes";
        }
        // The count is printed and not checked, because how often the two meet depends on the
        // machine's timing.
        std::printf("%s: %d of 50 rounds overlapped\n", noWait ? "--no-wait" : "waiting", overlapped);
    }
    EXPECT_EQ(nameBeginningWith(dir.path(), ".site.publish-"), "") << "nothing left beside the site";
}

// Whether /proc/locks shows `pid` waiting for a lock of the file `inode`.
bool waitsForLock(pid_t pid, ino_t inode) {
    // Linux marks a blocked request in /proc/locks with "->" under the lock it waits for, followed
    // by the process and by device and inode. The space after the inode matters: without it inode
    // 12 would also match 123.
    const std::string locks = readFile("/proc/locks");
    const std::regex waiting("-> FLOCK +ADVISORY +WRITE +" + std::to_string(pid) + " +[0-9a-f]+:[0-9a-f]+:" +
                             std::to_string(inode) + " ");
    return std::regex_search(locks, waiting);
}

// The test takes the part of the other publish by holding the lock itself. That makes the overlap
// certain, where the race above leaves it to chance. First a --no-wait run has to refuse while the
// lock is held, then a plain run has to block until the lock is let go.
TEST(PublishLock, ASecondPublishWaitsSayingSoOnceOrWithNoWaitRefuses) {
    TemporaryDirectory dir;
    samplesIn(dir, "plates");
    ASSERT_EQ(publish(dir, "plates -o site").status, 0);
    const auto site = statesOf(dir.path() / "site");
    // Another publish at work: this test holding the lock.
    int held = ::open(dir.file(".site.lock").c_str(), O_RDWR | O_CLOEXEC);
    // The file is opened without O_CREAT, so this also shows that a finished publish leaves its
    // lock file in place. O_CLOEXEC keeps the descriptor out of the programs started below; a
    // flock lasts until the last copy of its descriptor is closed, so an inherited one would keep
    // the lock after this test lets go.
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct stat lock {};
    // The inode is what /proc/locks gives in place of a file name, so it is needed to recognise
    // the waiting process.
    ASSERT_EQ(::fstat(held, &lock), 0);

    const test::ProgramRun refused = publishRun(dir, {"plates", "-o", "site", "--no-wait"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(messages(refused.errors),
              std::vector<std::string>{"plate-tool: another publish into 'site' is at work (it holds '.site.lock'): no site made"});
    EXPECT_EQ(test::changesBetween(site, statesOf(dir.path() / "site")), "");

    test::ProgramStart start;
    start.arguments = {QUORVAN_PLATE_TOOL, "publish", "plates", "-o", "site"};
    start.directory = dir.path().string();
    start.environment = {{"SOURCE_DATE_EPOCH", "1801353600"}};
    bool waited = false;
    start.whileRunning = [&](pid_t pid) {
        // Until the kernel lists the process as blocked, nothing is let go. Releasing the lock
        // sooner could let the run take it without ever having waited.
        if (!waitsForLock(pid, lock.st_ino)) return false;
        // While it waits it makes nothing.
        EXPECT_EQ(nameBeginningWith(dir.path(), ".site.publish-"), "");
        waited = true;
        ::close(held);
        // Marks the descriptor as closed, so that the clean-up after the run does not close the
        // same number twice.
        held = -1;
        return true;
    };
    const test::ProgramRun run = test::runProgram(start);
    // Still open only if the run ended without being seen to wait; the check that follows then
    // fails and shows what the run said.
    if (held >= 0) ::close(held);
    EXPECT_TRUE(waited) << run.errors;
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(messages(run.errors), (std::vector<std::string>{"plate-tool: waiting for the other publish into 'site' to end",
                                                              "plate-tool: published 3 plates of 1 airport into 'site'"}));
}

// ---------------------------------------------------------------------------------------------
// SITE_DIR, a file that cannot be written, the site before.

TEST(PublishSitePlace, ASiteDirThatCannotBeReplacedWholeIsRefusedAtOnce) {
    TemporaryDirectory dir;
    samplesIn(dir, "plates");
    ASSERT_EQ(publish(dir, "plates -o site").status, 0);
    // The target is relative and so is looked up from the link's own folder, which makes 'current'
    // lead to the site just published.
    fs::create_directory_symlink("site", dir.path() / "current");
    const std::string here = dir.path().string();
    // Paths are refused on two grounds besides links: those written as '.', '..' at the end or
    // '/', and those which, spelled out in full, turn out to be the current folder or one above
    // it. The link is tried with a slash as well, because a trailing slash makes the system follow
    // it to the folder behind.
    const struct {
        const char* what;
        std::string arguments;
        std::string line;
    } cases[] = {
        {"a symbolic link", "plates -o current",
         "plate-tool: 'current' is a symbolic link, which a publish would replace with the site: give the folder it leads to"},
        {"a symbolic link, with a slash", "plates -o current/",
         "plate-tool: 'current/' is a symbolic link, which a publish would replace with the site: give the folder it leads to"},
        {"the current folder", "plates -o .",
         "plate-tool: '.' cannot be replaced whole, as a publish replaces its site: give the site a folder of its own"},
        {"the folder above", "plates -o plates/..",
         "plate-tool: 'plates/..' cannot be replaced whole, as a publish replaces its site: give the site a folder of its own"},
        {"the root", "plates -o /",
         "plate-tool: '/' cannot be replaced whole, as a publish replaces its site: give the site a folder of its own"},
        {"the current folder by its path", "plates -o " + quoted(here),
         "plate-tool: '" + here + "' holds the current folder, which a publish replaces: give the site a folder of its own"},
        {"a folder holding the current one", "plates -o " + quoted(dir.path().parent_path().string()),
         "plate-tool: '" + dir.path().parent_path().string() +
             "' holds the current folder, which a publish replaces: give the site a folder of its own"},
    };
    // Taken once for all the cases, so harm done by any of them would show in its own check and in
    // the later ones.
    const auto site = statesOf(dir.path() / "site");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> names = namesBelow(dir.path());
        const ToolRun r = publish(dir, c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(messages(r.errors), std::vector<std::string>{c.line});
        EXPECT_EQ(namesBelow(dir.path()), names) << "nothing made, beside it or in it";
        EXPECT_EQ(test::changesBetween(site, statesOf(dir.path() / "site")), "");
    }
}

// The name site.kdr has the ending of a plate file, and from the second round on it is a folder
// inside the plates folder, which would otherwise be reported as a plate file that cannot be read.
// Exactly one line is expected in both rounds, so it must be left out without a word.
TEST(PublishSitePlace, ASiteDirInsidePlatesDirIsPassedOverThereEvenNamedLikeAPlate) {
    TemporaryDirectory dir;
    samplesIn(dir, "plates");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "made" : "published again");
        const ToolRun r = publish(dir, "plates -o plates/site.kdr");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(messages(r.errors), std::vector<std::string>{"plate-tool: published 3 plates of 1 airport into 'plates/site.kdr'"});
    }
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "plates/site.kdr/plates/QBRW/airport-diagram.html"));
}

TEST(PublishMessages, AFileOfTheSiteThatCannotBeWrittenIsNamedWithItsReasonAndTheSiteBeforeIsNotWritten) {
    // A publish again that takes the unchanged plates' files from the site before as links and
    // draws BRWAPT again, under a file-size limit that one of its files does not fit.
    const struct {
        const char* what;
        // The limit is in bytes and holds for each file by itself, not for the sum: 12288 for the
        // page, 32768 for the booklet. The larger one lets the page through, so the publish gets
        // as far as the booklets.
        rlim_t limit;
        std::string line; // a regular expression
    } cases[] = {
        {"a plate's page", 12 * 1024, "plate-tool: cannot write 'site/plates/QBRW/airport-diagram\\.html': file too large: no site made"},
        // Written straight into the site being made, the whole set's booklet beside the airport's:
        // whichever reaches the limit first.
        {"a booklet", 32 * 1024, "plate-tool: cannot write 'site/booklets/(whole-set|QBRW)\\.pdf': file too large: no site made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory dir;
        const std::string plates = samplesIn(dir, "plates");
        ASSERT_EQ(publish(dir, "plates -o site").status, 0);
        const auto site = statesOf(dir.path() / "site");
        // Only this plate differs from the site before, so its page has to be written anew, while
        // the other plates' files can be linked.
        writeFile(plates + "/BRWAPT.KDR", revisedAirportDiagram());
        test::ProgramStart start;
        start.arguments = {QUORVAN_PLATE_TOOL, "publish", "plates", "-o", "site", "-j", "1"};
        start.directory = dir.path().string();
        start.environment = {{"SOURCE_DATE_EPOCH", "1801353600"}};
        start.fileSizeLimit = c.limit;
        const test::ProgramRun run = test::runProgram(start);
        EXPECT_EQ(run.status, 2);
        const std::vector<std::string> lines = messages(run.errors);
        // One failure gives one line, with no further complaints after it and no summary.
        ASSERT_EQ(lines.size(), 1u) << run.errors;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.line))) << lines[0];
        // Linking raises the link count of the old site's files, so the count too must be back
        // where it was: a link left behind by the failed publish would show here.
        EXPECT_EQ(test::changesBetween(site, statesOf(dir.path() / "site")), "") << "every file of the site as it was, to its time and its links";
        // The folder in which the new site was being made has to go as well, although the publish
        // stopped halfway.
        EXPECT_EQ(nameBeginningWith(dir.path(), ".site.publish-"), "");
    }
}

} // namespace
} // namespace quorvan
