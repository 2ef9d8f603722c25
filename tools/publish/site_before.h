#pragma once
// The site a publish takes files from: the previous set (--previous) when it is a published one,
// wherever the new site goes, else the site SITE_DIR holds. What it can take is what that site
// made of the same: the files of a plate whose bytes did not change, its page where it is the
// same to the byte, the booklets made of the same. That site is outside input: read through its
// index.json, a plate's files are taken only when its own copy of the plate holds the bytes the
// index says, and only as hard links (or copies) of its regular files.
#include <map>
#include <string>

#include "tools/publish/previous_set.h"
#include "tools/publish/publish.h"
#include "tools/publish/site_model.h"

namespace quorvan {

struct SiteBefore {
    const PreviousSet* from = nullptr; // null when there is nothing to take
    bool plates = false;               // its plates' files too: the same plate-tool made them in the same palette
    PreviousSet own;                   // SITE_DIR's site, when it is not the previous set
    const PreviousSet* replaced = nullptr; // the published set SITE_DIR holds, when it holds one

    // What that site holds of `p`, when it made the same page of the same bytes; else null.
    const PreviousPlate* sameAs(const SetPlate& p) const;
    // Its regular file at `path` as the new file `to`; false when there is none.
    bool take(const std::string& path, const std::string& to) const;
    // Whether its regular file at `path` holds `bytes` (a page as it would be written again).
    bool holds(const std::string& path, const std::string& bytes) const;
    // The key of its booklet at `path`, or null.
    const std::string* bookletKey(const std::string& path) const;
    // Every plate the site SITE_DIR holds lists, by its file's name: what a publish would leave out
    // of it is known by them.
    const std::map<std::string, PreviousPlate>& listed() const;
};

// SITE_DIR as a place a site can be put whole, before anything is read: not a symbolic link
// (which the new site would replace, not what it leads to), not ".", "..", "/" or the current
// folder, nor holding it or the plates. A SITE_DIR inside PLATES_DIR is fine (its name is passed
// over there: listPlateFiles). "" or the line that says why not.
std::string checkSitePlace(const PublishOptions& options);

// What SITE_DIR holds (a new folder, an empty one or a published set) read, and the site to take
// files from chosen (`palette` the new site's; `previous` the set read as --previous, or null):
// false after the line that says why SITE_DIR cannot be the site's folder. A damaged index of
// SITE_DIR is said in one line, and nothing is taken from it. An index that is also the previous
// set's is read once.
bool readSiteBefore(const PublishOptions& options, const std::string& palette, const PreviousSet* previous,
                    SiteBefore& before, const Say& say);

} // namespace quorvan
