// A new cycle published with --previous: the files of each plate whose bytes did not change come
// from the site before (the same files, as hard links; copies on another file system), whether
// the new site goes into a new folder or into that same one, and only where that site's own copy
// of the plate holds the bytes its index says. What is taken is what drawing the plate again
// would give, and a site before that is not what its index says is read only inside its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/plate_tool_run.h"
#include "support/test_state.h"

namespace quorvan {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TemporaryDirectory;
using test::ToolRun;
using test::writeFile;

const std::string kSamples = QUORVAN_SAMPLES_DIR;
const char* const kSampleNames[] = {"BRWAPT.KDR", "BRWILS27.KDR", "BRWSID.KDR"};
constexpr const char* kEpoch = "SOURCE_DATE_EPOCH=1801353600 "; // 2027-01-31 00:00 UTC

// The files of the plates that do not change from one cycle to the next, in the site.
const char* const kUnchangedFiles[] = {
    "plates/QBRW/ils-or-loc-rwy-27.KDR", "plates/QBRW/ils-or-loc-rwy-27.png", "plates/QBRW/ils-or-loc-rwy-27_paper.png",
    "plates/QBRW/ils-or-loc-rwy-27_thumb.png", "plates/QBRW/tovak2-departure.KDR", "plates/QBRW/tovak2-departure.png",
    "plates/QBRW/tovak2-departure_p3.png", "plates/QBRW/tovak2-departure_paper.png", "plates/QBRW/tovak2-departure_thumb.png"};
// Those of the plate revised, and what carries the new cycle's date.
const char* const kNewFiles[] = {"plates/QBRW/airport-diagram.KDR", "plates/QBRW/airport-diagram.png", "plates/QBRW/airport-diagram_thumb.png",
                                 "plates/QBRW/ils-or-loc-rwy-27.html", "plates/QBRW/tovak2-departure.html", "index.html",
                                 "booklets/QBRW.pdf", "booklets/whole-set.pdf"};

ToolRun publish(const TemporaryDirectory& dir, const std::string& arguments) {
    return test::runPlateTool(dir, kEpoch, "publish " + arguments);
}

// The lines of standard error, the web edition's note left out (it depends on the build).
std::vector<std::string> linesOf(const std::string& errors) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end; (end = errors.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = errors.substr(from, end - from);
        if (line.find("web edition") == std::string::npos) lines.push_back(line);
    }
    return lines;
}

// Every regular file below `folder`, by its path there: its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = readFile(e.path().string());
    return files;
}

struct Inode {
    dev_t device = 0;
    ino_t number = 0;
    bool operator==(const Inode&) const = default;
};

Inode inodeOf(const fs::path& path) {
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0 ? Inode{s.st_dev, s.st_ino} : Inode{};
}

// What a file below `folder` is and holds, links not followed: its kind, bytes and time.
std::map<std::string, std::string> statesOf(const fs::path& folder) {
    std::map<std::string, std::string> states;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat s {};
        if (::lstat(e.path().c_str(), &s) != 0 || S_ISDIR(s.st_mode)) continue;
        states[fs::relative(e.path(), folder).string()] =
            std::to_string(s.st_mode) + " " + std::to_string(s.st_mtim.tv_sec) + "." + std::to_string(s.st_mtim.tv_nsec) +
            " " + (S_ISREG(s.st_mode) ? readFile(e.path().string()) : "");
    }
    return states;
}

// The samples in `plates`, published as the first cycle into `one`; the next cycle in `next`:
// BRWAPT revised (a frequency), the other two as they were.
void firstCycleAndNext(const TemporaryDirectory& dir) {
    fs::create_directories(dir.path() / "plates");
    fs::create_directories(dir.path() / "next");
    for (const char* sample : kSampleNames) {
        fs::copy_file(kSamples + "/" + sample, dir.path() / "plates" / sample);
        fs::copy_file(kSamples + "/" + sample, dir.path() / "next" / sample);
    }
    std::string apt = readFile(dir.file("next/BRWAPT.KDR"));
    apt.replace(apt.find("ATIS 127.35"), 11, "ATIS 127.40");
    writeFile(dir.file("next/BRWAPT.KDR"), apt);
    const ToolRun r = publish(dir, "plates -o one --effective 2027-01-28");
    ASSERT_EQ(r.status, 0) << r.errors;
}

