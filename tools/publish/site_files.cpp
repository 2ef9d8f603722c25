#include "tools/publish/site_files.h"

#include <cstdio>
#include <ctime>

#include "platform/version.h"
#include "tools/publish/escape.h"
#include "tools/publish/sha256.h"
#include "tools/publish/site_pages.h"

namespace quorvan {

namespace {

nlohmann::json linesJson(const std::vector<std::string>& lines) {
    nlohmann::json out = nlohmann::json::array();
    for (const std::string& line : lines) out.push_back(jsonText(line));
    return out;
}

const char* changeName(Change c) { return c == Change::Added ? "added" : c == Change::Changed ? "changed" : "unchanged"; }

} // namespace

std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

std::string bytesOfHex(std::string_view hex) {
    std::string bytes;
    auto digit = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(digit(hex[i]) << 4 | digit(hex[i + 1]));
    return bytes;
}

std::string uuidOf(const std::string& name) {
    Sha256 d = sha256Of(name);
    d[6] = static_cast<uint8_t>((d[6] & 0x0F) | 0x50);
    d[8] = static_cast<uint8_t>((d[8] & 0x3F) | 0x80);
    const std::string hex = hexOf(d);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20, 12);
}

std::string indexJson(const SetModel& set, const std::string& paper, const std::vector<PlateFiles>& files,
                      const std::vector<BookletKey>& booklets) {
    nlohmann::json plates = nlohmann::json::array();
    for (size_t i = 0; i < set.plates.size(); ++i) {
        const SetPlate& p = set.plates[i];
        nlohmann::json plate = {
            {"file", jsonText(p.file)},
            {"page", platePagePath(p)},
            {"airport", jsonText(p.names.airport)},
            {"ident", jsonText(p.names.ident)},
            {"kind", kindName(p.kind)},
            {"procedure", jsonText(p.names.procedure)},
            {"sha256", p.sha256},
        };
        if (p.kind == 0) {
            nlohmann::json pages = nlohmann::json::array();
            for (const auto& lines : p.textPages) pages.push_back(linesJson(lines));
            plate["textPages"] = pages;
        }
        // A name that is not UTF-8 is shown with U+FFFD; its bytes are kept, to know the plate again.
        if (jsonText(p.file).get<std::string>() != p.file) plate["fileBytes"] = hexOf(p.file);
        if (set.previous) plate["change"] = changeName(p.change);
        if (!p.damage.empty()) plate["damaged"] = jsonText(p.damage);
        plate["files"] = files[i].paths;
        plates.push_back(plate);
    }
    nlohmann::json removed = nlohmann::json::array();
    for (const RemovedPlate& r : set.removed) {
        removed.push_back({{"file", jsonText(r.file)}, {"airport", jsonText(r.airport)}, {"procedure", jsonText(r.procedure)}});
        if (jsonText(r.file).get<std::string>() != r.file) removed.back()["fileBytes"] = hexOf(r.file);
    }
    nlohmann::json unread = nlohmann::json::array();
    for (const UnreadFile& u : set.unread) unread.push_back({{"file", jsonText(u.file)}, {"reason", jsonText(u.reason)}});
    nlohmann::json keys = nlohmann::json::array();
    for (const BookletKey& b : booklets) keys.push_back({{"file", b.path}, {"key", b.key}});
    nlohmann::json index = {
        {"generator", std::string(kGeneratorPrefix) + QUORVAN_VERSION},
        {"title", jsonText(set.title)},
        {"effective", set.effective},
        {"set", set.setId},
        {"palette", set.palette == Palette::Paper ? "paper" : "screen"},
        {"paper", paper},
        {"plates", plates},
        {"booklets", keys},
    };
    if (set.previous) {
        index["previous"] = {{"effective", set.previousEffective}};
        index["removed"] = removed;
    }
    if (!set.unread.empty()) index["unread"] = unread;
    return index.dump(1) + "\n";
}

std::string daysAfter(const std::string& day, int days) {
    std::tm date{};
    date.tm_year = std::stoi(day.substr(0, 4)) - 1900;
    date.tm_mon = std::stoi(day.substr(5, 2)) - 1;
    date.tm_mday = std::stoi(day.substr(8, 2)) + days;
    date.tm_hour = 12;
    const std::time_t when = timegm(&date);
    gmtime_r(&when, &date);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &date);
    return text;
}

