#pragma once
// A chart set as the site shows it: its plates in the order of the index (by airport, then by
// kind, then by procedure), the airports, and what changed since the previous set.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/paper_palette.h"
#include "tools/publish/plate_texts.h"

namespace quorvan {

enum class Change { None, Added, Changed };

struct SetPlate {
    std::string file;     // the plate file's name in its folder, as it is
    std::string identity; // which plate it is, from one cycle to the next (site_names.h)
    std::string folder;   // its files' folder in the site: its airport's identifier, other or damaged
    std::string slug;     // the names of its files there: plates/FOLDER/SLUG.html ... (site_names.h)
    std::string sha256; // of its bytes, in hexadecimal
    uint16_t kind = 0;  // 0 SID/STAR, 1 airport, 2 approach
    PlateNames names;
    std::vector<int> pictured; // the text pages that have a picture: {1}, or 1 and each other page holding text
    std::string damage;        // why the plate is not sound, or ""
    Change change = Change::None;
    std::string previousFile;  // of a plate of the previous set, its file's name there when it was another
    int airport = -1;          // in SetModel::airports; -1 for the other plates
    std::vector<std::vector<std::string>> textPages; // of a SID/STAR plate, its five pages' lines
};

struct SetAirport {
    std::string ident, name;
    std::string city; // as most of its plates give it; "" when none does
    std::vector<size_t> plates; // in the index's order
    std::string label() const { return name + " (" + ident + ")"; }
    bool anyChange = false;
};

// A plate of the previous set that this one no longer holds.
struct RemovedPlate {
    std::string file, airport, procedure;
    std::string page; // the page it had in the previous set's site; "" when that was a folder of plates
};

// A file named like a plate that could not be read, or is no plate file.
struct UnreadFile {
    std::string file, reason;
};

// The texts that changed on a changed plate, as read, and the pages of its diff pictures.
struct PlateChange {
    size_t plate = 0;
    std::vector<int> diffPages; // text pages whose pictures differ (1 for a plate without pages)
    struct Text {
        bool removed = false, added = false;
        std::string before, after;
    };
    std::vector<Text> texts;
};

struct SetModel {
    std::string title;
    std::string effective;  // YYYY-MM-DD
    std::string until;      // YYYY-MM-DD: the day the set stops being in force (a set that follows takes over)
    std::string cycle;      // the aeronautical cycle it is published for, "2701"; or ""
    std::string setId;      // names this publication of the set (see publish.cpp), in offline.json
    Palette palette = Palette::Screen; // of the site's pictures, as first shown
    std::vector<SetPlate> plates;      // sound and damaged, in the index's order
    std::vector<SetAirport> airports;
    std::vector<size_t> others;        // sound plates no header names an airport for
    std::vector<size_t> damaged;       // plates drawn as far as they go
    std::vector<UnreadFile> unread;
    bool previous = false;             // compared with a previous set
    std::string previousEffective;     // its date, when known
    std::vector<RemovedPlate> removed;
    std::vector<PlateChange> changes;  // of the changed plates, in the index's order
    bool viewer = false;               // the web edition is in the site
    bool booklets = false;

