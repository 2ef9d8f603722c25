#pragma once
// What keeps a slip from reaching readers: a set that would leave out much of the site it
// replaces is refused before anything is written, and a dry run says what a publish would do
// (which plates it adds, changes and removes, and what it refuses) and writes nothing.
#include <string>

#include "tools/publish/publish.h"
#include "tools/publish/site_before.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// "" or the line that refuses `set`: it leaves out more than a tenth of the plates the site
// before lists (naming the first few, and how many more), and removals are not allowed.
std::string removalsRefused(const SetModel& set, const SiteBefore& before, const PublishOptions& options);

// What a dry run prints: a line for each plate added, changed (and what it was called) or
// removed since the set compared with, then what the publish would do: publish (how many plates
// of how many airports, how many added, changed and removed) or, `refused` not "", refuse.
std::string dryRunReport(const SetModel& set, const PublishOptions& options, const std::string& refused);

} // namespace quorvan