std::string offlineJson(const SetModel& set, const std::vector<std::string>& shell,
                        const std::vector<std::string>& everything) {
    const nlohmann::json list = {{"set", set.setId},    {"effective", set.effective}, {"until", set.until},
                                 {"shell", shell},      {"files", everything}};
    return list.dump() + "\n";
}

std::string setJson(const SetModel& set, std::string_view offline) {
    const nlohmann::json about = {
        {"set", set.setId},
        {"effective", set.effective},
        {"until", set.until},
        {"offline", {{"bytes", offline.size()}, {"sha256", hexOf(sha256Of(offline.data(), offline.size()))}}},
    };
    return about.dump(1) + "\n";
}

std::string webManifest(const SetModel& set) {
    const nlohmann::json manifest = {
        {"name", jsonText(set.title)},
        {"short_name", jsonText(set.title.substr(0, 24))},
        {"start_url", "index.html"},
        {"scope", "./"},
        {"display", "standalone"},
        {"background_color", "#ffffff"},
        {"theme_color", "#0b4f9c"},
        {"icons", nlohmann::json::array({{{"src", "icon-192.png"}, {"sizes", "192x192"}, {"type", "image/png"}},
                                         {{"src", "icon-512.png"}, {"sizes", "512x512"}, {"type", "image/png"}}})},
    };
    return manifest.dump(1) + "\n";
}

std::string changesFeed(const SetModel& set) {
    const std::string updated = set.effective + "T00:00:00Z";
    std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                       "<title>" + xmlText(set.title) + ": what changed</title>\n"
                       "<id>urn:uuid:" + uuidOf("changes " + set.setId) + "</id>\n"
                       "<updated>" + updated + "</updated>\n"
                       "<author><name>" + xmlText(set.title) + "</name></author>\n"
                       "<link rel=\"alternate\" type=\"text/html\" href=\"changes.html\"/>\n"
                       "<link rel=\"self\" type=\"application/atom+xml\" href=\"changes.atom\"/>\n";
    // Every entry says what it is in its content and links to a page: its plate's, or the
    // changes page's part that lists it.
    auto entry = [&](const std::string& title, const std::string& id, const std::string& href,
                     const std::string& content) {
        feed += "<entry>\n<title>" + xmlText(title) + "</title>\n<id>urn:uuid:" + uuidOf(id) + "</id>\n<updated>" + updated +
                "</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + xmlText(href) + "\"/>\n"
                "<content type=\"text\">" + xmlText(content) + "</content>\n</entry>\n";
    };
    for (const SetPlate& p : set.plates)
        if (p.change == Change::Added)
            entry("Added: " + set.titleOf(p) + ", " + set.airportOf(p), "added " + set.setId + " " + p.file + " " + p.sha256,
                  platePagePath(p), "A new plate: " + set.titleOf(p) + " of " + set.airportOf(p) + " (" + p.file + ").");
    for (const PlateChange& c : set.changes) {
        const SetPlate& p = set.plates[c.plate];
        std::string content = set.titleOf(p) + " of " + set.airportOf(p) + " (" + p.file + ") changed.";
        for (const PlateChange::Text& t : c.texts)
            content += t.added     ? " Added \"" + t.after + "\"."
                       : t.removed ? " Removed \"" + t.before + "\"."
                                   : " \"" + t.before + "\" -> \"" + t.after + "\".";
        entry("Changed: " + set.titleOf(p) + ", " + set.airportOf(p), "changed " + set.setId + " " + p.file + " " + p.sha256,
              "changes.html#c-" + p.slug, content);
    }
    for (const RemovedPlate& r : set.removed)
        entry("Removed: " + (r.procedure.empty() ? r.file : r.procedure) + ", " + r.airport,
              "removed " + set.setId + " " + r.file, "changes.html#removed",
              "No longer in the set: " + (r.procedure.empty() ? r.file : r.procedure) + " (" + r.file + ").");
    return feed + "</feed>\n";
}

} // namespace quorvan