    // The plate's title: its procedure, or its file's name when the header names none.
    const std::string& titleOf(const SetPlate& p) const { return p.names.procedure.empty() ? p.file : p.names.procedure; }
    std::string airportOf(const SetPlate& p) const {
        return p.airport < 0 ? "Other plates" : airports[static_cast<size_t>(p.airport)].label();
    }
};

// The set's own files and folders, at the site's top.
inline constexpr const char* kIndexPage = "index.html";
inline constexpr const char* kSearchPage = "search.html";
inline constexpr const char* kChangesPage = "changes.html";
inline constexpr const char* kTripPage = "trip.html";
inline constexpr const char* kChangesFeed = "changes.atom";
inline constexpr const char* kIndexJson = "index.json";
inline constexpr const char* kOfflineList = "offline.json";
inline constexpr const char* kSetList = "set.json";
inline constexpr const char* kWebManifest = "manifest.webmanifest";
// The static files (tools/publish/assets and the icons, as tools/publish/CMakeLists.txt names them).
inline constexpr const char* kStyleSheet = "style.css";
inline constexpr const char* kScript = "site.js";
inline constexpr const char* kListsScript = "lists.js"; // the airports' list, my airports, recent plates, the trip
inline constexpr const char* kChartScript = "chart.js"; // a plate page's chart
inline constexpr const char* kServiceWorker = "sw.js";
inline constexpr const char* kSmallIcon = "icon-192.png";
inline constexpr const char* kLargeIcon = "icon-512.png";
inline constexpr const char* kPlatesFolder = "plates";
inline constexpr const char* kSearchFolder = "search";
inline constexpr const char* kBookletsFolder = "booklets";
inline constexpr const char* kChangesFolder = "changes";
inline constexpr const char* kViewerFolder = "viewer";
inline constexpr const char* kAirportsFolder = "airports";

// The files of a plate in the site, from the site's top: a folder for each airport's (a few
// hundred files each, where one folder of a whole set's would be worked on by every thread at
// once). Each is named by the plate's slug and an ending that begins with '.' or '_', neither
// of which a slug holds: no name of one plate can be a name of another (site_names.h).
inline std::string plateFolderPath(const SetPlate& p) { return std::string(kPlatesFolder) + "/" + p.folder; }
inline std::string platePagePath(const SetPlate& p) { return plateFolderPath(p) + "/" + p.slug + ".html"; }
inline std::string plateFilePath(const SetPlate& p) { return plateFolderPath(p) + "/" + p.slug + ".KDR"; }
inline bool isPlateFilePath(const std::string& path) { return path.ends_with(".KDR"); }
inline std::string picturePath(const SetPlate& p, int page = 1) {
    return plateFolderPath(p) + "/" + p.slug + (page == 1 ? "" : "_p" + std::to_string(page)) + ".png";
}
inline std::string paperPicturePath(const SetPlate& p, int page = 1) {
    return plateFolderPath(p) + "/" + p.slug + (page == 1 ? "" : "_p" + std::to_string(page)) + "_paper.png";
}
inline std::string nightPicturePath(const SetPlate& p) { return plateFolderPath(p) + "/" + p.slug + "_night.png"; }
// The plate to print: its pictures in the paper colours, a sheet each. A damaged plate has none,
// as it is in no booklet: what goes to paper is drawn whole.
inline std::string platePdfPath(const SetPlate& p) { return plateFolderPath(p) + "/" + p.slug + ".pdf"; }
inline bool hasPlatePdf(const SetPlate& p) { return p.damage.empty(); }
inline std::string thumbnailPath(const SetPlate& p) { return plateFolderPath(p) + "/" + p.slug + "_thumb.png"; }
// The files made of a plate, in the order they are made: its copy; each text page's picture and
// its paper picture, the first's night picture and thumbnail after them; its PDF.
inline std::vector<std::string> plateFilesOf(const SetPlate& p) {
    std::vector<std::string> files = {plateFilePath(p)};
    for (int page : p.pictured) {
        files.insert(files.end(), {picturePath(p, page), paperPicturePath(p, page)});
        if (page == 1) files.insert(files.end(), {nightPicturePath(p), thumbnailPath(p)});
    }
    if (hasPlatePdf(p)) files.push_back(platePdfPath(p));
    return files;
}
// The pictures of what changed, in a folder for each airport's too.
inline std::string diffFolderPath(const SetPlate& p) { return std::string(kChangesFolder) + "/" + p.folder; }
inline std::string diffPicturePath(const SetPlate& p, int page = 1) {
    return diffFolderPath(p) + "/" + p.slug + (page == 1 ? "" : "_p" + std::to_string(page)) + ".png";
}
// The same picture as a layer over the plate's: only the pixels that changed are opaque.
inline std::string changesLayerPath(const SetPlate& p, int page = 1) {
    return diffFolderPath(p) + "/" + p.slug + (page == 1 ? "" : "_p" + std::to_string(page)) + "_layer.png";
}
inline std::string bookletPath(const SetAirport& a) { return std::string(kBookletsFolder) + "/" + a.ident + ".pdf"; }
inline constexpr const char* kOtherPlatesBooklet = "booklets/other-plates.pdf";
inline constexpr const char* kSetBooklet = "booklets/whole-set.pdf";
// The search's files (search/index.json names the others), and the web edition's.
inline constexpr const char* kSearchDirectory = "index.json";
inline std::string searchFilePath(const std::string& name) { return std::string(kSearchFolder) + "/" + name; }
inline std::string viewerFilePath(const std::string& name) { return std::string(kViewerFolder) + "/" + name; }
inline std::string viewerPagePath() { return viewerFilePath("index.html"); }
// The set's plates as the viewer's folder lists them (see set_viewer.h).
inline std::string viewerPlatesPath() { return viewerFilePath("plates.json"); }

// An airport's page, with its plates; the other plates' page likewise. No identifier (four
// capitals or digits) is the other plates' name.
inline std::string airportPagePath(const SetAirport& a) { return std::string(kAirportsFolder) + "/" + a.ident + ".html"; }
inline constexpr const char* kOtherPlatesPage = "airports/other-plates.html";
// From an airport's page to the site's top.
inline constexpr const char* kAirportPageRoot = "../";

// From a plate's page to the site's top.
inline constexpr const char* kPlatePageRoot = "../../";
// A path of the site as a link from the page of `p`: the files of its own folder by their
// names, the others from the site's top.
inline std::string fromPlatePage(const SetPlate& p, const std::string& path) {
    const std::string folder = plateFolderPath(p) + "/";
    return path.starts_with(folder) ? path.substr(folder.size()) : kPlatePageRoot + path;
}
// A path of the site as the web edition's page, in its folder, opens it.
inline std::string fromViewerPage(const std::string& path) { return "../" + path; }

// The places in the pages that links lead to: an airport's row of the index, the other
// plates' section, a changed plate's part of the changes page.
inline std::string airportAnchor(const SetAirport& a) { return "a-" + a.ident; }
inline constexpr const char* kOtherPlatesAnchor = "other-plates";
inline std::string changeAnchor(const SetPlate& p) { return "c-" + p.folder + "-" + p.slug; }
inline constexpr const char* kRemovedAnchor = "removed";

// The kinds in the index's order, and their headings.
int kindOrder(uint16_t kind);
const char* kindHeading(uint16_t kind);
const char* kindName(uint16_t kind); // "airport diagram", "SID/STAR", "approach"

} // namespace quorvan
