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

// A picture of plate `p` as a page shows it: its address names the plate's bytes too, so that no
// cache between the site and the reader (a host's, a proxy's, the browser's) can show a picture
// of other bytes under a new page. The set's service worker keeps it by its path alone.
std::string pictureLink(const std::string& root, const std::string& path, const SetPlate& p) {
    return h(root + path + "?v=" + p.sha256.substr(0, 16));
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What a page may load and run: its own site's files, nothing from elsewhere, no plugin, and no
// <base> that would send its links elsewhere. A static site sends no header of its own, so the
// page says it.
constexpr const char* kContentSecurityPolicy = "default-src 'self'; object-src 'none'; base-uri 'none'";

// The search box of every page: its results show under it as they come.
std::string searchForm(const std::string& root) {
    return "<form class=\"search\" action=\"" + link(root, kSearchPage) + "\" method=\"get\" role=\"search\">\n"
           "<label for=\"q\">Search</label>\n"
           "<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
           "placeholder=\"Airport, procedure, fix, frequency\">\n"
           "<button type=\"submit\">Search</button>\n"
           "<div id=\"search-results\" class=\"results\" aria-live=\"polite\"></div>\n</form>\n";
}

// The switch between the page's light and dark colours, which otherwise follow the reader's
// system; the script shows it.
constexpr const char* kThemeSwitch = "<button type=\"button\" class=\"theme\" aria-pressed=\"false\" hidden>Dark page</button>\n";

// What a reader is told of a damaged plate; where it stops and why is for the publisher, whom
// publish tells.
constexpr const char* kDrawnInPart = "could not be drawn whole; it is shown as far as it goes";

// The header of every page but a plate's: the set, the search box, the switch of colours.
std::string siteHeader(const SetModel& set, const std::string& root) {
    return "<header class=\"site\">\n<p class=\"set\"><a href=\"" + link(root, kIndexPage) + "\">" + h(set.title) +
           "</a> <span class=\"days\">" + h(inForce(set)) + "</span></p>\n" + searchForm(root) + kThemeSwitch + "</header>\n";
}

// Every page's head, the notice of a set superseded or expired, its header (`header`, or the
// site's) and footer. Each page names its set's dates, and every page but a plate's the
// publication, so that site.js can tell a reader whether the copy shown is still in force.
std::string frame(const SetModel& set, const std::string& root, const std::string& title, const std::string& kind,
                  const std::string& main, const std::string& header = "", const std::string& skip = "") {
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
    page += "<script src=\"" + link(root, kScript) + "\" defer></script>\n"
            "<script src=\"" + link(root, kListsScript) + "\" defer></script>\n";
    if (kind == "plate") page += "<script src=\"" + link(root, kChartScript) + "\" defer></script>\n";
    page += "</head>\n<body class=\"" + kind + "\">\n" + skip + "<div id=\"set-notice\" class=\"notice\" role=\"alert\" hidden></div>\n" +
            (header.empty() ? siteHeader(set, root) : header) + "<main>\n" +
            main + "</main>\n<footer class=\"site\">\n<p>" + h(set.title) + ", " + h(inForce(set)) +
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

// "Add to trip" for a plate, shown by lists.js, which keeps what it needs to know the plate
// again in a later set: its page, its bytes' SHA-256, and what the trip page shows of it.
std::string tripButton(const SetModel& set, const SetPlate& p) {
    return "<button type=\"button\" class=\"add-trip\" hidden data-page=\"" + h(platePagePath(p)) + "\" data-sha256=\"" +
           h(p.sha256) + "\" data-title=\"" + h(set.titleOf(p)) + "\" data-airport=\"" + h(set.airportOf(p)) +
           "\" data-file=\"" + h(p.file) + "\">Add to trip</button>";
}

// A plate in a list of a page `root` away from the site's top: thumbnail, procedure, file name,
// its mark and "Add to trip".
std::string plateItem(const SetModel& set, const SetPlate& p, const std::string& root) {
    return "<li><a href=\"" + link(root, platePagePath(p)) + "\"><img src=\"" + pictureLink(root, thumbnailPath(p), p) +
           "\" width=\"" + std::to_string(kThumbnailWidth) + "\" height=\"" + std::to_string(kThumbnailHeight) +
           "\" alt=\"\" loading=\"lazy\"><span class=\"procedure\">" + h(set.titleOf(p)) +
           "</span> <span class=\"file\">" + h(p.file) + "</span></a>" + mark(p) + tripButton(set, p) + "</li>\n";
}

// Plates by kind, each kind under its heading, the kinds side by side where there is room.
std::string platesByKind(const SetModel& set, const std::vector<size_t>& plates, const std::string& root) {
    std::string out = "<div class=\"kinds\">\n";
    int kind = -1;
    for (size_t i : plates) {
        const SetPlate& p = set.plates[i];
        if (kindOrder(p.kind) != kind) {
            if (kind >= 0) out += "</ul></section>\n";
            kind = kindOrder(p.kind);
            out += std::string("<section class=\"kind\"><h2>") + kindHeading(p.kind) + "</h2>\n<ul class=\"plates\">\n";
        }
        out += plateItem(set, p, root);
    }
    if (kind >= 0) out += "</ul></section>\n";
    return out + "</div>\n";
}

} // namespace

std::string inForce(const SetModel& set) {
    return "effective " + set.effective + " until " + set.until + (set.cycle.empty() ? "" : " (cycle " + set.cycle + ")");
}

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

// The index: the set in a line, the reader's own airports and recent plates (lists.js fills
// them), and every airport in a row a filter narrows, each leading to its page; the other
// plates' page and the plates that could not be read after them.
std::string indexPage(const SetModel& set) {
    std::string main = "<h1>" + h(set.title) + "</h1>\n<p>E" + h(inForce(set).substr(1)) + ": " +
                       plural(set.plates.size() - set.damaged.size(), "plate", "plates") + " of " +
                       plural(set.airports.size(), "airport", "airports") + ".";
    if (set.previous)
        main += " Since the previous set" + (set.previousEffective.empty() ? "" : " (effective " + h(set.previousEffective) + ")") +
                ": " + changeCounts(set) + "; <a href=\"" + link("", kChangesPage) + "\">what changed</a>.";
    if (set.booklets) main += " To print: <a href=\"" + link("", kSetBooklet) + "\">the whole set</a> (PDF).";
    main += "</p>\n"
            "<section id=\"mine\" class=\"mine\" aria-labelledby=\"mine-title\" hidden>\n<h2 id=\"mine-title\">My airports</h2>\n"
            "<ul class=\"airport-list\"></ul>\n</section>\n"
            "<section id=\"recent\" class=\"recent\" aria-labelledby=\"recent-title\" hidden>\n"
            "<h2 id=\"recent-title\">Recent plates</h2>\n<ol></ol>\n</section>\n";
    if (!set.airports.empty()) {
        main += "<section id=\"airports\" class=\"airports\" aria-labelledby=\"airports-title\" tabindex=\"-1\">\n"
                "<h2 id=\"airports-title\">Airports</h2>\n"
                "<p class=\"filter\" hidden><label for=\"airport-filter\">Find an airport</label> "
                "<input id=\"airport-filter\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
                "placeholder=\"Identifier, name or city\" aria-describedby=\"airport-count\"> "
                "<span id=\"airport-count\" role=\"status\"></span></p>\n<ul class=\"airport-list\">\n";
        for (const SetAirport& a : set.airports) {
            main += "<li id=\"" + h(airportAnchor(a)) + "\"><a href=\"" + link("", airportPagePath(a)) + "\"><span class=\"ident\">" +
                    h(a.ident) + "</span> <span class=\"name\">" + h(a.name) + "</span>";
            if (!a.city.empty()) main += " <span class=\"city\">" + h(a.city) + "</span>";
            main += " <span class=\"count\">" + plural(a.plates.size(), "plate", "plates") + "</span></a>" +
                    (a.anyChange ? std::string(" <strong class=\"mark changed\">Changes</strong>") : std::string()) + "</li>\n";
        }
        main += "</ul>\n</section>\n";
    }
    if (!set.others.empty())
        main += std::string("<section id=\"") + kOtherPlatesAnchor + "\">\n<h2>Other plates</h2>\n<p><a href=\"" +
                link("", kOtherPlatesPage) + "\">" + plural(set.others.size(), "plate", "plates") +
                " whose header names no airport</a></p>\n</section>\n";
    if (!set.damaged.empty() || !set.unread.empty()) {
        main += "<section id=\"unread\">\n<h2>Plates that could not be read</h2>\n<ul class=\"unread\">\n";
        for (size_t i : set.damaged) {
            const SetPlate& p = set.plates[i];
            main += "<li><a href=\"" + link("", platePagePath(p)) + "\">" + h(p.file) + "</a>: " + kDrawnInPart + "</li>\n";
        }
        for (const UnreadFile& u : set.unread) main += "<li>" + h(u.file) + ": could not be read</li>\n";
        main += "</ul>\n</section>\n";
    }
    main += "<p class=\"keep\" hidden><button type=\"button\" id=\"keep-offline\">Keep the whole set for offline use</button> "
            "<span id=\"keep-status\" role=\"status\"></span></p>\n";
    const std::string skip = set.airports.empty() ? "" : "<a class=\"skip\" href=\"#airports\">Skip to the airports</a>\n";
    return frame(set, "", set.title, "index", main, "", skip);
}

// An airport's page: its plates by kind, each with "Add to trip"; its booklet; a star that
// puts it among the reader's own airports on the index.
std::string airportPage(const SetModel& set, size_t airport) {
    const SetAirport& a = set.airports[airport];
    const std::string root = kAirportPageRoot;
    std::string main = "<nav class=\"crumbs\" aria-label=\"Where\"><a href=\"" + link(root, kIndexPage) + "\">" + h(set.title) +
                       "</a> › " + h(a.label()) + "</nav>\n<h1>" + h(a.label()) + "</h1>\n<p class=\"about\">";
    if (!a.city.empty()) main += "<span class=\"city\">" + h(a.city) + "</span> · ";
    main += plural(a.plates.size(), "plate", "plates") + ", effective " + h(set.effective);
    if (set.booklets) main += " · <a href=\"" + link(root, bookletPath(a)) + "\">All of them to print</a> (PDF)";
    main += " <button type=\"button\" class=\"star\" hidden data-ident=\"" + h(a.ident) + "\" data-label=\"" + h(a.label()) +
            "\">My airport</button></p>\n" + platesByKind(set, a.plates, root);
    return frame(set, root, a.label() + " – " + set.title, "airport", main);
}

// The plates whose header names no airport, on a page of their own like an airport's.
std::string otherPlatesPage(const SetModel& set) {
    const std::string root = kAirportPageRoot;
    const std::string main = "<nav class=\"crumbs\" aria-label=\"Where\"><a href=\"" + link(root, kIndexPage) + "\">" +
                             h(set.title) + "</a> › Other plates</nav>\n<h1>Other plates</h1>\n<p class=\"about\">" +
                             plural(set.others.size(), "plate", "plates") + " whose header names no airport" +
                             (set.booklets ? " · <a href=\"" + link(root, kOtherPlatesBooklet) + "\">All of them to print</a> (PDF)"
                                           : std::string()) +
                             "</p>\n" + platesByKind(set, set.others, root);
    return frame(set, root, "Other plates – " + set.title, "airport", main);
}

// The trip: the plates a reader chose for a flight, in their order, kept in the browser
// (lists.js makes all of it), printed as one document of a sheet a plate.
std::string tripPage(const SetModel& set) {
    const std::string main = "<h1>Trip</h1>\n"
                             "<p class=\"nojs\">The trip needs JavaScript; <a href=\"" + link("", kIndexPage) + "\">the index</a> "
                             "lists every plate without it.</p>\n<div id=\"trip\" hidden></div>\n"
                             "<div id=\"trip-sheets\" class=\"sheets\"></div>\n";
    return frame(set, "", "Trip – " + set.title, "trip", main);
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

// The page of a plate's airport, or of the other plates; the index's list of those that could not
// be read for a damaged one.
std::string indexSectionOf(const SetModel& set, const SetPlate& p) {
    if (!p.damage.empty()) return std::string(kIndexPage) + "#unread";
    return p.airport < 0 ? std::string(kOtherPlatesPage) : airportPagePath(set.airports[static_cast<size_t>(p.airport)]);
}

std::string pictureSize() {
    return "width=\"" + std::to_string(kScreenWidth) + "\" height=\"" + std::to_string(kPlateRows) + "\"";
}

// The controls of the chart: zoom, colours, what changed, full screen, print, and the search.
// The script shows those that need it; on a phone they fold under the menu button.
std::string plateControls(const SetModel& set, const SetPlate& p, const PlateChange* change) {
    auto radio = [&](const char* value, const char* text, bool checked) {
        return std::string("<label><input type=\"radio\" name=\"palette\" value=\"") + value + "\"" +
               (checked ? " checked" : "") + "> " + text + "</label>";
    };
    std::string out = "<button type=\"button\" class=\"menu\" aria-expanded=\"false\" aria-controls=\"plate-controls\" hidden>"
                      "Menu</button>\n<div class=\"controls\" id=\"plate-controls\">\n"
                      "<div class=\"zoom\" role=\"group\" aria-label=\"Zoom\" hidden>"
                      "<button type=\"button\" data-zoom=\"out\" aria-label=\"Zoom out\">−</button>"
                      "<button type=\"button\" data-zoom=\"in\" aria-label=\"Zoom in\">+</button>"
                      "<button type=\"button\" data-zoom=\"fit\">Fit</button>"
                      "<button type=\"button\" data-zoom=\"1\" aria-label=\"1:1, pixel for pixel\">1:1</button>"
                      "<output class=\"zoom-level\"></output></div>\n"
                      "<fieldset class=\"palette\"><legend>Colours</legend>" +
                      radio("screen", "Screen", set.palette == Palette::Screen) + radio("paper", "Paper", set.palette == Palette::Paper) +
                      radio("night", "Night", false) + "</fieldset>\n";
    if (change != nullptr && !change->diffPages.empty())
        out += "<label class=\"changes\" hidden><input type=\"checkbox\" id=\"show-changes\"> Show changes</label>\n";
    out += "<div class=\"actions\"><button type=\"button\" data-view=\"fullscreen\" hidden>Full screen</button>"
           "<button type=\"button\" data-view=\"print\" hidden>Print</button>";
    if (hasPlatePdf(p)) out += "<a class=\"pdf\" href=\"" + link("", fromPlatePage(p, platePdfPath(p))) + "\">PDF</a>";
    out += "<span class=\"trip\" id=\"trip\">" + tripButton(set, p) + "</span></div>\n";
    return out + kThemeSwitch + searchForm(kPlatePageRoot) + "</div>\n";
}

// The bar above the chart: where the plate is in the set, its title, what it is, the set's
// dates, a warning when it is not sound, the controls.
std::string plateBar(const SetModel& set, const SetPlate& p, const PlateChange* change) {
    const std::string airport = set.airportOf(p);
    std::string out = "<header class=\"bar\">\n<div class=\"plate-title\">\n<nav class=\"crumbs\" aria-label=\"Where\"><a href=\"" +
                      link("", fromPlatePage(p, kIndexPage)) + "\">" + h(set.title) + "</a> › <a href=\"" +
                      link("", fromPlatePage(p, indexSectionOf(set, p))) + "\">" +
                      (p.airport < 0 ? std::string("Other plates") : h(airport)) + "</a></nav>\n<h1>" + h(set.titleOf(p)) +
                      mark(p) + "</h1>\n<p class=\"about\"><span class=\"airport\">" + h(airport) + "</span> <span class=\"kind\">· " +
                      kindName(p.kind) + " · <span class=\"file\">" + h(p.file) + "</span></span> · <span class=\"dates\">" +
                      h(inForce(set)) + "</span></p>\n</div>\n" + plateControls(set, p, change);
    if (!p.damage.empty()) out += std::string("<p class=\"warning\">This plate ") + kDrawnInPart + ".</p>\n";
    return out + "</header>\n";
}

// The chart: the plate's picture in each palette, one shown at a time, and what changed as a
// layer over it. The screen's and the night's load when shown; the paper's at once, so that
// printing, which takes it, works without a script and offline. The script takes the plate's
// size from them, zooms and pans them together, and shows the chart in full screen.
std::string plateChart(const SetModel& set, const SetPlate& p, const PlateChange* change) {
    const std::string alt = "The plate " + set.titleOf(p) + ", " + set.airportOf(p);
    auto picture = [&](const char* kind, const std::string& path, const std::string& more, bool lazy) {
        return std::string("<img class=\"") + kind + "\" src=\"" + pictureLink("", fromPlatePage(p, path), p) + "\" " + pictureSize() +
               " alt=\"" + h(alt + more) + "\" draggable=\"false\"" + (lazy ? " loading=\"lazy\"" : "") + ">";
    };
    std::string out = "<div class=\"stage\">\n<div class=\"chart\" tabindex=\"0\" aria-label=\"The plate: drag or use the "
                      "arrow keys to move; a pinch, Ctrl and the wheel, or + and − to zoom; 0 or a double click to fit; f for "
                      "full screen\">\n<div class=\"plate-layer\">" +
                      picture("screen", picturePath(p), "", true) + picture("paper", paperPicturePath(p), " (paper colours)", false) +
                      picture("night", nightPicturePath(p), " (night colours)", true);
    if (change != nullptr)
        for (int page : change->diffPages)
            out += "<img class=\"changes\" src=\"" + pictureLink("", fromPlatePage(p, changesLayerPath(p, page)), p) + "\" width=\"" +
                   std::to_string(kScreenWidth) + "\" height=\"" + std::to_string(kDiffPictureRows) + "\" alt=\"What changed" +
                   (hasTextPages(p.kind) ? " on text page " + std::to_string(page) : std::string()) +
                   " since the previous set: red only in the previous set, green only in this one, yellow ink of another "
                   "colour\" data-page=\"" + std::to_string(page) + "\" draggable=\"false\" loading=\"lazy\" hidden>";
    return out + "</div>\n</div>\n<button type=\"button\" class=\"leave\" hidden>Leave full screen</button>\n</div>\n";
}

// The sheets a browser prints: one for each picture (a SID/STAR plate's text pages that hold
// text), each with the plate's names, the set's dates and its number, in the paper colours. A
// printed page holds what was loaded when printing began.
std::string plateSheets(const SetModel& set, const SetPlate& p) {
    std::string out = "<div class=\"sheets\">\n";
    const std::string total = std::to_string(p.pictured.size());
    for (size_t k = 0; k < p.pictured.size(); ++k) {
        const int page = p.pictured[k];
        const std::string textPage = hasTextPages(p.kind) ? ", text page " + std::to_string(page) : "";
        out += "<section class=\"sheet\">\n<p class=\"sheet-head\"><strong>" + h(set.titleOf(p)) + "</strong> · " +
               h(set.airportOf(p)) + " · " + kindName(p.kind) + "</p>\n<p class=\"sheet-head\">" + h(p.file + textPage) + " · " +
               h(inForce(set)) + " · " + h(set.title) + "</p>\n";
        if (!p.damage.empty()) out += std::string("<p class=\"sheet-head\">This plate ") + kDrawnInPart + ".</p>\n";
        // The first is the chart's own paper picture; the text pages' the script fetches once the
        // page is shown.
        out += "<img src=\"" + pictureLink("", fromPlatePage(p, paperPicturePath(p, page)), p) + "\" " + pictureSize() + " alt=\"" +
               h("The plate " + set.titleOf(p) + textPage + ", to print") + "\"" + (k == 0 ? "" : " loading=\"lazy\"") + ">\n"
               "<p class=\"sheet-foot\">page " + std::to_string(k + 1) + " of " + total + "</p>\n</section>\n";
    }
    return out + "</div>\n";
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
            // Its lines are as wide as the plate's: on a phone the reader scrolls them, by keyboard too.
            out += "<pre class=\"text-page\" tabindex=\"0\">";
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

// The plate's files to fetch, its PDF and booklet, the viewer and what changed.
std::string plateDownloads(const SetModel& set, const SetPlate& p, const std::string& paper) {
    std::string out = "<section class=\"downloads\">\n<h2>Files</h2>\n<ul>\n<li><a href=\"" +
                      link("", fromPlatePage(p, plateFilePath(p))) + "\" download=\"" + h(p.file) + "\">The plate file, " +
                      h(p.file) + "</a></li>\n<li><a href=\"" + link("", fromPlatePage(p, picturePath(p))) +
                      "\">The picture (PNG)</a>, <a href=\"" + link("", fromPlatePage(p, paperPicturePath(p))) +
                      "\">in paper colours</a>, <a href=\"" + link("", fromPlatePage(p, nightPicturePath(p))) +
                      "\">in night colours</a></li>\n";
    if (hasPlatePdf(p))
        out += "<li><a href=\"" + link("", fromPlatePage(p, platePdfPath(p))) + "\">The plate to print (PDF)</a>, " +
               plural(p.pictured.size(), "sheet", "sheets") + " of " + h(paper) + " paper in paper colours</li>\n";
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
    std::string out = "<details class=\"records\">\n<summary>The records of the plate file</summary>\n<pre tabindex=\"0\">";
    for (size_t from = 0; from < records.size();) {
        const size_t end = std::min(records.find('\n', from), records.size());
        out += h(records.substr(from, end - from)) + "\n";
        from = end + 1;
    }
    return out + "</pre>\n</details>\n";
}

} // namespace

std::string platePage(const SetModel& set, size_t index, const std::string& records, const std::string& paper,
                      const PlateChange* change) {
    const SetPlate& p = set.plates[index];
    const std::string main = plateChart(set, p, change) + plateSteps(set, index) +
                             (hasTextPages(p.kind) ? plateTextPages(p) : std::string()) + plateDownloads(set, p, paper) +
                             plateRecords(records) + plateSheets(set, p);
    return frame(set, kPlatePageRoot, set.titleOf(p) + " – " + set.airportOf(p) + " – " + set.title, "plate", main,
                 plateBar(set, p, change));
}

std::string changesPage(const SetModel& set) {
    std::string main = "<h1>What changed</h1>\n<p>Since the previous set" +
                       (set.previousEffective.empty() ? "" : " (effective " + h(set.previousEffective) + ")") + ": " +
                       changeCounts(set) + ". <a href=\"" + link("", kChangesFeed) + "\">The changes as a feed (Atom)</a>.</p>\n";
    auto about = [&](const SetPlate& p) {
        return h(set.airportOf(p)) + " · <span class=\"file\">" + h(p.file) + "</span>" +
               (p.previousFile.empty() ? "" : " (was <span class=\"file\">" + h(p.previousFile) + "</span>)");
    };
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
            main += "<figure><img src=\"" + pictureLink("", diffPicturePath(p, page), p) + "\" width=\"" + std::to_string(kScreenWidth) +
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
