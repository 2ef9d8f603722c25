/*
 * Turns the arranged set into the text of the site's small machine-read files. Most functions read
 * the set and return a finished value or string. The offline list, which names every plate's
 * files, goes to a sink in pieces instead, and it must be complete before set.json can be made, as
 * that carries its size and hash. Names in the feed become stable ids through a hash, so building
 * the same set again gives the same entries.
 */
#include "tools/publish/site_files.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/version.h"
#include "tools/publish/escape.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_pages.h"

namespace quorvan {

namespace {

// A value that is neither Added nor Changed is named "unchanged".
const char* changeName(Change c) { return c == Change::Added ? "added" : c == Change::Changed ? "changed" : "unchanged"; }

} // namespace

// Hashes the name with SHA-256 and shapes the first 16 of its 32 bytes as a UUID; the rest are
// dropped.
std::string uuidOf(const std::string& name) {
    Sha256 d = sha256Of(name);
    // The high half of byte 6 is the version, 5: 0xAB becomes 0x5B.
    d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x50);
    // The top two bits of byte 8 are the variant, binary 10: 0xFF becomes 0xBF.
    d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);
    const std::string hex = hexOf(d);
    // Groups of 8, 4, 4, 4 and 12 hex digits, 32 in all, are the 16 bytes.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

PublishedIndex publishedIndexOf(const SetModel& set, const std::string& paper, const std::vector<BookletKey>& booklets) {
    PublishedIndex index;
    index.generator = std::string(kGeneratorPrefix) + QUORVAN_VERSION;
    index.title = set.title;
    index.effective = set.effective;
    index.until = set.until;
    index.cycle = set.cycle;
    index.set = set.setId;
    index.palette = set.palette == Palette::Paper ? "paper" : "screen";
    index.paper = paper;
    for (const BookletKey& b : booklets) index.booklets.push_back({b.path, b.key});
    index.compared = set.previous;
    index.previousEffective = set.previousEffective;
    for (const RemovedPlate& r : set.removed) index.removed.push_back({r.file, r.airport, r.procedure, r.page});
    for (const UnreadFile& u : set.unread) index.unread.push_back({u.file, u.reason});
    return index;
}

// `i` must be below set.plates.size(); it is not checked. Without a previous set the change is "",
// which keeps "not compared" apart from "unchanged".
IndexPlate indexPlateOf(const SetModel& set, size_t i) {
    const SetPlate& p = set.plates[i];
    return {p.file,   platePagePath(p), p.names.airport, p.names.ident, p.names.procedure, kindName(p.kind),
            p.sha256, p.textPages,      set.previous ? changeName(p.change) : "", p.previousFile, p.damage,
            plateFilesOf(p)};
}

namespace {

// Writes `text` as a JSON string (compact, as nlohmann-json writes one).
void jsonString(std::string& out, const std::string& text) { out += jsonText(text).dump(); }

void jsonList(std::string& out, const std::vector<std::string>& items) {
    out += '[';
    for (size_t k = 0; k < items.size(); ++k) {
        if (k > 0) out += ',';
        jsonString(out, items[k]);
    }
    out += ']';
}

} // namespace

// The JSON is put together by hand so that it need not be held whole, with its keys in
// alphabetical order. `files` is taken by value because it is sorted here, and should hold no name
// under the plates' folder: such a name would land after all the plates' and not be matched
// against them. False when the sink refused a piece.
bool writeOfflineJson(const SetModel& set, const std::vector<std::string>& shell, std::vector<std::string> files,
                      const IndexSink& sink) {
    // Every name once, in the order of their bytes, as one list: the other files sort either
    // before every plate's (under plates/) or after them, and the plates' are sorted folder by
    // folder, each folder's apart.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    const std::string platesPrefix = std::string(kPlatesFolder) + "/";
    // The search needs the sorted list. With "plates/" as the prefix, "plates.html" falls before
    // it, since '.' is the byte just before '/'.
    const auto platesAt = std::lower_bound(files.begin(), files.end(), platesPrefix);
    // The slash at the end of the key matters for the order: "plates/A-B/" sorts before
    // "plates/A/", as the files in them do, while without it "plates/A" would come first.
    std::map<std::string, std::vector<size_t>> folders; // "plates/F/": its plates
    for (size_t i = 0; i < set.plates.size(); ++i) folders[plateFolderPath(set.plates[i]) + "/"].push_back(i);

    std::string out = "{";
    if (!set.cycle.empty()) {
        out += "\"cycle\":";
        jsonString(out, set.cycle);
        out += ',';
    }
    out += "\"effective\":";
    jsonString(out, set.effective);
    out += ",\"files\":[";
    // `first` is kept apart from `out`, which is emptied along the way and so cannot tell whether
    // a comma is due.
    bool first = true, ok = true;
    auto put = [&](const std::string& name) {
        if (!first) out += ',';
        first = false;
        jsonString(out, name);
        // Hands over about a mebibyte at a time. After a failure the sink is not called again, but
        // `out` is still emptied, so memory stays bounded.
        if (out.size() >= (1 << 20)) ok = ok && sink(out), out.clear();
    };
    for (auto f = files.begin(); f != platesAt; ++f) put(*f);
    for (const auto& [folder, plates] : folders) {
        // Names are made for one folder at a time, so the whole set's are never held together.
        std::vector<std::string> names;
        for (size_t i : plates) {
            names.push_back(platePagePath(set.plates[i]));
            for (std::string& path : plateFilesOf(set.plates[i])) names.push_back(std::move(path));
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) put(name);
    }
    for (auto f = platesAt; f != files.end(); ++f) put(*f);
    out += "],\"set\":";
    jsonString(out, set.setId);
    out += ",\"shell\":";
    jsonList(out, shell);
    out += ",\"until\":";
    jsonString(out, set.until);
    out += "}\n";
    // The last piece, sent only if every earlier one was taken.
    return ok && sink(out);
}

