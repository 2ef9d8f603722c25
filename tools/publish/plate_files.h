#pragma once
// The files of each plate in the new site: its copy, its pictures in the screen's and the
// paper's colours and its thumbnail (taken from the site before where its bytes and its page
// are the same), its page and, for a changed plate, the pictures of what changed.
#include <string>
#include <vector>

#include "tools/publish/previous_set.h"
#include "tools/publish/publish.h"
#include "tools/publish/site_before.h"
#include "tools/publish/site_files.h"
#include "tools/publish/site_folder.h"
#include "tools/publish/site_model.h"

namespace quorvan {

// Every plate's files, `options.jobs` at a time, into `files` (by plate) and, of the changed
// plates, what changed into `set.changes`. "" or the line of the first plate that failed.
std::string makePlateFiles(const PublishOptions& options, SetModel& set, const SiteBefore& before,
                           const PreviousSet* previous, const SiteFolder& site, std::vector<PlateFiles>& files);

} // namespace quorvan
