#include "tools/publish/site_before.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/quoted_name.h"
#include "platform/version.h"
#include "tools/publish/published_index.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

// Whether the plates' folder is the site's folder or inside it, which the new site replaces.
bool platesInside(const PublishOptions& options) {
    std::error_code e1, e2;
    const fs::path site = fs::canonical(options.site, e1), plates = fs::canonical(options.plates, e2);
    return !e1 && !e2 && std::mismatch(site.begin(), site.end(), plates.begin(), plates.end()).first == site.end();
}

// What can be taken of the site the index describes: its plates only when the same plate-tool
// made them in the same palette; its booklets by their keys, which name the maker too.
void takeFrom(const PublishedIndex& index, const std::string& palette, SiteBefore& before) {
    if (index.generator == std::string(kGeneratorPrefix) + QUORVAN_VERSION && index.palette == palette)
        for (const IndexPlate& p : index.plates) before.plates[p.file] = {p.page, p.sha256, p.files};
    for (const IndexBooklet& b : index.booklets) before.booklets[b.file] = b.key;
}

} // namespace

const SiteBefore::Plate* SiteBefore::sameAs(const SetPlate& p) const {
    const auto was = plates.find(p.file);
    return was != plates.end() && was->second.page == platePagePath(p) && was->second.sha256 == p.sha256 ? &was->second
                                                                                                          : nullptr;
}

bool SiteBefore::take(const std::string& path, const std::string& to) const { return folder && folder->linkInto(path, to); }

bool SiteBefore::holds(const std::string& path, const std::string& bytes) const {
    if (!folder) return false;
    const OutsideFile file = folder->read(path, bytes.size());
    return file.ok() && !file.longer && file.bytes == bytes;
}

bool readSiteBefore(const PublishOptions& options, const std::string& palette, SiteBefore& before, const Say& say) {
    struct stat there {};
    if (::stat(options.site.c_str(), &there) != 0) return true;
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
    if (platesInside(options)) {
        say("the plates " + quotedName(options.plates) + " are inside the site's folder " + quotedName(options.site) +
            ", which a publish replaces");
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
