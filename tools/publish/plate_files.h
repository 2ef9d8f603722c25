#pragma once
// The files of each plate in the new site: its copy, its pictures in the screen's and the
// paper's colours and its thumbnail (taken from the site before where its bytes and its page
// are the same), its page and, for a changed plate, the pictures of what changed.
#include <functional>
#include <string>
#include <vector>

#include "tools/publish/previous_set.h"
#include "tools/publish/publish.h"
#include "tools/publish/site_before.h"
#include "tools/publish/site_folder.h"
#include "tools/publish/site_model.h"

namespace quorvan {

class Progress;

// Takes the texts of plate `i` of the set (in the order drawn) for the search, from the thread
// that read them; false when the search's files cannot be written.
using PlateTextsTaker = std::function<bool(size_t i, const std::vector<PlateText>& texts)>;

// Every plate's files, `options.jobs` at a time (plateFilesOf), its texts into `search`, and, of
// the changed plates, what changed into `set.changes`. "" or the line of the first plate that
// failed.
std::string makePlateFiles(const PublishOptions& options, SetModel& set, const SiteBefore& before,
                           const PreviousSet* previous, const SiteFolder& site, const PlateTextsTaker& search,
                           Progress* progress = nullptr);

// The file `path` of the site: taken from the site before where it holds these same bytes (no
// new file to write and sync), else written. False when it cannot be written.
bool takeOrWrite(const SiteBefore& before, const SiteFolder& site, const std::string& path, const std::string& bytes);

} // namespace quorvan
