#include "tools/publish/site_pages.h"

#include <algorithm>
#include <iterator>

#include "format/plate_format.h"
#include "platform/headless/png_snapshot.h"
#include "platform/video_memory.h"
#include "tools/plate_diff.h"
#include "tools/publish/escape.h"

namespace quorvan {

namespace {

std::string h(std::string_view text) { return htmlText(text); }

// An address of the site, from a page `root` away from its top ("" or kPlatePageRoot).
std::string link(const std::string& root, const std::string& path) { return h(root + path); }

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a page may load and run: its own site's files, nothing from elsewhere, no plugin, and no
// <base> that would send its links elsewhere. A static site sends no header of its own, so the
// page says it.
constexpr const char* kContentSecurityPolicy = "default-src 'self'; object-src 'none'; base-uri 'none'";

// Every page's head, header (the notice of a set superseded or expired, the set, the search box)
// and footer. Each page names its set's dates, and every page but a plate's the publication, so
// that site.js can tell a reader whether the copy shown is still in force.
std::string frame(const SetModel& set, const std::string& root, const std::string& title, const std::string& kind,
                  const std::string& main) {
    // Nothing of the publication itself (its name, its other plates) goes into a plate's
    // page: a page whose plate did not change is the page as it was, taken from the site before.
    std::string page = "<!doctype html>\n<html lang=\"en\" data-root=\"" + h(root) + "\" data-palette=\"" +
                       (set.palette == Palette::Paper ? "paper" : "screen") + "\"" +
                       (kind == "plate" ? "" : " data-set=\"" + h(set.setId) + "\"") + " data-effective=\"" +
                       h(set.effective) + "\" data-until=\"" + h(set.until) + "\">\n<head>\n"
                       "<meta charset=\"utf-8\">\n"
                       "<meta http-equiv=\"Content-Security-Policy\" content=\"" + h(kContentSecurityPolicy) + "\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       "<title>" + h(title) + "</title>\n"
                       "<link rel=\"stylesheet\" href=\"" + link(root, kStyleSheet) + "\">\n"
                       "<link rel=\"manifest\" href=\"" + link(root, kWebManifest) + "\">\n"
                       "<link rel=\"icon\" href=\"" + link(root, kSmallIcon) + "\">\n";
    if (set.previous)
        page += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Changes\" href=\"" +
                link(root, kChangesFeed) + "\">\n";
    page += "<script src=\"" + link(root, kScript) + "\" defer></script>\n</head>\n<body class=\"" + kind + "\">\n"
            "<div id=\"set-notice\" class=\"notice\" role=\"alert\" hidden></div>\n"
            "<header class=\"site\">\n<p class=\"set\"><a href=\"" + link(root, kIndexPage) + "\">" + h(set.title) +
            "</a> <span>effective " + h(set.effective) + "</span></p>\n"
            "<form class=\"search\" action=\"" + link(root, kSearchPage) + "\" method=\"get\" role=\"search\">\n"
            "<label for=\"q\">Search</label>\n"
            "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
            "placeholder=\"Airport, procedure, fix, frequency\">\n"
            "<button type=\"submit\">Search</button>\n"
            "<div id=\"search-results\" class=\"results\" aria-live=\"polite\"></div>\n</form>\n</header>\n<main>\n" +
            main + "</main>\n<footer class=\"site\">\n<p>" + h(set.title) + ", effective " + h(set.effective) +
            ". <a href=\"" + link(root, kIndexJson) + "\">The index as JSON</a>";
    if (set.booklets) page += " · <a href=\"" + link(root, kSetBooklet) + "\">The whole set to print (PDF)</a>";
    if (set.previous) page += " · <a href=\"" + link(root, kChangesPage) + "\">What changed</a>";
    page += ".</p>\n<p id=\"offline\" class=\"offline\" role=\"status\" hidden></p>\n</footer>\n</body>\n</html>\n";
    return page;
}

std::string mark(const SetPlate& p) {
    if (p.change == Change::Added) return " <strong class=\"mark new\">New</strong>";
    if (p.change == Change::Changed) return " <strong class=\"mark changed\">Changed</strong>";
    return "";
}

// A plate in a list: thumbnail, procedure, file name and its mark.
std::string plateItem(const SetModel& set, const SetPlate& p) {
    return "<li><a href=\"" + link("", platePagePath(p)) + "\"><img src=\"" + link("", thumbnailPath(p)) +
           "\" width=\"" + std::to_string(kThumbnailWidth) + "\" height=\"" + std::to_string(kThumbnailHeight) +
           "\" alt=\"\" loading=\"lazy\"><span class=\"procedure\">" + h(set.titleOf(p)) +
           "</span> <span class=\"file\">" + h(p.file) + "</span></a>" + mark(p) + "</li>\n";
}

// Plates by kind, each kind under its heading, the kinds side by side where there is room.
std::string platesByKind(const SetModel& set, const std::vector<size_t>& plates, const char* heading) {
    std::string out = "<div class=\"kinds\">\n";
    int kind = -1;
    for (size_t i : plates) {
        const SetPlate& p = set.plates[i];
        if (kindOrder(p.kind) != kind) {
            if (kind >= 0) out += "</ul></div>\n";
            kind = kindOrder(p.kind);
            out += std::string("<div class=\"kind\"><") + heading + ">" + kindHeading(p.kind) + "</" + heading +
                   ">\n<ul class=\"plates\">\n";
        }
        out += plateItem(set, p);
    }
    if (kind >= 0) out += "</ul></div>\n";
    return out + "</div>\n";
}

} // namespace

std::string changeCounts(const SetModel& set) {
    size_t added = 0, changed = 0;
    for (const SetPlate& p : set.plates) {
        added += p.change == Change::Added;
        changed += p.change == Change::Changed;
    }
    return std::to_string(added) + " added, " + std::to_string(changed) + " changed, " +
           std::to_string(set.removed.size()) + " removed";
}

namespace {

// The kinds as the index shows them, in its order: airport diagrams first, then what leaves and
// reaches them, then the approaches.
struct KindShown {
    PlateKind kind;
    const char* heading;
    const char* name;
};
constexpr KindShown kKindsShown[] = {
    {PlateKind::Airport, "Airport diagrams", "airport diagram"},
    {PlateKind::SidStar, "Departures and arrivals (SID/STAR)", "SID/STAR"},
    {PlateKind::Approach, "Approaches", "approach"},
};
constexpr int kOtherKinds = static_cast<int>(std::size(kKindsShown));

const KindShown* kindShown(uint16_t kind) {
    for (const KindShown& k : kKindsShown)
        if (static_cast<uint16_t>(k.kind) == kind) return &k;
    return nullptr;
}

} // namespace

int kindOrder(uint16_t kind) {
    const KindShown* k = kindShown(kind);
    return k == nullptr ? kOtherKinds : static_cast<int>(k - kKindsShown);
}
const char* kindHeading(uint16_t kind) {
    const KindShown* k = kindShown(kind);
    return k == nullptr ? "Plates of another kind" : k->heading;
}
const char* kindName(uint16_t kind) {
    const KindShown* k = kindShown(kind);
    return k == nullptr ? "unknown" : k->name;
}

std::string indexPage(const SetModel& set) {
    std::string main = "<h1>" + h(set.title) + "</h1>\n<p>Effective " + h(set.effective) + ": " +
                       plural(set.plates.size() - set.damaged.size(), "plate", "plates") + " of " +
                       plural(set.airports.size(), "airport", "airports") + ".";
    if (set.previous)
        main += " Since the previous set" + (set.previousEffective.empty() ? "" : " (effective " + h(set.previousEffective) + ")") +
                ": " + changeCounts(set) + "; <a href=\"" + link("", kChangesPage) + "\">what changed</a>.";
    if (set.booklets) main += " To print: <a href=\"" + link("", kSetBooklet) + "\">the whole set</a> (PDF).";
    main += "</p>\n";
    if (set.airports.size() > 1) {
        main += "<nav class=\"airports\" aria-label=\"Airports\"><ul>\n";
        for (const SetAirport& a : set.airports)
            main += "<li><a href=\"#" + h(airportAnchor(a)) + "\">" + h(a.label()) + "</a></li>\n";
        if (!set.others.empty()) main += std::string("<li><a href=\"#") + kOtherPlatesAnchor + "\">Other plates</a></li>\n";
        main += "</ul></nav>\n";
    }
    for (const SetAirport& a : set.airports) {
        main += "<section class=\"airport\" id=\"" + h(airportAnchor(a)) + "\">\n<h2>" + h(a.label()) + "</h2>\n";
        if (set.booklets)
            main += "<p class=\"booklet\"><a href=\"" + link("", bookletPath(a)) + "\">" + h(a.label()) + " to print</a> (PDF, " +
                    plural(a.plates.size(), "plate", "plates") + ")</p>\n";
        main += platesByKind(set, a.plates, "h3") + "</section>\n";
    }
    if (!set.others.empty()) {
        main += std::string("<section class=\"airport\" id=\"") + kOtherPlatesAnchor + "\">\n<h2>Other plates</h2>\n"
                "<p>Their header strip names no airport (docs/guide.md, \"Naming a plate\").</p>\n";
        if (set.booklets) main += "<p class=\"booklet\"><a href=\"" + link("", kOtherPlatesBooklet) + "\">Other plates to print</a> (PDF)</p>\n";
        main += platesByKind(set, set.others, "h3") + "</section>\n";
    }
    if (!set.damaged.empty() || !set.unread.empty()) {
        main += "<section id=\"unread\">\n<h2>Plates that could not be read</h2>\n<ul class=\"unread\">\n";
        for (size_t i : set.damaged) {
            const SetPlate& p = set.plates[i];
            main += "<li><a href=\"" + link("", platePagePath(p)) + "\">" + h(p.file) + "</a>: " + h(p.damage) + "</li>\n";
        }
        for (const UnreadFile& u : set.unread) main += "<li>" + h(u.file) + ": " + h(u.reason) + "</li>\n";
        main += "</ul>\n</section>\n";
    }
    main += "<p class=\"keep\" hidden><button type=\"button\" id=\"keep-offline\">Keep the whole set for offline use</button> "
            "<span id=\"keep-status\" role=\"status\"></span></p>\n";
    return frame(set, "", set.title, "index", main);
}

std::string searchPage(const SetModel& set) {
    // The filter by kind shows with the script that reads it.
    const std::string main = "<h1>Search</h1>\n"
                             "<p class=\"nojs\">The search needs JavaScript; <a href=\"" + link("", kIndexPage) + "\">the index</a> "
                             "lists every plate without it.</p>\n"
                             "<fieldset id=\"kind-filter\" class=\"kind-filter\" hidden><legend>Plates</legend>"
                             "<label><input type=\"radio\" name=\"kind\" value=\"all\" checked> All</label> "
                             "<label><input type=\"radio\" name=\"kind\" value=\"apt\"> Airport diagrams</label> "
                             "<label><input type=\"radio\" name=\"kind\" value=\"sid\"> SID/STAR</label> "
                             "<label><input type=\"radio\" name=\"kind\" value=\"apr\"> Approaches</label></fieldset>\n"
                             "<div id=\"search-page\" aria-live=\"polite\"></div>\n";
    return frame(set, "", "Search – " + set.title, "search", main);
}

namespace {

// The airport of a plate, or the other plates, as the index's section.
std::string indexSectionOf(const SetModel& set, const SetPlate& p) {
    return std::string(kIndexPage) + "#" +
           (p.airport < 0 ? std::string(kOtherPlatesAnchor) : airportAnchor(set.airports[static_cast<size_t>(p.airport)]));
}

// Where the plate is in the set, its title, what it is, and a warning when it is not sound.
std::string plateHeading(const SetModel& set, const SetPlate& p) {
    const std::string airport = set.airportOf(p);
    return "<nav class=\"crumbs\" aria-label=\"Where\"><a href=\"" + link("", fromPlatePage(p, kIndexPage)) + "\">" +
           h(set.title) + "</a> › <a href=\"" + link("", fromPlatePage(p, indexSectionOf(set, p))) + "\">" +
           (p.airport < 0 ? std::string("Other plates") : h(airport)) + "</a></nav>\n<h1>" + h(set.titleOf(p)) + mark(p) +
           "</h1>\n<p class=\"about\">" + h(airport) + " · " + kindName(p.kind) + " · <span class=\"file\">" + h(p.file) +
           "</span> · effective " + h(set.effective) + "</p>\n" +
           (p.damage.empty() ? "" : "<p class=\"warning\">This plate file is not sound: " + h(p.damage) + ", as the viewer shows it.</p>\n");
}

// The picture, with its palette and zoom; both pictures load, so that printing, which takes the
// paper one, works without a script and offline. The script takes the plate's size from them.
std::string plateView(const SetModel& set, const SetPlate& p) {
    const std::string alt = "The plate " + set.titleOf(p) + ", " + set.airportOf(p);
    const std::string size = "width=\"" + std::to_string(kScreenWidth) + "\" height=\"" + std::to_string(kPlateRows) + "\"";
    return "<div class=\"view\">\n<fieldset class=\"palette\"><legend>Colours</legend>"
           "<label><input type=\"radio\" name=\"palette\" value=\"screen\"" +
           std::string(set.palette == Palette::Screen ? " checked" : "") + "> Screen</label> "
           "<label><input type=\"radio\" name=\"palette\" value=\"paper\"" +
           (set.palette == Palette::Paper ? " checked" : "") + "> Paper</label></fieldset>\n"
           "<div class=\"zoom\" hidden><button type=\"button\" data-zoom=\"out\">Zoom out</button>"
           "<button type=\"button\" data-zoom=\"in\">Zoom in</button>"
           "<button type=\"button\" data-zoom=\"fit\">Fit</button>"
           "<button type=\"button\" data-zoom=\"1\">Pixel for pixel</button> <output class=\"zoom-level\"></output></div>\n"
           "<div class=\"chart\" tabindex=\"0\" aria-label=\"The plate: drag or use the arrow keys to move, Ctrl and "
           "the wheel or a pinch to zoom\">"
           "<img class=\"screen\" src=\"" + link("", fromPlatePage(p, picturePath(p))) + "\" " + size + " alt=\"" + h(alt) + "\">"
           "<img class=\"paper\" src=\"" + link("", fromPlatePage(p, paperPicturePath(p))) + "\" " + size + " alt=\"" + h(alt) +
           " (paper colours)\"></div>\n</div>\n";
}

// The previous and the next plate of the airport (or of the other plates).
std::string plateSteps(const SetModel& set, size_t index) {
    const SetPlate& p = set.plates[index];
    const std::vector<size_t>& group = p.airport < 0 ? set.others : set.airports[static_cast<size_t>(p.airport)].plates;
    const auto at = std::find(group.begin(), group.end(), index);
    if (at == group.end() || group.size() < 2) return "";
    std::string steps = "<nav class=\"steps\" aria-label=\"Plates of " + h(set.airportOf(p)) + "\">";
    if (at != group.begin()) {
        const SetPlate& before = set.plates[*(at - 1)];
        steps += "<a rel=\"prev\" href=\"" + link("", fromPlatePage(p, platePagePath(before))) + "\">← " + h(set.titleOf(before)) + "</a>";
    }
    if (at + 1 != group.end()) {
        const SetPlate& after = set.plates[*(at + 1)];
        steps += "<a rel=\"next\" href=\"" + link("", fromPlatePage(p, platePagePath(after))) + "\">" + h(set.titleOf(after)) + " →</a>";
    }
    return steps + "</nav>\n";
}

// The five text pages of a SID/STAR plate as text, each with its picture when it has one.
std::string plateTextPages(const SetPlate& p) {
    std::string out = "<section class=\"text-pages\">\n<h2>Text pages</h2>\n";
    for (int page = 1; page <= kTextPages; ++page) {
        out += "<section id=\"page-" + std::to_string(page) + "\">\n<h3>Page " + std::to_string(page) + "</h3>\n";
        const std::vector<std::string>& lines = p.textPages[static_cast<size_t>(page - 1)];
        if (lines.empty()) {
            out += "<p>This page holds no text.</p>\n";
        } else {
            out += "<pre class=\"text-page\">";
            for (const std::string& line : lines) out += h(line) + "\n";
            out += "</pre>\n";
        }
        if (page != 1 && std::find(p.pictured.begin(), p.pictured.end(), page) != p.pictured.end())
            out += "<p><a href=\"" + link("", fromPlatePage(p, picturePath(p, page))) + "\">Page " + std::to_string(page) +
                   " as a picture</a></p>\n";
        out += "</section>\n";
    }
    return out + "</section>\n";
}

// The plate's files to fetch, its booklet, the viewer and what changed.
std::string plateDownloads(const SetModel& set, const SetPlate& p) {
    std::string out = "<section class=\"downloads\">\n<h2>Files</h2>\n<ul>\n<li><a href=\"" +
                      link("", fromPlatePage(p, plateFilePath(p))) + "\" download=\"" + h(p.file) + "\">The plate file, " +
                      h(p.file) + "</a></li>\n<li><a href=\"" + link("", fromPlatePage(p, picturePath(p))) +
                      "\">The picture (PNG)</a>, <a href=\"" + link("", fromPlatePage(p, paperPicturePath(p))) +
                      "\">in paper colours</a></li>\n";
    if (p.airport >= 0 && set.booklets && p.damage.empty())
        out += "<li><a href=\"" + link("", fromPlatePage(p, bookletPath(set.airports[static_cast<size_t>(p.airport)])))  + "\">" +
               h(set.airportOf(p)) + " to print (PDF)</a></li>\n";
    else if (set.booklets && p.damage.empty())
        out += "<li><a href=\"" + link("", fromPlatePage(p, kOtherPlatesBooklet)) + "\">Other plates to print (PDF)</a></li>\n";
    if (set.viewer)
        out += "<li><a href=\"" + link("", fromPlatePage(p, viewerPagePath())) + "?program=viewer&amp;plate=" +
               h(urlSegment(fromViewerPage(plateFilePath(p)))) + "\">Open in the viewer</a> (plate-viewer in this browser)</li>\n";
    if (p.change == Change::Changed)
        out += "<li><a href=\"" + link("", fromPlatePage(p, kChangesPage) + "#" + changeAnchor(p)) + "\">What changed</a></li>\n";
    return out + "</ul>\n<p class=\"sha\" data-sha256=\"" + h(p.sha256) + "\">SHA-256 " + h(p.sha256) + "</p>\n</section>\n";
}

// What plate-tool dump lists of the plate file, line by line.
std::string plateRecords(const std::string& records) {
    std::string out = "<details class=\"records\">\n<summary>The records of the plate file</summary>\n<pre>";
    for (size_t from = 0; from < records.size();) {
        const size_t end = std::min(records.find('\n', from), records.size());
        out += h(records.substr(from, end - from)) + "\n";
        from = end + 1;
    }
    return out + "</pre>\n</details>\n";
}

} // namespace

std::string platePage(const SetModel& set, size_t index, const std::string& records) {
    const SetPlate& p = set.plates[index];
    const std::string main = plateHeading(set, p) + plateView(set, p) + plateSteps(set, index) +
                             (hasTextPages(p.kind) ? plateTextPages(p) : std::string()) + plateDownloads(set, p) + plateRecords(records);
    return frame(set, kPlatePageRoot, set.titleOf(p) + " – " + set.airportOf(p) + " – " + set.title, "plate", main);
}

std::string changesPage(const SetModel& set) {
    std::string main = "<h1>What changed</h1>\n<p>Since the previous set" +
                       (set.previousEffective.empty() ? "" : " (effective " + h(set.previousEffective) + ")") + ": " +
                       changeCounts(set) + ". <a href=\"" + link("", kChangesFeed) + "\">The changes as a feed (Atom)</a>.</p>\n";
    auto about = [&](const SetPlate& p) { return h(set.airportOf(p)) + " · <span class=\"file\">" + h(p.file) + "</span>"; };
    main += "<section id=\"added\">\n<h2>Added</h2>\n<ul>\n";
    for (const SetPlate& p : set.plates)
        if (p.change == Change::Added)
            main += "<li><a href=\"" + link("", platePagePath(p)) + "\">" + h(set.titleOf(p)) + "</a> – " + about(p) + "</li>\n";
    main += "</ul>\n</section>\n<section id=\"changed\">\n<h2>Changed</h2>\n";
    for (const PlateChange& c : set.changes) {
        const SetPlate& p = set.plates[c.plate];
        main += "<article class=\"change\" id=\"" + h(changeAnchor(p)) + "\">\n<h3><a href=\"" + link("", platePagePath(p)) + "\">" +
                h(set.titleOf(p)) + "</a> – " + about(p) + "</h3>\n";
        for (int page : c.diffPages)
            main += "<figure><img src=\"" + link("", diffPicturePath(p, page)) + "\" width=\"" + std::to_string(kScreenWidth) +
                    "\" height=\"" + std::to_string(kDiffPictureRows) + "\" alt=\"What changed on " +
                    h(set.titleOf(p)) + (hasTextPages(p.kind) ? ", text page " + std::to_string(page) : std::string()) +
                    "\" loading=\"lazy\"><figcaption>" + (hasTextPages(p.kind) ? "Text page " + std::to_string(page) + ": r" : std::string("R")) +
                    "ed only in the previous set, green only in this one, yellow ink of another colour, grey the same."
                    "</figcaption></figure>\n";
        if (c.diffPages.empty()) main += "<p>The pictures are the same.</p>\n";
        if (!c.texts.empty()) {
            main += "<ul class=\"texts\">\n";
            for (const PlateChange::Text& t : c.texts) {
                if (t.added) main += "<li>added \"" + h(t.after) + "\"</li>\n";
                else if (t.removed) main += "<li>removed \"" + h(t.before) + "\"</li>\n";
                else main += "<li>\"" + h(t.before) + "\" -&gt; \"" + h(t.after) + "\"</li>\n";
            }
            main += "</ul>\n";
        }
        main += "</article>\n";
    }
    main += "</section>\n<section id=\"removed\">\n<h2>Removed</h2>\n<ul>\n";
    for (const RemovedPlate& r : set.removed)
        main += "<li>" + h(r.procedure.empty() ? r.file : r.procedure) + " – " + h(r.airport) + " · <span class=\"file\">" +
                h(r.file) + "</span></li>\n";
    main += "</ul>\n</section>\n";
    return frame(set, "", "What changed – " + set.title, "changes", main);
}

} // namespace quorvan
