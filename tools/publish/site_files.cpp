#include "tools/publish/site_files.h"

#include <cstdio>

#include "platform/version.h"
#include "tools/publish/escape.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_pages.h"

namespace quorvan {

namespace {

const char* changeName(Change c) { return c == Change::Added ? "added" : c == Change::Changed ? "changed" : "unchanged"; }

} // namespace

std::string uuidOf(const std::string& name) {
    Sha256 d = sha256Of(name);
    d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x50);
    d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);
    const std::string hex = hexOf(d);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

PublishedIndex publishedIndexOf(const SetModel& set, const std::string& paper, const std::vector<PlateFiles>& files,
                                const std::vector<BookletKey>& booklets) {
    PublishedIndex index;
    index.generator = std::string(kGeneratorPrefix) + QUORVAN_VERSION;
    index.title = set.title;
    index.effective = set.effective;
    index.until = set.until;
    index.cycle = set.cycle;
    index.set = set.setId;
    index.palette = set.palette == Palette::Paper ? "paper" : "screen";
    index.paper = paper;
    for (size_t i = 0; i < set.plates.size(); ++i) {
        const SetPlate& p = set.plates[i];
        index.plates.push_back({p.file, platePagePath(p), p.names.airport, p.names.ident, p.names.procedure, kindName(p.kind),
                                p.sha256, p.textPages, set.previous ? changeName(p.change) : "", p.previousFile, p.damage,
                                files[i].paths});
    }
    for (const BookletKey& b : booklets) index.booklets.push_back({b.path, b.key});
    index.compared = set.previous;
    index.previousEffective = set.previousEffective;
    for (const RemovedPlate& r : set.removed) index.removed.push_back({r.file, r.airport, r.procedure, r.page});
    for (const UnreadFile& u : set.unread) index.unread.push_back({u.file, u.reason});
    return index;
}

std::string offlineJson(const SetModel& set, const std::vector<std::string>& shell,
                        const std::vector<std::string>& everything) {
    nlohmann::json list = {{"set", set.setId}, {"effective", set.effective}, {"until", set.until}, {"shell", shell},
                           {"files", everything}};
    if (!set.cycle.empty()) list["cycle"] = set.cycle;
    return list.dump() + "\n";
}

std::string setJson(const SetModel& set, std::string_view offline) {
    nlohmann::json about = {
        {"set", set.setId},
        {"effective", set.effective},
        {"until", set.until},
        {"offline", {{"bytes", offline.size()}, {"sha256", hexOf(sha256Of(offline.data(), offline.size()))}}},
    };
    if (!set.cycle.empty()) about["cycle"] = set.cycle;
    return about.dump(1) + "\n";
}

std::string webManifest(const SetModel& set) {
    const nlohmann::json manifest = {
        {"name", jsonText(set.title)},
        {"short_name", jsonText(set.title.substr(0, 24))},
        {"start_url", kIndexPage},
        {"scope", "./"},
        {"display", "standalone"},
        {"background_color", "#ffffff"},
        {"theme_color", "#0b4f9c"},
        {"icons", nlohmann::json::array({{{"src", kSmallIcon}, {"sizes", "192x192"}, {"type", "image/png"}},
                                         {{"src", kLargeIcon}, {"sizes", "512x512"}, {"type", "image/png"}}})},
    };
    return manifest.dump(1) + "\n";
}

std::string changesFeed(const SetModel& set) {
    const std::string updated = set.effective + "T00:00:00Z";
    std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                       "<title>" + xmlText(set.title) + ": what changed</title>\n"
                       "<subtitle>" + xmlText("The set " + inForce(set)) + "</subtitle>\n"
                       "<id>urn:uuid:" + uuidOf("changes " + set.setId) + "</id>\n"
                       "<updated>" + updated + "</updated>\n"
                       "<author><name>" + xmlText(set.title) + "</name></author>\n"
                       "<link rel=\"alternate\" type=\"text/html\" href=\"" + kChangesPage + "\"/>\n"
                       "<link rel=\"self\" type=\"application/atom+xml\" href=\"" + kChangesFeed + "\"/>\n";
    // Every entry says what it is in its content and links to a page: its plate's, or the
    // changes page's part that lists it.
    auto entry = [&](const std::string& title, const std::string& id, const std::string& href,
                     const std::string& content) {
        feed += "<entry>\n<title>" + xmlText(title) + "</title>\n<id>urn:uuid:" + uuidOf(id) + "</id>\n<updated>" + updated +
                "</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + xmlText(href) + "\"/>\n"
                "<content type=\"text\">" + xmlText(content + " The set " + inForce(set) + ".") + "</content>\n</entry>\n";
    };
    for (const SetPlate& p : set.plates)
        if (p.change == Change::Added)
            entry("Added: " + set.titleOf(p) + ", " + set.airportOf(p), "added " + set.setId + " " + p.file + " " + p.sha256,
                  platePagePath(p), "A new plate: " + set.titleOf(p) + " of " + set.airportOf(p) + " (" + p.file + ").");
    for (const PlateChange& c : set.changes) {
        const SetPlate& p = set.plates[c.plate];
        std::string content = set.titleOf(p) + " of " + set.airportOf(p) + " (" + p.file +
                              (p.previousFile.empty() ? "" : ", was " + p.previousFile) + ") changed.";
        for (const PlateChange::Text& t : c.texts)
            content += t.added     ? " Added \"" + t.after + "\"."
                       : t.removed ? " Removed \"" + t.before + "\"."
                                   : " \"" + t.before + "\" -> \"" + t.after + "\".";
        entry("Changed: " + set.titleOf(p) + ", " + set.airportOf(p), "changed " + set.setId + " " + p.file + " " + p.sha256,
              std::string(kChangesPage) + "#" + changeAnchor(p), content);
    }
    for (const RemovedPlate& r : set.removed)
        entry("Removed: " + (r.procedure.empty() ? r.file : r.procedure) + ", " + r.airport,
              "removed " + set.setId + " " + r.file, std::string(kChangesPage) + "#" + kRemovedAnchor,
              "No longer in the set: " + (r.procedure.empty() ? r.file : r.procedure) + " (" + r.file + ").");
    return feed + "</feed>\n";
}

} // namespace quorvan
