#include "tools/publish/site_build.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/quoted_name.h"
#include "tools/file_descriptor.h"
#include "tools/parallel.h"
#include "tools/progress.h"
#include "tools/publish/booklet_plan.h"
#include "tools/publish/plate_files.h"
#include "tools/publish/published_index.h"
#include "tools/publish/search_index.h"
#include "tools/publish/sha256.h"
#include "tools/publish/set_viewer.h"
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
// And the airports' pages, while all of them are no larger than this.
constexpr size_t kAirportPagesKeptAtOnce = 2 * 1024 * 1024;

// The top folders and each plate folder. "" or the line.
std::string makeFolders(const SetModel& set, const SiteFolder& site) {
    std::set<std::string> folders = {kPlatesFolder, kSearchFolder, kBookletsFolder, kChangesFolder, kViewerFolder, kAirportsFolder};
    for (const SetPlate& p : set.plates) {
        folders.insert(plateFolderPath(p));
        if (p.change == Change::Changed) folders.insert(diffFolderPath(p));
    }
    for (const std::string& folder : folders)
        if (::mkdir(site.file(folder).c_str(), 0777) != 0) return "cannot make " + site.named(folder) + ": " + systemReason(errno);
    return "";
}

// The search of the sound plates, made while their files are: each of its files written (or
// taken from the site before, where it holds the same) as soon as it is whole.
class SiteSearch {
public:
    SiteSearch(const SetModel& set, const SiteBefore& before, const SiteFolder& site)
        : set_(set), slot_(set.plates.size(), -1), index_(placesOf(set, slot_), [this, &before, &site](const std::string& name, std::string_view bytes) {
              const std::string path = searchFilePath(name);
              std::string failed = takeOrWrite(before, site, path, std::string(bytes));
              const std::lock_guard<std::mutex> hold(lock_);
              if (!failed.empty()) {
                  if (failure_.empty()) failure_ = std::move(failed);
                  return false;
              }
              files_.emplace_back(path, bytes.size());
              return true;
          }) {}

    // Plate `i` of the set, with the texts it draws.
    bool add(size_t i, const std::vector<PlateText>& texts) {
        if (slot_[i] < 0) return true;
        const SetPlate& p = set_.plates[i];
        return index_.add(static_cast<size_t>(slot_[i]), {platePagePath(p), set_.titleOf(p), set_.airportOf(p), p.file, p.kind},
                          {p.file, p.names.airport, p.names.ident, p.names.procedure, p.names.city}, texts);
    }
    bool finish() { return index_.finish(); }
    // The line that says why a file of it could not be written, once one could not; else "".
    std::string failure() {
        const std::lock_guard<std::mutex> hold(lock_);
        return failure_.empty() ? "cannot write the search's files" : failure_;
    }
    // The files written, by their paths in the site, and their sizes.
    const std::vector<std::pair<std::string, size_t>>& files() const { return files_; }

private:
    static std::vector<SearchPlace> placesOf(const SetModel& set, std::vector<int>& slot) {
        std::vector<SearchPlace> places;
        for (size_t i = 0; i < set.plates.size(); ++i) {
            const SetPlate& p = set.plates[i];
            if (!p.damage.empty()) continue;
            slot[i] = static_cast<int>(places.size());
            places.push_back({p.airport, p.kind, set.titleOf(p), p.file});
        }
        return places;
    }

    const SetModel& set_;
    std::vector<int> slot_; // of each plate, its place among the search's, or -1
    std::mutex lock_;
    std::vector<std::pair<std::string, size_t>> files_;
    std::string failure_; // of the first file that could not be written
    SearchIndex index_;
};

// The web edition's files a set's viewer takes: (the file there, its name in viewer/).
using ViewerFiles = std::vector<std::pair<std::string, std::string>>;

// A page of the set or one of its static files: its path, and what makes its bytes when it is
// written. A world's set has 40,000 airports: their pages are never held all at once.
struct SetPage {
    std::string path;
    std::function<std::string()> make;
};

std::vector<SetPage> setPages(const SetModel& set) {
    std::vector<SetPage> pages = {
        {kIndexPage, [&set] { return indexPage(set); }},
        {kSearchPage, [&set] { return searchPage(set); }},
        {kWebManifest, [&set] { return webManifest(set); }},
    };
    if (set.previous) {
        pages.push_back({kChangesPage, [&set] { return changesPage(set); }});
        pages.push_back({kChangesFeed, [&set] { return changesFeed(set); }});
    }
    pages.push_back({kTripPage, [&set] { return tripPage(set); }});
    for (size_t i = 0; i < set.airports.size(); ++i)
        pages.push_back({airportPagePath(set.airports[i]), [&set, i] { return airportPage(set, i); }});
    if (!set.others.empty()) pages.push_back({kOtherPlatesPage, [&set] { return otherPlatesPage(set); }});
    if (set.viewer) pages.push_back({viewerPlatesPath(), [&set] { return viewerPlatesJson(set); }});
    for (const SiteAsset& asset : siteAssets())
        pages.push_back({asset.name, [&asset] { return std::string(reinterpret_cast<const char*>(asset.bytes), asset.size); }});
    return pages;
}

