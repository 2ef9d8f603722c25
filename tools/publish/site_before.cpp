#include "tools/publish/site_before.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/quoted_name.h"
#include "platform/version.h"
#include "tools/publish/published_index.h"
#include "tools/publish/site_names.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

// Whether the folder at `outer` is the one at `inner` or holds it (both there).
bool isOrHolds(const std::string& outer, const std::string& inner) {
    std::error_code e1, e2;
    const fs::path o = fs::canonical(outer, e1), i = fs::canonical(inner, e2);
    return !e1 && !e2 && std::mismatch(o.begin(), o.end(), i.begin(), i.end()).first == o.end();
}

// What can be taken of the site the index describes: its plates only when the same plate-tool
// made them in the same palette; its booklets by their keys, which name the maker too. And
// every plate it lists, to know what a publish would leave out.
void takeFrom(const PublishedIndex& index, const std::string& palette, SiteBefore& before) {
    if (index.generator == std::string(kGeneratorPrefix) + QUORVAN_VERSION && index.palette == palette)
        for (const IndexPlate& p : index.plates) before.plates[p.page] = {p.page, p.sha256, p.files};
    for (const IndexBooklet& b : index.booklets) before.booklets[b.file] = b.key;
    for (const IndexPlate& p : index.plates)
        before.listed[p.file] = {p.file, identityOf(p.damaged.empty(), p.ident, p.procedure, p.file), p.sha256, "",
                                 p.ident.empty() ? "Other plates" : p.airport + " (" + p.ident + ")", p.procedure, p.page};
}

} // namespace

const SiteBefore::Plate* SiteBefore::sameAs(const SetPlate& p) const {
    // The page is named by the plate's identity: a plate whose bytes and page are the same is the
    // same, whatever its file is called now.
    const auto was = plates.find(platePagePath(p));
    return was != plates.end() && was->second.sha256 == p.sha256 ? &was->second : nullptr;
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

bool SiteBefore::take(const std::string& path, const std::string& to) const { return folder && folder->linkInto(path, to); }

bool SiteBefore::holds(const std::string& path, const std::string& bytes) const {
    if (!folder) return false;
    const OutsideFile file = folder->read(path, bytes.size());
    return file.ok() && !file.longer && file.bytes == bytes;
}

bool readSiteBefore(const PublishOptions& options, const std::string& palette, SiteBefore& before, const Say& say) {
    struct stat there {};
    if (::lstat(options.site.c_str(), &there) != 0) return true;
    if (!S_ISDIR(there.st_mode)) return say(quotedName(options.site) + " is not a folder"), false;
    auto folder = std::make_unique<OutsideFolder>(options.site);
    const IndexReading reading = readPublishedIndex(*folder);
    const bool published = reading.outcome == IndexReading::Outcome::Read || reading.outcome == IndexReading::Outcome::Damaged;
    std::error_code unreadable;
    const bool empty = fs::is_empty(options.site, unreadable);
    if (!published && (unreadable || !empty)) {
        say(quotedName(options.site) + " holds files but no published set (its index.json): give a new or an "
            "empty folder, or a set published before");
        return false;
    }
    if (reading.outcome == IndexReading::Outcome::Damaged) {
        say(quotedName(folder->named(kIndexJson)) + ": damaged (" + reading.reason + "): every plate is drawn again");
        return true;
    }
    if (reading.outcome == IndexReading::Outcome::Read) {
        takeFrom(reading.index, palette, before);
        before.folder = std::move(folder);
    }
    return true;
}

} // namespace quorvan
