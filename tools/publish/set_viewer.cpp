/*
 * Gives a set's plates their names in the viewer, writes the list that ties each name to its plate
 * file and page, and chooses which web edition files go along. Names and plates are matched by
 * position alone, so viewerNames must return exactly one name for each plate, in the set's order.
 */
#include "tools/publish/set_viewer.h"

#include <set>

#include <nlohmann/json.hpp>

#include "platform/dos_files.h"
#include "tools/publish/escape.h"
#include "tools/publish/web_edition.h"

namespace quorvan {

namespace {

std::string upperCase(std::string text) {
    // Only ASCII letters change, whatever the locale; other bytes stay as they are.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool isNameCharacter(char c) { return DosFiles::isShortName(std::string(1, c)); }

} // namespace

std::vector<std::string> viewerNames(const SetModel& set) {
    // The plates' own names first, so that a made name never takes one.
    std::set<std::string> taken;
    std::vector<std::string> names;
    for (const SetPlate& p : set.plates) {
        const std::string name = upperCase(p.file);
        // insert stands last so that only a fitting name is taken. Of "a.kdr" and "A.KDR" the
        // first gets A.KDR; the second is left "" for the loop below, which makes it A~1.KDR.
        const bool own = DosFiles::isShortName(name) && name.ends_with(".KDR") && taken.insert(name).second;
        names.push_back(own ? name : "");
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (!names[i].empty()) continue;
        const std::string name = upperCase(set.plates[i].file);
        std::string stem;
        for (char c : name.substr(0, name.rfind('.')))
            if (isNameCharacter(c)) stem += c;
        for (int n = 1; names[i].empty(); ++n) {
            const std::string tail = "~" + std::to_string(n);
            // Stem and tail together fill at most 8 characters: LONGNAMES.KDR gives LONGNA~1.KDR,
            // and at the tenth try LONGN~10.KDR.
            const std::string made = stem.substr(0, 8 - tail.size()) + tail + ".KDR";
            if (taken.insert(made).second) names[i] = made;
        }
    }
    return names;
}

std::string viewerPlatesJson(const SetModel& set) {
    const std::vector<std::string> names = viewerNames(set);
    nlohmann::json plates = nlohmann::json::array();
    for (size_t i = 0; i < set.plates.size(); ++i)
        plates.push_back({names[i], jsonText(fromViewerPage(plateFilePath(set.plates[i]))),
                          jsonText(fromViewerPage(platePagePath(set.plates[i])))});
    const nlohmann::json list = {{"plates", plates}, {"index", fromViewerPage(kIndexPage)}};
    return list.dump() + "\n";
}

std::vector<std::pair<std::string, std::string>> setViewerFiles(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : webEditionFiles(folder)) {
        // With the web edition's own index.html left out, the chart-set page can take that name
        // without a clash.
        if (name == "index.html" || name == "sw.js" || name.starts_with("samples/")) continue;
        files.emplace_back(name, name == kChartSetPage ? "index.html" : name);
    }
    return files;
}

} // namespace quorvan