// The set's pages are made and written in runs of this many, side by side.
constexpr size_t kPagesARun = 256;

// offline.json: what a first visit keeps for offline use (the pages and what they need, the
// search's files while they are small), and what the button keeps (every file but the worker).
std::string writeOfflineList(const SetModel& set, const std::vector<std::pair<std::string, size_t>>& written,
                             const SiteSearch& search, const ViewerFiles& viewerFiles, const SiteFolder& site,
                             size_t& bytes, Sha256& sha256) {
    // The trip page and its script too: a trip's plates are kept on their own (lists.js).
    std::vector<std::string> shell = {"./", kIndexPage, kSearchPage, kStyleSheet, kScript, kChartScript, kWebManifest,
                                      kSmallIcon, kLargeIcon, kIndexJson, searchFilePath(kSearchDirectory),
                                      kTripPage, kListsScript};
    if (set.previous) shell.push_back(kChangesPage);
    // The airports' pages list the plates, as the index did before it listed airports: kept
    // from the first visit too while they are small.
    const std::string airports = std::string(kAirportsFolder) + "/";
    size_t airportBytes = 0;
    for (const auto& [name, size] : written)
        if (name.starts_with(airports)) airportBytes += size;
    if (airportBytes <= kAirportPagesKeptAtOnce)
        for (const auto& [name, size] : written)
            if (name.starts_with(airports)) shell.push_back(name);
    size_t searchBytes = 0;
    std::vector<std::string> searchFiles;
    for (const auto& [path, size] : search.files()) {
        searchBytes += size;
        if (path != searchFilePath(kSearchDirectory)) searchFiles.push_back(path);
    }
    std::sort(searchFiles.begin(), searchFiles.end());
    if (searchBytes <= kSearchKeptAtOnce) shell.insert(shell.end(), searchFiles.begin(), searchFiles.end());
    std::vector<std::string> files(shell.begin() + 1, shell.end());
    for (const auto& [name, size] : written)
        if (name != kServiceWorker) files.push_back(name);
    files.insert(files.end(), searchFiles.begin(), searchFiles.end());
    for (const PlateChange& c : set.changes)
        for (int page : c.diffPages) {
            files.push_back(diffPicturePath(set.plates[c.plate], page));
            files.push_back(changesLayerPath(set.plates[c.plate], page));
        }
    for (const auto& [from, name] : viewerFiles) files.push_back(viewerFilePath(name));
    // Its size and SHA-256 for set.json, as it is written.
    Sha256Stream digest;
    bytes = 0;
    const std::string failed = site.write(kOfflineList, [&](OutputStream& out) {
        writeOfflineJson(set, shell, std::move(files), [&](std::string_view part) {
            digest.add(part);
            bytes += part.size();
            return out.write(part);
        });
        return std::string();
    });
    sha256 = digest.digest();
    return failed;
}

// Which plates' files are all there yet, for a booklet made while the plates are drawn.
class PlatesMade {
public:
    explicit PlatesMade(size_t plates) : made_(plates, false) {}
    void made(size_t i) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            made_[i] = true;
        }
        changed_.notify_all();
    }
    // Every plate done with, made or not (the drawing is over).
    void over() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            over_ = true;
        }
        changed_.notify_all();
    }
    void waitFor(size_t i) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return made_[i] || over_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<bool> made_;
    bool over_ = false;
};

// The booklet of the whole set, the longest to make, made on a thread of its own while the plates
// are drawn, each plate's pages as soon as its pictures are there: otherwise the last thing to
// wait for. The thread mostly waits for the drawing, so it takes no core of those the plates are
// drawn on. Joined however the building is left.
class WholeSetBooklet {
public:
    WholeSetBooklet(const std::vector<Booklet>& booklets, const SetModel& set, const SiteBefore& before,
                    const SiteFolder& site, PlatesMade& made) {
        if (booklets.empty()) return;
        auto make = [&booklets, &set, &before, &site, &made] {
            return makeBooklet(booklets[0], set, before, site, [&made](size_t i) { made.waitFor(i); });
        };
        try {
            thread_ = std::thread([this, make] { failure_ = make(); });
        } catch (const std::system_error&) {
            later_ = make; // made after the plates, then
        }
    }
    ~WholeSetBooklet() { join(); }
    WholeSetBooklet(const WholeSetBooklet&) = delete;
    WholeSetBooklet& operator=(const WholeSetBooklet&) = delete;

    // Once it is made (the plates being drawn): "" or why it could not be.
    std::string failure() {
        join();
        if (later_) failure_ = std::exchange(later_, nullptr)();
        return failure_.empty() ? "" : failure_ + ": no site made";
    }

private:
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
    std::function<std::string()> later_;
    std::string failure_;
};

