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

// Whether the folder at `outer` is the one at `inner` or holds it (both there).
bool isOrHolds(const std::string& outer, const std::string& inner) {
    std::error_code e1, e2;
    const fs::path o = fs::canonical(outer, e1), i = fs::canonical(inner, e2);
    return !e1 && !e2 && std::mismatch(o.begin(), o.end(), i.begin(), i.end()).first == o.end();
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
    // The page is named by the plate's identity: a plate whose bytes and page are the same is the
    // same, whatever its file is called now.
    const auto named = from->pages.find(platePagePath(p));
    if (named == from->pages.end()) return nullptr;
    const auto was = from->plates.find(named->second);
    if (was == from->plates.end() || was->second.sha256 != p.sha256 || was->second.file.empty()) return nullptr;
    // The index says of what bytes the files were made; the site's own copy of the plate says
    // whether they are the bytes it holds.
    const OutsideFile copy = from->site->read(was->second.file, kLargestPlateFile);
    if (!copy.ok() || copy.longer || hexOf(sha256Of(copy.bytes)) != p.sha256) return nullptr;
    return &was->second;
}

const std::map<std::string, PreviousPlate>& SiteBefore::listed() const {
    static const std::map<std::string, PreviousPlate> none;
    return replaced != nullptr ? replaced->plates : none;
}

std::string checkSitePlace(const PublishOptions& options) {
    const std::string site = quotedName(options.site);
    const fs::path normal = fs::path(options.site).lexically_normal();
    const std::string last = normal.filename().empty() ? normal.parent_path().filename().string() : normal.filename().string();
    if (last.empty() || last == "." || last == "..")
        return site + " cannot be replaced whole, as a publish replaces its site: give the site a folder of its own";
    // Looked at without a slash at its end, which would follow a link.
    std::string path = options.site;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    struct stat there {};
    if (::lstat(path.c_str(), &there) != 0) return "";
    if (S_ISLNK(there.st_mode))
        return site + " is a symbolic link, which a publish would replace with the site: give the folder it leads to";
    if (!S_ISDIR(there.st_mode)) return site + " is not a folder";
    if (isOrHolds(options.site, "."))
        return site + " holds the current folder, which a publish replaces: give the site a folder of its own";
    if (isOrHolds(options.site, options.plates))
        return "the plates " + quotedName(options.plates) + " are inside the site's folder " + site +
               ", which a publish replaces";
    return "";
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
    if (::lstat(options.site.c_str(), &there) != 0) return true;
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
    if (site.index == IndexReading::Outcome::Damaged) {
        say(quotedName(site.folder + "/" + kIndexJson) + ": damaged (" + site.damage + "): every plate is drawn again");
        return true;
    }
    if (site.index != IndexReading::Outcome::Read) {
        before.own = PreviousSet{};
        return true;
    }
    // Every plate it lists, to know what a publish would leave out of it.
    before.replaced = &site;
    if (!previousSite) takeFrom(site, palette, before);
    return true;
}

} // namespace quorvan
