#pragma once
// plate-tool publish: a folder of plate files made into a chart set's static site (an index by
// airport and kind, a page for each plate, a search, booklets to print, what changed since the
// previous set, an index for machines), and kept up to date by publishing again.
#include <functional>
#include <optional>
#include <string>

#include "tools/paper_palette.h"
#include "tools/publish/booklet.h"

namespace quorvan {

class Progress;

struct PublishOptions {
    std::string plates;   // the folder of plate files
    std::string site;     // the site's folder, made or replaced whole
    std::string previous; // the previous set (its site or its folder of plates), or ""
    std::string title = "Chart set";
    std::string effective;          // YYYY-MM-DD; "" for SOURCE_DATE_EPOCH's day, else today
    std::string until;              // YYYY-MM-DD, after `effective`; "" for a cycle (28 days) after it
    std::string cycle;              // YYNN, the cycle whose days the set is in force; "" when not given
    bool dryRun = false;            // say what a publish would do, and write nothing
    bool allowRemovals = false;     // publish a set that leaves out more than a tenth of the site's plates
    bool noWait = false;            // refuse, rather than wait, while another publish into the site works
    std::optional<Palette> palette; // of the site (default screen) and the booklets (default paper)
    PaperSize paper = kDefaultPaper;
    unsigned jobs = 1;
    std::string webEdition; // the folder of the web edition to copy into the site, or ""
};

// Says one line for standard error, without "plate-tool: ".
using Say = std::function<void(const std::string&)>;

// The days the set is in force, as the options give them: "" when they can be, else the line
// that says why not (--cycle beside --effective or --until, an until not after the effective
// date).
std::string checkDates(const PublishOptions& options);

// Of every plate the site it replaces holds, the most (a tenth) a publish leaves out unless it
// is allowed to.
constexpr int kRemovalsRefusedAbove = 10; // per cent

// Publishes the set, saying what went wrong and, last, what was published (or with `dryRun`,
// what would be, on standard output), and how far it has come on `progress` (a phase for the
// plates read, drawn, the rest of the site made and its files synced) when there is one.
// Returns the exit status: 0 when every plate file was read, 1 when some could not be (they are
// listed in the site, or skipped when they are no plate files), 2 when no site was made (or
// would be).
int publishSet(const PublishOptions& options, const Say& say, Progress* progress = nullptr);

} // namespace quorvan
