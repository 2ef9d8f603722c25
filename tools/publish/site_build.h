#pragma once
// The new site built in a folder beside SITE_DIR and put in its place: its folders, each
// plate's files, the booklets (made while the pages are written), the pages, index.json, the
// search and the static files, the web edition, offline.json.
#include <string>

#include "tools/publish/previous_set.h"
#include "tools/publish/publish.h"
#include "tools/publish/site_before.h"
#include "tools/publish/site_model.h"

namespace quorvan {

class Progress;

// Builds the site of the arranged `set` (`previous`: the set it is compared with, or null) and
// puts it in place. "" or the line that says why no site was made.
std::string buildSite(const PublishOptions& options, SetModel& set, const SiteBefore& before, const PreviousSet* previous,
                      Progress* progress);

} // namespace quorvan