constexpr const char* kNextCycle = " --effective 2027-02-25";
const std::vector<std::string> kPublished(const std::string& site) {
    return {"plate-tool: published 3 plates of 1 airport into '" + site + "': 0 added, 1 changed, 0 removed"};
}

TEST(PublishCycle, IntoANewFolderTheUnchangedPlatesFilesAreThoseOfTheSiteBefore) {
    TemporaryDirectory dir;
    firstCycleAndNext(dir);
    const auto oneBefore = statesOf(dir.path() / "one");
    const ToolRun r = publish(dir, std::string("next -o two --previous one") + kNextCycle);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(linesOf(r.errors), kPublished("two"));
    for (const char* path : kUnchangedFiles)
        EXPECT_EQ(inodeOf(dir.path() / "two" / path), inodeOf(dir.path() / "one" / path)) << path << ": taken as it was";
    for (const char* path : kNewFiles)
        EXPECT_NE(inodeOf(dir.path() / "two" / path), inodeOf(dir.path() / "one" / path)) << path << ": made anew";
    EXPECT_NE(readFile(dir.file("two/index.html")).find("2027-02-25"), std::string::npos);
    // The site before is as it was: nothing written into it, through a link or otherwise.
    EXPECT_EQ(statesOf(dir.path() / "one"), oneBefore);
}

TEST(PublishCycle, IntoTheSameFolderTheUnchangedPlatesFilesStayThoseOfTheSiteBefore) {
    TemporaryDirectory dir;
    firstCycleAndNext(dir);
    std::map<std::string, Inode> before;
    for (const char* path : kUnchangedFiles) before[path] = inodeOf(dir.path() / "one" / path);
    const ToolRun r = publish(dir, std::string("next -o one --previous one") + kNextCycle);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(linesOf(r.errors), kPublished("one"));
    for (const char* path : kUnchangedFiles) EXPECT_EQ(inodeOf(dir.path() / "one" / path), before[path]) << path;
    // What it gives is what a new folder gets, the changes since the same set before.
    ASSERT_EQ(publish(dir, "plates -o first --effective 2027-01-28").status, 0);
    ASSERT_EQ(publish(dir, std::string("next -o second --previous first") + kNextCycle).status, 0);
    EXPECT_EQ(filesOf(dir.path() / "one"), filesOf(dir.path() / "second"));
}

// A site before whose own copies of the unchanged plates hold other bytes than its index says:
// their files are drawn again, and the site is the one drawing them gives.
TEST(PublishCycle, APlateIsTakenOnlyWhenTheSiteBeforeHoldsTheBytesItsIndexSays) {
    TemporaryDirectory dir;
    firstCycleAndNext(dir);
    ASSERT_EQ(publish(dir, std::string("next -o taken --previous one") + kNextCycle).status, 0);
    fs::copy(dir.path() / "one", dir.path() / "other", fs::copy_options::recursive);
    writeFile(dir.file("other/plates/QBRW/ils-or-loc-rwy-27.KDR"), readFile(kSamples + "/BRWSID.KDR"));
    writeFile(dir.file("other/plates/QBRW/tovak2-departure.KDR"), readFile(kSamples + "/BRWSID.KDR") + "x");
    const ToolRun r = publish(dir, std::string("next -o drawn --previous other") + kNextCycle);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(linesOf(r.errors), kPublished("drawn"));
    for (const char* path : kUnchangedFiles) {
        struct stat s {};
        ASSERT_EQ(::stat((dir.path() / "drawn" / path).c_str(), &s), 0) << path;
        EXPECT_EQ(s.st_nlink, 1u) << path << ": drawn again, not taken";
    }
    EXPECT_EQ(filesOf(dir.path() / "drawn"), filesOf(dir.path() / "taken"));
}

void replaceWithLink(const fs::path& path, const fs::path& target) {
    fs::remove_all(path);
    fs::create_symlink(target, path);
}

