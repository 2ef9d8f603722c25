#include "tools/publish/site_before.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/quoted_name.h"
#include "platform/version.h"
#include "tools/publish/published_index.h"
#include "tools/publish/set_reading.h"
#include "tools/publish/sha256.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

// Whether the plates' folder is the site's folder or inside it, which the new site replaces.
bool platesInside(const PublishOptions& options) {
    std::error_code e1, e2;
    const fs::path site = fs::canonical(options.site, e1), plates = fs::canonical(options.plates, e2);
    return !e1 && !e2 && std::mismatch(site.begin(), site.end(), plates.begin(), plates.end()).first == site.end();
}

// Takes from `set` what it can give: its plates' files only when the same plate-tool made them
// in the same palette; its booklets by their keys, which name the maker too.
void takeFrom(const PreviousSet& set, const std::string& palette, SiteBefore& before) {
    before.from = &set;
    before.plates = set.generator == std::string(kGeneratorPrefix) + QUORVAN_VERSION && set.palette == palette;
}

} // namespace

const PreviousPlate* SiteBefore::sameAs(const SetPlate& p) const {
    if (from == nullptr || !plates) return nullptr;
    const auto was = from->plates.find(p.file);
    if (was == from->plates.end() || was->second.page != platePagePath(p) || was->second.sha256 != p.sha256 ||
        was->second.file.empty())
        return nullptr;
    // The index says of what bytes the files were made; the site's own copy of the plate says
    // whether they are the bytes it holds.
    const OutsideFile copy = from->site->read(was->second.file, kLargestPlateFile);
    if (!copy.ok() || copy.longer || hexOf(sha256Of(copy.bytes)) != p.sha256) return nullptr;
    return &was->second;
}

bool SiteBefore::take(const std::string& path, const std::string& to) const {
    return from != nullptr && from->site->linkInto(path, to);
}

bool SiteBefore::holds(const std::string& path, const std::string& bytes) const {
    if (from == nullptr) return false;
    const OutsideFile file = from->site->read(path, bytes.size());
    return file.ok() && !file.longer && file.bytes == bytes;
}

const std::string* SiteBefore::bookletKey(const std::string& path) const {
    if (from == nullptr) return nullptr;
    const auto was = from->booklets.find(path);
    return was == from->booklets.end() ? nullptr : &was->second;
}

bool readSiteBefore(const PublishOptions& options, const std::string& palette, const PreviousSet* previous,
                    SiteBefore& before, const Say& say) {
    // The previous set's site, when it is one, wherever the new site goes.
    const bool previousSite = previous != nullptr && previous->site != nullptr;
    if (previousSite) takeFrom(*previous, palette, before);
    struct stat there {};
    if (::stat(options.site.c_str(), &there) != 0) return true;
    if (!S_ISDIR(there.st_mode)) return say(quotedName(options.site) + " is not a folder"), false;
    const bool same = previous != nullptr && sameFolder(options.site, previous->folder);
    if (!same) readPublishedSet(options.site, before.own);
    const PreviousSet& site = same ? *previous : before.own;
    const bool published = site.index == IndexReading::Outcome::Read || site.index == IndexReading::Outcome::Damaged;
    std::error_code unreadable;
    const bool empty = fs::is_empty(options.site, unreadable);
    if (!published && (unreadable || !empty)) {
        say(quotedName(options.site) + " holds files but no published set (its index.json): give a new or an "
            "empty folder, or a set published before");
        return false;
    }
    if (platesInside(options)) {
        say("the plates " + quotedName(options.plates) + " are inside the site's folder " + quotedName(options.site) +
            ", which a publish replaces");
        return false;
    }
    if (site.index == IndexReading::Outcome::Damaged) {
        say(quotedName(site.folder + "/" + kIndexJson) + ": damaged (" + site.damage + "): every plate is drawn again");
        return true;
    }
    if (previousSite || site.index != IndexReading::Outcome::Read) {
        before.own = PreviousSet{};
        return true;
    }
    takeFrom(site, palette, before);
    return true;
}

} // namespace quorvan
