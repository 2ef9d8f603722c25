#include "tools/publish/publish.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/quoted_name.h"
#include "tools/output_file.h"
#include "tools/publish/previous_set.h"
#include "tools/publish/publish_slips.h"
#include "tools/publish/set_dates.h"
#include "tools/publish/set_order.h"
#include "tools/publish/set_reading.h"
#include "tools/publish/site_before.h"
#include "tools/publish/site_build.h"
#include "tools/publish/site_files.h"
#include "tools/publish/site_lock.h"
#include "tools/publish/site_model.h"
#include "tools/publish/site_names.h"
#include "tools/publish/site_pages.h"
#include "tools/source_date.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

std::string dayOf(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// The day the set takes effect: --cycle's first, --effective, else the day of
// SOURCE_DATE_EPOCH, else today.
std::string effectiveOf(const PublishOptions& options) {
    if (const std::optional<Cycle> cycle = cycleNamed(options.cycle)) return cycle->effective;
    return !options.effective.empty() ? options.effective
           : sourceDateEpoch()        ? dayOf(*sourceDateEpoch())
                                      : dayOf(std::time(nullptr));
}

// The day it stops being in force: the next cycle's first, --until, else a cycle after it took effect.
std::string untilOf(const PublishOptions& options) {
    if (const std::optional<Cycle> cycle = cycleNamed(options.cycle)) return cycle->until;
    return !options.until.empty() ? options.until : daysAfter(effectiveOf(options), kCycleDays);
}

// The set before it is read: its title, its palette and its dates.
SetModel newSet(const PublishOptions& options) {
    SetModel set;
    set.title = options.title;
    set.palette = options.palette.value_or(Palette::Screen);
    set.effective = effectiveOf(options);
    set.until = untilOf(options);
    set.cycle = options.cycle;
    return set;
}

// The plate files of PLATES_DIR, but for the site's own folder when it is there and named like one.
std::string listSet(const PublishOptions& options, std::vector<std::string>& names) {
    std::string error;
    if (!listPlateFiles(options.plates, names, error)) return error;
    fs::path site = fs::path(options.site).lexically_normal();
    if (site.filename().empty()) site = site.parent_path();
    struct stat folder {}, plates {};
    if (::stat(site.has_parent_path() ? site.parent_path().c_str() : ".", &folder) == 0 &&
        ::stat(options.plates.c_str(), &plates) == 0 && folder.st_ino == plates.st_ino && folder.st_dev == plates.st_dev)
        std::erase(names, site.filename().string());
    if (names.empty()) return quotedName(options.plates) + " holds no plate files (names ending in .kdr): no site made";
    return "";
}

// Says what could not be read, in the order of the names: 1 when anything was not sound, else 0.
int sayWhatWasNotRead(const std::vector<ReadPlateFile>& read, const Say& say) {
    int status = 0;
    for (const ReadPlateFile& r : read)
        if (const std::string line = lineAbout(r); !line.empty()) {
            say(line);
            status = 1;
        }
    return status;
}

// The set as read refused before anything is written: it holds no plate, or one plate twice.
// Each line that says why.
std::vector<std::string> setRefused(const PublishOptions& options, const std::vector<ReadPlateFile>& read) {
    std::vector<const SetPlate*> plates;
    for (const ReadPlateFile& r : read)
        if (r.outcome == ReadPlateFile::Outcome::Plate) plates.push_back(&r.plate);
    if (plates.empty()) return {"none of the plate files of " + quotedName(options.plates) + " could be read: no site made"};
    return sharedIdentities(plates);
}

std::string plural(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// What was published: "published 2003 plates of 500 airports into 'site': 30 added, 2 changed,
// 1 removed (4.2 s)", the changes only with a previous set, the time only when the run need
// not give the same to the byte (SOURCE_DATE_EPOCH is not set).
std::string summary(const SetModel& set, const PublishOptions& options, std::chrono::steady_clock::time_point start) {
    std::string line = "published " + plural(set.plates.size(), "plate", "plates") + " of " +
                       plural(set.airports.size(), "airport", "airports") + " into " + quotedName(options.site);
    if (set.previous) line += ": " + changeCounts(set);
    if (!sourceDateEpoch()) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, " (%.1f s)",
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        line += seconds;
    }
    return line;
}

// A dry run: what the publish would do, on standard output, compared with the previous set or
// else the site it would replace. The status the publish would end with.
int dryRun(SetModel& set, std::vector<ReadPlateFile>& read, const PublishOptions& options, const SiteBefore& before,
           const PreviousSet* previous, int status, const Say& say) {
    PreviousSet site;
    site.plates = before.listed();
    arrangeSet(set, read, previous != nullptr ? previous : before.listed().empty() ? nullptr : &site);
    std::string refused = checkDerivedNames(set.plates);
    if (refused.empty()) refused = removalsRefused(set, before, options);
    if (const OutputResult written = writeStandardOutput(dryRunReport(set, options, refused)); !written.ok())
        return say(written.error), 2;
    if (!refused.empty()) return say(refused), 2;
    return status;
}

} // namespace

