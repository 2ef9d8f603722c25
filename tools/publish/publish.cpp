#include "tools/publish/publish.h"

#include <chrono>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "platform/quoted_name.h"
#include "tools/publish/previous_set.h"
#include "tools/publish/set_order.h"
#include "tools/publish/set_reading.h"
#include "tools/publish/site_before.h"
#include "tools/publish/site_build.h"
#include "tools/publish/site_files.h"
#include "tools/publish/site_model.h"
#include "tools/publish/site_pages.h"
#include "tools/source_date.h"

namespace quorvan {

namespace {

std::string dayOf(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// The set before it is read: its title, its palette and its date (--effective, else the day
// of SOURCE_DATE_EPOCH, else today).
SetModel newSet(const PublishOptions& options) {
    SetModel set;
    set.title = options.title;
    set.palette = options.palette.value_or(Palette::Screen);
    set.effective = !options.effective.empty() ? options.effective
                    : sourceDateEpoch()       ? dayOf(*sourceDateEpoch())
                                              : dayOf(std::time(nullptr));
    // A set is in force for one cycle of 28 days.
    set.until = daysAfter(set.effective, 28);
    return set;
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

} // namespace

bool isCalendarDate(const std::string& date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(date[i]))) return false;
    const int year = std::stoi(date.substr(0, 4)), month = std::stoi(date.substr(5, 2)), day = std::stoi(date.substr(8, 2));
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A new cycle takes what did not change from the site before (--previous's, else SITE_DIR's):
// hard links of the pictures, and of the pages, search files and booklets whose bytes are the
// same. With a new date every page and booklet is made again (each carries the date), so for
// 2,000 plates (bench/publish_bench) a new cycle is a fifth of a whole publish on five cores and
// on fifteen: making those 2,400 files, linking some 9,000 and syncing what was written is work
// for the file system more than for the cores.
int publishSet(const PublishOptions& options, const Say& say, Progress* progress) {
    const auto start = std::chrono::steady_clock::now();
    SetModel set = newSet(options);
    // The previous set first, as SITE_DIR may be the same and its index is read once; what is
    // wrong with it is said after what is wrong with SITE_DIR and the plates' folder.
    PreviousSet previous;
    const std::string previousRefused = options.previous.empty() ? "" : readPreviousSet(options.previous, options.jobs, previous);
    SiteBefore before;
    if (!readSiteBefore(options, set.palette == Palette::Paper ? "paper" : "screen",
                        options.previous.empty() ? nullptr : &previous, before, say))
        return 2;
    std::vector<std::string> names;
    std::string error;
    if (!listPlateFiles(options.plates, names, error)) return say(error), 2;
    if (!previousRefused.empty()) return say(previousRefused), 2;
    std::vector<ReadPlateFile> read = readPlateFiles(options.plates, names, options.jobs, progress);
    const int status = sayWhatWasNotRead(read, say);
    arrangeSet(set, read, options.previous.empty() ? nullptr : &previous);
    // What was read is the set's now: the set is held once.
    std::vector<ReadPlateFile>().swap(read);
    set.viewer = !options.webEdition.empty();
    set.setId = publicationId(set, options.paper.name);
    if (const std::string failed = buildSite(options, set, before, options.previous.empty() ? nullptr : &previous, progress);
        !failed.empty())
        return say(failed), 2;
    say(summary(set, options, start));
    return status;
}

} // namespace quorvan
