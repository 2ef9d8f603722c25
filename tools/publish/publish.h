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
    std::optional<Palette> palette; // of the site (default screen) and the booklets (default paper)
    PaperSize paper = kDefaultPaper;
    unsigned jobs = 1;
    std::string webEdition; // the folder of the web edition to copy into the site, or ""
};

// Says one line for standard error, without "plate-tool: ".
using Say = std::function<void(const std::string&)>;

// "" when `date` is a day of the calendar written YYYY-MM-DD.
bool isCalendarDate(const std::string& date);

// Publishes the set, saying what went wrong and, last, what was published, and how far it has
// come on `progress` (a phase for the plates read, drawn, the rest of the site made and its
// files synced) when there is one. Returns the exit status: 0 when every plate file was read, 1
// when some could not be (they are listed in the site, or skipped when they are no plate files),
// 2 when no site was made.
int publishSet(const PublishOptions& options, const Say& say, Progress* progress = nullptr);

} // namespace quorvan