// What is made once every plate's files are, `jobs` at a time, the longest first: index.json, the
// rest of the search, the set's pages, the web edition, each airport's booklet (that of the whole
// set is made meanwhile). "" or the line of the first that failed.
std::string makeTheRest(const PublishOptions& options, const SetModel& set, const SiteBefore& before,
                        const SiteFolder& site, const std::vector<Booklet>& booklets, SiteSearch& search,
                        const ViewerFiles& viewerFiles, std::vector<std::pair<std::string, size_t>>& written,
                        Progress* progress) {
    std::vector<BookletKey> keys;
    for (const Booklet& b : booklets) keys.push_back(b.key);
    std::vector<std::function<std::string()>> work;
    auto booklet = [&](size_t k) {
        return [&, k] {
            const std::string failed = makeBooklet(booklets[k], set, before, site);
            return failed.empty() ? "" : failed + ": no site made";
        };
    };
    work.push_back([&] {
        const PublishedIndex index = publishedIndexOf(set, options.paper.name, keys);
        const std::string failed = site.write(kIndexJson, [&](OutputStream& out) {
            writeIndexJson(index, set.plates.size(), [&](size_t i) { return indexPlateOf(set, i); },
                           [&out](std::string_view bytes) { return out.write(bytes); });
            return std::string();
        });
        return failed.empty() ? "" : failed + ": no site made";
    });
    work.push_back([&] { return search.finish() ? "" : search.failure() + ": no site made"; });
    const std::vector<SetPage> pages = setPages(set);
    std::vector<size_t> pageSizes(pages.size());
    written.emplace_back(kIndexJson, 0);
    for (size_t from = 0; from < pages.size(); from += kPagesARun)
        work.push_back([&, from] {
            for (size_t k = from; k < std::min(pages.size(), from + kPagesARun); ++k) {
                const std::string bytes = pages[k].make();
                pageSizes[k] = bytes.size();
                if (std::string failed = takeOrWrite(before, site, pages[k].path, bytes); !failed.empty())
                    return failed + ": no site made";
            }
            return std::string();
        });
    work.push_back([&] {
        for (const auto& [from, name] : viewerFiles) {
            std::error_code ignored;
            fs::create_directories(fs::path(site.file(viewerFilePath(name))).parent_path(), ignored);
            if (std::string failed = site.linkOrCopy(options.webEdition + "/" + from, viewerFilePath(name)); !failed.empty())
                return "cannot copy the web edition's " + quotedName(from) + " into " + site.named(viewerFilePath(name)) + ": " +
                       failed + ": no site made";
        }
        return std::string();
    });
    for (size_t k = 1; k < booklets.size(); ++k) work.push_back(booklet(k));
    for (const Booklet& b : booklets) written.emplace_back(b.path, 0);
    std::vector<std::string> failures(work.size());
    if (progress != nullptr) progress->start("booklets and pages made", work.size());
    forEach(work.size(), options.jobs, [&](size_t k) {
        failures[k] = work[k]();
        if (progress != nullptr) progress->advance();
    },
            [&](size_t k, const std::string& why) { failures[k] = "cannot make the site: " + why; });
    for (const std::string& failure : failures)
        if (!failure.empty()) return failure;
    for (size_t k = 0; k < pages.size(); ++k) written.emplace_back(pages[k].path, pageSizes[k]);
    return "";
}

} // namespace

std::string buildSite(const PublishOptions& options, SetModel& set, const SiteBefore& before, const PreviousSet* previous,
                      Progress* progress) {
    SiteFolder site(options.site);
    if (!site.ok()) return site.error();
    if (const std::string failed = makeFolders(set, site); !failed.empty()) return failed;
    SiteSearch search(set, before, site);
    const std::vector<Booklet> booklets = planBooklets(set, options);
    PlatesMade made(set.plates.size());
    WholeSetBooklet whole(booklets, set, before, site, made);
    PlateWatchers watchers;
    watchers.texts = [&search](size_t i, const std::vector<PlateText>& texts) {
        return search.add(i, texts) ? std::string() : search.failure();
    };
    watchers.made = [&made](size_t i) { made.made(i); };
    watchers.progress = progress;
    const std::string drawn = makePlateFiles(options, set, before, previous, site, watchers);
    made.over();
    if (!drawn.empty()) return drawn + ": no site made";
    const ViewerFiles viewerFiles = set.viewer ? setViewerFiles(options.webEdition) : ViewerFiles{};
    std::vector<std::pair<std::string, size_t>> written;
    if (const std::string failed = makeTheRest(options, set, before, site, booklets, search, viewerFiles, written, progress);
        !failed.empty())
        return failed;
    if (const std::string failed = whole.failure(); !failed.empty()) return failed;
    size_t offlineBytes = 0;
    Sha256 offlineSha256;
    if (const std::string failed = writeOfflineList(set, written, search, viewerFiles, site, offlineBytes, offlineSha256);
        !failed.empty())
        return failed + ": no site made";
    if (std::string failed = site.write(kSetList, setJson(set, offlineBytes, offlineSha256)); !failed.empty())
        return failed + ": no site made";
    return site.putInPlace(options.jobs, progress);
}

} // namespace quorvan
