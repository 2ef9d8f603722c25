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

// What is told of each plate `i` of the set as its files are made, from the thread that made
// them: its texts as drawn, for the search ("" or the line that says why the search's files
// cannot be written);
// that its files are all there (or that it failed: the site is not made then); one more plate
// on the progress line.
struct PlateWatchers {
    std::function<std::string(size_t i, const std::vector<PlateText>& texts)> texts;
    std::function<void(size_t i)> made;
    Progress* progress = nullptr;
};

// Every plate's files, `options.jobs` at a time (plateFilesOf), and, of the changed plates,
// what changed into `set.changes`. "" or the line of the first plate that failed.
std::string makePlateFiles(const PublishOptions& options, SetModel& set, const SiteBefore& before,
                           const PreviousSet* previous, const SiteFolder& site, const PlateWatchers& watchers);

// The file `path` of the site: taken from the site before where it holds these same bytes (no
// new file to write and sync), else written. "" or the line that says why it cannot be written.
std::string takeOrWrite(const SiteBefore& before, const SiteFolder& site, const std::string& path, const std::string& bytes);

} // namespace quorvan