// What the index of a site before names, tampered with as a planted link, a FIFO, a device or a
// folder: read only inside its folder, taken only as a regular file, else drawn again quietly.
TEST(PublishCycle, ATamperedSiteBeforeGivesOnlyWhatItMadeAndNothingFromOutside) {
    const struct {
        const char* what;
        std::function<void(const fs::path& site, const fs::path& outside)> tamper;
    } cases[] = {
        {"a picture planted as a link",
         [](const fs::path& site, const fs::path& outside) { replaceWithLink(site / "plates/QBRW/tovak2-departure.png", outside / "x.png"); }},
        {"a plate's copy planted as a link",
         [](const fs::path& site, const fs::path& outside) {
             replaceWithLink(site / "plates/QBRW/ils-or-loc-rwy-27.KDR", outside / "BRWILS27.KDR");
         }},
        {"a FIFO named in its files",
         [](const fs::path& site, const fs::path&) {
             fs::remove(site / "plates/QBRW/tovak2-departure_thumb.png");
             ASSERT_EQ(::mkfifo((site / "plates/QBRW/tovak2-departure_thumb.png").c_str(), 0644), 0);
         }},
        {"a device named in its files",
         [](const fs::path& site, const fs::path&) {
             fs::remove(site / "plates/QBRW/ils-or-loc-rwy-27.png");
             if (::mknod((site / "plates/QBRW/ils-or-loc-rwy-27.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 ASSERT_EQ(::mkfifo((site / "plates/QBRW/ils-or-loc-rwy-27.png").c_str(), 0644), 0); // no devices to be made here
             }
         }},
        {"a folder in place of a picture",
         [](const fs::path& site, const fs::path&) {
             fs::remove(site / "plates/QBRW/tovak2-departure_p3.png");
             fs::create_directory(site / "plates/QBRW/tovak2-departure_p3.png");
         }},
    };
    auto check = [](const auto& c) {
        TemporaryDirectory dir;
        firstCycleAndNext(dir);
        ASSERT_EQ(publish(dir, std::string("next -o untouched --previous one") + kNextCycle).status, 0);
        const fs::path outside = dir.path() / "outside";
        fs::create_directories(outside);
        writeFile((outside / "x.png").string(), "the canary's own bytes");
        fs::copy_file(dir.path() / "one/plates/QBRW/ils-or-loc-rwy-27.KDR", outside / "BRWILS27.KDR");
        c.tamper(dir.path() / "one", outside);
        const auto outsideBefore = statesOf(outside);
        const ToolRun r = publish(dir, std::string("next -o two --previous one") + kNextCycle);
        ASSERT_EQ(r.status, 0) << r.errors;
        EXPECT_EQ(linesOf(r.errors), kPublished("two"));
        EXPECT_EQ(statesOf(outside), outsideBefore) << "nothing outside written";
        for (const auto& e : fs::recursive_directory_iterator(dir.path() / "two")) {
            const auto kind = fs::symlink_status(e.path()).type();
            EXPECT_TRUE(kind == fs::file_type::regular || kind == fs::file_type::directory) << e.path();
            if (kind != fs::file_type::regular) continue;
            for (const auto& o : fs::directory_iterator(outside))
                EXPECT_NE(inodeOf(e.path()), inodeOf(o.path())) << e.path() << " is " << o.path();
        }
        EXPECT_EQ(filesOf(dir.path() / "two"), filesOf(dir.path() / "untouched"));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}

// Where no hard link can be made (the new site on another file system), the files are copies.
TEST(PublishCycle, OnAnotherFileSystemTheUnchangedPlatesFilesAreCopies) {
    TemporaryDirectory dir;
    struct stat here {}, there {};
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no other file system to write to at /dev/shm";
    firstCycleAndNext(dir);
    ASSERT_EQ(publish(dir, std::string("next -o linked --previous one") + kNextCycle).status, 0);
    const fs::path away = fs::path("/dev/shm") / ("quorvan-cycle-" + std::to_string(::getpid()));
    fs::create_directories(away);
    const ToolRun r = publish(dir, "next -o " + test::quoted((away / "two").string()) + " --previous one" + kNextCycle);
    EXPECT_EQ(r.status, 0) << r.errors;
    const auto copied = filesOf(away / "two"), linked = filesOf(dir.path() / "linked");
    std::error_code ignored;
    fs::remove_all(away, ignored);
    EXPECT_EQ(copied, linked);
}

} // namespace
} // namespace quorvan