// The size and hash are those of the finished offline.json, so it has to be written first.
std::string setJson(const SetModel& set, size_t offlineBytes, const Sha256& offlineSha256) {
    nlohmann::json about = {
        {"set", set.setId},
        {"effective", set.effective},
        {"until", set.until},
        {"offline", {{"bytes", offlineBytes}, {"sha256", hexOf(offlineSha256)}}},
    };
    // Added last, yet printed first: nlohmann::json sorts its keys.
    if (!set.cycle.empty()) about["cycle"] = set.cycle;
    return about.dump(1) + "\n";
}

std::string webManifest(const SetModel& set) {
    // The short name is the first 24 bytes of the title, or all of a shorter one. The scope "./"
    // is resolved against the manifest's own address, so the site can sit in any folder.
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
    // Midnight UTC of the effective day, which must be a plain year-month-day for this to be a
    // valid Atom time. The feed and its entries share it, so it does not depend on when the site
    // is built.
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
        // Title, link and content are escaped here, so callers pass plain text; the id is hashed
        // and needs no escaping.
        feed += "<entry>\n<title>" + xmlText(title) + "</title>\n<id>urn:uuid:" + uuidOf(id) + "</id>\n<updated>" + updated +
                "</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + xmlText(href) + "\"/>\n"
                "<content type=\"text\">" + xmlText(content + " The set " + inForce(set) + ".") + "</content>\n</entry>\n";
    };
    // The hash of the plate's bytes is part of the id: a plate with other bytes in the same set
    // counts as a new entry to feed readers.
    for (const SetPlate& p : set.plates)
        if (p.change == Change::Added)
            entry("Added: " + set.titleOf(p) + ", " + set.airportOf(p), "added " + set.setId + " " + p.file + " " + p.sha256,
                  platePagePath(p), "A new plate: " + set.titleOf(p) + " of " + set.airportOf(p) + " (" + p.file + ").");
    for (const PlateChange& c : set.changes) {
        const SetPlate& p = set.plates[c.plate];
        std::string content = set.titleOf(p) + " of " + set.airportOf(p) + " (" + p.file +
                              (p.previousFile.empty() ? "" : ", was " + p.previousFile) + ") changed.";
        // `added` is tested before `removed`; a text with neither flag shows both sides, as in
        // "1200" -> "1300".
        for (const PlateChange::Text& t : c.texts)
            content += t.added     ? " Added \"" + t.after + "\"."
                       : t.removed ? " Removed \"" + t.before + "\"."
                                   : " \"" + t.before + "\" -> \"" + t.after + "\".";
        entry("Changed: " + set.titleOf(p) + ", " + set.airportOf(p), "changed " + set.setId + " " + p.file + " " + p.sha256,
              std::string(kChangesPage) + "#" + changeAnchor(p), content);
    }
    // A removed plate without a procedure goes by its file name, in both title and content. Its id
    // has no hash, and these entries all link to the same part of the changes page.
    for (const RemovedPlate& r : set.removed)
        entry("Removed: " + (r.procedure.empty() ? r.file : r.procedure) + ", " + r.airport,
              "removed " + set.setId + " " + r.file, std::string(kChangesPage) + "#" + kRemovedAnchor,
              "No longer in the set: " + (r.procedure.empty() ? r.file : r.procedure) + " (" + r.file + ").");
    return feed + "</feed>\n";
}

} // namespace quorvan
