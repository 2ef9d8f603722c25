/*
 * Decides whether a new set drops too many of the plates the site lists, and words the report of a
 * dry run. Both functions are called once arrangeSet has filled the set, and both only return
 * text. In a dry run the refusal, if there is one, is handed to dryRunReport, which ends its
 * report with it.
 */
#include "tools/publish/publish_slips.h"

#include "platform/quoted_name.h"
#include "tools/publish/set_order.h"
#include "tools/publish/site_pages.h"

namespace quorvan {

namespace {

// How many of the plates left out the refusal names.
constexpr size_t kRemovalsNamed = 5;

std::string plural(size_t n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

} // namespace

std::string removalsRefused(const SetModel& set, const SiteBefore& before, const PublishOptions& options) {
    if (options.allowRemovals || before.listed().empty()) return "";
    // Counted against the site being replaced, not taken from set.removed, which may be relative
    // to another set given by --previous.
    const std::vector<RemovedPlate> out = leftOut(set, before.listed());
    // Whole-number arithmetic, so exactly a tenth passes: of 200 plates, 20 left out gives 2000 <=
    // 2000, but 21 is refused. Below 10 plates, leaving out even one is refused.
    if (out.size() * 100 <= before.listed().size() * kRemovalsRefusedAbove) return "";
    std::string named;
    for (size_t k = 0; k < out.size() && k < kRemovalsNamed; ++k) named += (k == 0 ? "" : ", ") + quotedName(out[k].file);
    if (out.size() > kRemovalsNamed) named += " and " + std::to_string(out.size() - kRemovalsNamed) + " more";
    return "the set leaves out " + std::to_string(out.size()) + " of the " + plural(before.listed().size(), "plate", "plates") +
           " of " + quotedName(options.site) + " (more than a tenth): " + named +
           "; --allow-removals publishes it so: no site made";
}

std::string dryRunReport(const SetModel& set, const PublishOptions& options, const std::string& refused) {
    std::string report;
    auto about = [&](const SetPlate& p) { return set.titleOf(p) + ", " + set.airportOf(p); };
    // With no set to compare with, each plate counts as added, whatever its change says.
    for (const SetPlate& p : set.plates)
        if (!set.previous || p.change == Change::Added) report += "added " + quotedName(p.file) + ": " + about(p) + "\n";
    for (const SetPlate& p : set.plates)
        if (p.change == Change::Changed)
            report += "changed " + quotedName(p.file) + (p.previousFile.empty() ? "" : " (was " + quotedName(p.previousFile) + ")") +
                      ": " + about(p) + "\n";
    for (const RemovedPlate& r : set.removed)
        report += "removed " + quotedName(r.file) + ": " + (r.procedure.empty() ? r.file : r.procedure) + ", " + r.airport + "\n";
    // The change lines stay in the report, so a refusal still shows what led to it.
    if (!refused.empty()) return report + "would refuse to publish into " + quotedName(options.site) + ": " + refused + "\n";
    return report + "would publish " + plural(set.plates.size(), "plate", "plates") + " of " +
           plural(set.airports.size(), "airport", "airports") + " into " + quotedName(options.site) + ": " +
           (set.previous ? changeCounts(set) : std::to_string(set.plates.size()) + " added, 0 changed, 0 removed") + "\n";
}

} // namespace quorvan
