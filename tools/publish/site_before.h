#pragma once
// The site a publish replaces, when SITE_DIR holds one: what of it can be taken as it is (the
// files of plates whose bytes did not change, the booklets made of the same), read through its
// index.json as outside input and taken only as hard links (or copies) of its regular files.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tools/publish/outside_folder.h"
#include "tools/publish/previous_set.h"
#include "tools/publish/publish.h"
#include "tools/publish/site_model.h"

namespace quorvan {

struct SiteBefore {
    // A plate as that site holds it.
    struct Plate {
        std::string page, sha256;
        std::vector<std::string> files; // by their paths in the site
    };
    std::unique_ptr<OutsideFolder> folder; // null when there is nothing to take
    std::map<std::string, Plate> plates;   // by their pages; only when the same plate-tool made them alike
    std::map<std::string, PreviousPlate> listed; // every plate its index lists, by its file's name
    std::map<std::string, std::string> booklets; // by path: their keys

    // What that site holds of `p`, when it made the same page of the same bytes; else null.
    const Plate* sameAs(const SetPlate& p) const;
    // Its regular file at `path` as the new file `to`; false when there is none.
    bool take(const std::string& path, const std::string& to) const;
    // Whether its regular file at `path` holds `bytes` (a page as it would be written again).
    bool holds(const std::string& path, const std::string& bytes) const;
};

// SITE_DIR as a place a site can be put whole, before anything is read: not a symbolic link
// (which the new site would replace, not what it leads to), not ".", "..", "/" or the current
// folder, nor holding it or the plates. A SITE_DIR inside PLATES_DIR is fine (its name is passed
// over there: listPlateFiles). "" or the line that says why not.
std::string checkSitePlace(const PublishOptions& options);

// What SITE_DIR holds (a new folder, an empty one or a published set) read into `before`
// (`palette` the new site's): false after the line that says why it cannot be the site's
// folder. A damaged index is said in one line, and every plate is drawn again.
bool readSiteBefore(const PublishOptions& options, const std::string& palette, SiteBefore& before, const Say& say);

} // namespace quorvan
