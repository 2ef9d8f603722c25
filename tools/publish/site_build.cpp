#include "tools/publish/site_build.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/quoted_name.h"
#include "tools/publish/booklet_plan.h"
#include "tools/publish/plate_files.h"
#include "tools/publish/published_index.h"
#include "tools/publish/search_index.h"
#include "tools/publish/site_assets.h"
#include "tools/publish/site_files.h"
#include "tools/publish/site_folder.h"
#include "tools/publish/site_pages.h"
#include "tools/publish/web_edition.h"

namespace quorvan {

namespace fs = std::filesystem;

namespace {

// The search's files are kept offline from the first visit while they are no larger than this.
constexpr size_t kSearchKeptAtOnce = 2 * 1024 * 1024;

// The files of the site that are not a plate's: their paths and bytes, in the order written.
using SiteFiles = std::vector<std::pair<std::string, std::string>>;

// The top folders and each plate folder. "" or the line.
std::string makeFolders(const SetModel& set, const SiteFolder& site) {
    std::set<std::string> folders = {kPlatesFolder, kSearchFolder, kBookletsFolder, kChangesFolder, kViewerFolder};
    for (const SetPlate& p : set.plates) folders.insert(plateFolderPath(p));
    for (const std::string& folder : folders)
        if (::mkdir(site.file(folder).c_str(), 0777) != 0) return "cannot make " + quotedName(site.file(folder));
    return "";
}

// The pages of the set, its index for machines and its static files.
SiteFiles setFiles(const SetModel& set, const PublishOptions& options, const std::vector<PlateFiles>& plateFiles,
                   const std::vector<Booklet>& booklets) {
    std::vector<BookletKey> keys;
    for (const Booklet& b : booklets) keys.push_back(b.key);
    SiteFiles files = {
        {kIndexPage, indexPage(set)},
        {kSearchPage, searchPage(set)},
        {kWebManifest, webManifest(set)},
        {kIndexJson, indexJson(publishedIndexOf(set, options.paper.name, plateFiles, keys))},
    };
    if (set.previous) {
        files.emplace_back(kChangesPage, changesPage(set));
        files.emplace_back(kChangesFeed, changesFeed(set));
    }
    for (const SiteAsset& asset : siteAssets())
        files.emplace_back(asset.name, std::string(reinterpret_cast<const char*>(asset.bytes), asset.size));
    return files;
}

// The search's files, of the sound plates.
SiteFiles searchFiles(const SetModel& set) {
    SearchIndex search;
    for (const SetPlate& p : set.plates)
        if (p.damage.empty())
            search.add({platePagePath(p), set.titleOf(p), set.airportOf(p), p.file, p.kind},
                       {p.file, p.names.airport, p.names.ident, p.names.procedure}, p.texts);
    SiteFiles files;
    for (auto& [name, bytes] : search.files()) files.emplace_back(searchFilePath(name), std::move(bytes));
    return files;
}

// Writes the files, then copies in the web edition. "" or the line of the first that failed.
std::string writeFiles(const SiteFiles& files, const std::vector<std::string>& viewerFiles, const PublishOptions& options,
                       const SiteFolder& site) {
    for (const auto& [name, bytes] : files)
        if (!site.write(name, bytes)) return "cannot write " + quotedName(site.file(name)) + ": no site made";
    for (const std::string& name : viewerFiles) {
        std::error_code ignored;
        fs::create_directories(fs::path(site.file(viewerFilePath(name))).parent_path(), ignored);
        if (!site.linkOrCopy(options.webEdition + "/" + name, viewerFilePath(name)))
            return "cannot copy the web edition's " + quotedName(name) + ": no site made";
    }
    return "";
}

// offline.json: what a first visit keeps for offline use (the pages and what they need, the
// search's files while they are small), and what the button keeps (every file but the worker).
std::string offlineList(const SetModel& set, const SiteFiles& files, const SiteFiles& search,
                        const std::vector<PlateFiles>& plateFiles, const std::vector<std::string>& viewerFiles) {
    std::vector<std::string> shell = {"./", kIndexPage, kSearchPage, kStyleSheet, kScript, kWebManifest,
                                      kSmallIcon, kLargeIcon, kIndexJson, searchFilePath(kSearchDirectory)};
    if (set.previous) shell.push_back(kChangesPage);
    size_t searchBytes = 0;
    for (const auto& [name, bytes] : search) searchBytes += bytes.size();
    if (searchBytes <= kSearchKeptAtOnce)
        for (const auto& [name, bytes] : search)
            if (name != searchFilePath(kSearchDirectory)) shell.push_back(name);
    std::set<std::string> everything(shell.begin() + 1, shell.end());
    for (const SiteFiles* written : {&files, &search})
        for (const auto& [name, bytes] : *written)
            if (name != kServiceWorker) everything.insert(name);
    for (size_t i = 0; i < set.plates.size(); ++i) {
        everything.insert(platePagePath(set.plates[i]));
        for (const std::string& path : plateFiles[i].paths) everything.insert(path);
    }
    for (const PlateChange& c : set.changes)
        for (int page : c.diffPages) everything.insert(diffPicturePath(set.plates[c.plate], page));
    for (const std::string& name : viewerFiles) everything.insert(viewerFilePath(name));
    return offlineJson(set, shell, std::vector<std::string>(everything.begin(), everything.end()));
}

// The booklets, made on a thread of their own while the pages and the search are written (the
// booklet of the whole set is one long write); joined however the building is left.
class BookletMaker {
public:
    BookletMaker(const std::vector<Booklet>& booklets, unsigned jobs, const SiteBefore& before, const SiteFolder& site) {
        try {
            thread_ = std::thread([&, jobs] { failures_ = makeBooklets(booklets, jobs, before, site); });
        } catch (const std::system_error&) {
            failures_ = makeBooklets(booklets, jobs, before, site);
        }
    }
    ~BookletMaker() { join(); }
    BookletMaker(const BookletMaker&) = delete;
    BookletMaker& operator=(const BookletMaker&) = delete;

    // The first booklet's failure, once they are all made; or "".
    std::string failure() {
        join();
        for (const std::string& failure : failures_)
            if (!failure.empty()) return failure + ": no site made";
        return "";
    }

private:
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
    std::vector<std::string> failures_;
};

} // namespace

std::string buildSite(const PublishOptions& options, SetModel& set, const SiteBefore& before, const PreviousSet* previous) {
    SiteFolder site(options.site);
    if (!site.ok()) return site.error();
    if (const std::string failed = makeFolders(set, site); !failed.empty()) return failed;
    std::vector<PlateFiles> plateFiles;
    if (const std::string failed = makePlateFiles(options, set, before, previous, site, plateFiles); !failed.empty())
        return failed + ": no site made";
    const std::vector<Booklet> booklets = planBooklets(set, options, site);
    BookletMaker bookletMaker(booklets, options.jobs, before, site);
    const SiteFiles files = setFiles(set, options, plateFiles, booklets), search = searchFiles(set);
    const std::vector<std::string> viewerFiles = set.viewer ? webEditionFiles(options.webEdition) : std::vector<std::string>{};
    std::string unwritten = writeFiles(files, {}, options, site);
    if (unwritten.empty()) unwritten = writeFiles(search, viewerFiles, options, site);
    if (const std::string failed = bookletMaker.failure(); !failed.empty()) return failed;
    if (!unwritten.empty()) return unwritten;
    if (!site.write(kOfflineList, offlineList(set, files, search, plateFiles, viewerFiles)))
        return std::string("cannot write ") + kOfflineList + ": no site made";
    return site.putInPlace(options.jobs);
}

} // namespace quorvan