std::string checkDates(const PublishOptions& options) {
    if (!options.cycle.empty() && (!options.effective.empty() || !options.until.empty()))
        return "--cycle gives the effective and until dates: give it without --effective and --until";
    const std::string effective = effectiveOf(options), until = untilOf(options);
    const std::optional<Day> first = dayNamed(effective), last = dayNamed(until);
    if (!first || !last) return "the dates " + effective + " and " + until + " are no days of the calendar";
    if (*last <= *first) return "--until " + until + " is not after the effective date " + effective;
    return "";
}

// The steps, each of which can refuse: the places and the plates checked, the set read; then,
// one publish into SITE_DIR at a time, the previous set and the site before read, the set
// arranged and checked again, the site built and put in place.
//
// A new cycle takes what did not change from the site before (--previous's, else SITE_DIR's):
// hard links of the pictures, and of the pages, search files and booklets whose bytes are the
// same. With a new date every page, booklet and plate's PDF is made again (each carries the
// dates), so for 2,000 plates (bench/publish_bench) a new cycle is two fifths of a whole publish
// on fifteen cores: making those 5,100 files, linking some 12,000 and syncing what was written is
// work for the file system more than for the cores.
int publishSet(const PublishOptions& options, const Say& say, Progress* progress) {
    const auto start = std::chrono::steady_clock::now();
    sayWhenInterrupted("plate-tool: publish interrupted: no site made, " + quotedName(options.site) + " is as it was");
    SetModel set = newSet(options);
    if (const std::string refused = checkSitePlace(options); !refused.empty()) return say(refused), 2;
    std::vector<std::string> names;
    if (const std::string refused = listSet(options, names); !refused.empty()) return say(refused), 2;
    std::vector<ReadPlateFile> read = readPlateFiles(options.plates, names, options.jobs, progress);
    const int status = sayWhatWasNotRead(read, say);
    if (const std::vector<std::string> refused = setRefused(options, read); !refused.empty()) {
        for (const std::string& line : refused) say(line);
        return 2;
    }
    // A dry run writes nothing, not even the lock file.
    SiteLock lock;
    if (!options.dryRun)
        if (const std::string refused = lock.take(options.site, !options.noWait, say); !refused.empty()) return say(refused), 2;
    // The previous set first, as SITE_DIR may be the same and its index is read once; what is
    // wrong with it is said after what is wrong with SITE_DIR.
    PreviousSet previous;
    const std::string previousRefused = options.previous.empty() ? "" : readPreviousSet(options.previous, options.jobs, previous);
    SiteBefore before;
    if (!readSiteBefore(options, set.palette == Palette::Paper ? "paper" : "screen",
                        options.previous.empty() ? nullptr : &previous, before, say))
        return 2;
    if (!previousRefused.empty()) return say(previousRefused), 2;
    if (options.dryRun) return dryRun(set, read, options, before, options.previous.empty() ? nullptr : &previous, status, say);
    arrangeSet(set, read, options.previous.empty() ? nullptr : &previous);
    // What was read is the set's now: the set is held once.
    std::vector<ReadPlateFile>().swap(read);
    if (const std::string refused = checkDerivedNames(set.plates); !refused.empty()) return say(refused + ": no site made"), 2;
    if (const std::string refused = removalsRefused(set, before, options); !refused.empty()) return say(refused), 2;
    set.viewer = !options.webEdition.empty();
    set.setId = publicationId(set, options.paper.name);
    if (const std::string failed = buildSite(options, set, before, options.previous.empty() ? nullptr : &previous, progress);
        !failed.empty())
        return say(failed), 2;
    say(summary(set, options, start));
    return status;
}

} // namespace quorvan
