#include "tools/publish/set_order.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>

#include "platform/version.h"
#include "tools/publish/natural_order.h"
#include "tools/publish/published_index.h"
#include "tools/publish/sha256.h"

namespace quorvan {

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The site's names of a plate's files: its file name's stem in letters, digits, - and _, with
// a part of the SHA-256 of the whole name where that stem was changed or is not the only one
// (in any case: not every web server tells case apart).
void assignSlugs(std::vector<SetPlate>& plates) {
    auto stemOf = [](const std::string& file) {
        return file.size() > 4 && lowerCase(file.substr(file.size() - 4)) == ".kdr" ? file.substr(0, file.size() - 4) : file;
    };
    auto baseOf = [&](const std::string& file) {
        std::string base;
        for (char c : stemOf(file))
            base += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
        return base.empty() ? std::string("plate") : base;
    };
    std::map<std::string, int> uses;
    for (const SetPlate& p : plates) ++uses[lowerCase(baseOf(p.file))];
    for (SetPlate& p : plates) {
        const std::string base = baseOf(p.file);
        p.slug = base == stemOf(p.file) && uses[lowerCase(base)] == 1 ? base : base + "-" + hexOf(sha256Of(p.file)).substr(0, 10);
    }
}

// The airports of the sound plates by identifier, each named as most of its plates name it
// (and placed in the city most of them give), in the natural order of their names.
void nameAirports(SetModel& set, const std::vector<SetPlate>& sound) {
    std::map<std::string, std::map<std::string, int>> namings, cities;
    for (const SetPlate& p : sound) {
        if (p.names.ident.empty()) continue;
        ++namings[p.names.ident][p.names.airport];
        if (!p.names.city.empty()) ++cities[p.names.ident][p.names.city];
    }
    auto most = [](const std::map<std::string, int>& counts) {
        std::string chosen;
        int times = 0;
        for (const auto& [name, count] : counts)
            if (count > times) times = count, chosen = name;
        return chosen;
    };
    for (const auto& [ident, counts] : namings) {
        SetAirport a;
        a.ident = ident;
        a.name = most(counts);
        if (const auto c = cities.find(ident); c != cities.end()) a.city = most(c->second);
        set.airports.push_back(a);
    }
    std::sort(set.airports.begin(), set.airports.end(), [](const SetAirport& a, const SetAirport& b) {
        return a.name != b.name ? naturalLess(a.name, b.name) : naturalLess(a.ident, b.ident);
    });
}

// The sound plates by airport (the other plates last), kind, title and file name, the names in
// natural order ("RNAV RWY 2" before "RNAV RWY 10").
void orderPlates(const SetModel& set, std::vector<SetPlate>& sound) {
    std::map<std::string, int> airportOf;
    for (size_t i = 0; i < set.airports.size(); ++i) airportOf[set.airports[i].ident] = static_cast<int>(i);
    for (SetPlate& p : sound) p.airport = p.names.ident.empty() ? -1 : airportOf[p.names.ident];
    std::sort(sound.begin(), sound.end(), [&set](const SetPlate& a, const SetPlate& b) {
        const int aa = a.airport < 0 ? INT32_MAX : a.airport, ba = b.airport < 0 ? INT32_MAX : b.airport;
        if (aa != ba) return aa < ba;
        if (kindOrder(a.kind) != kindOrder(b.kind)) return kindOrder(a.kind) < kindOrder(b.kind);
        if (set.titleOf(a) != set.titleOf(b)) return naturalLess(set.titleOf(a), set.titleOf(b));
        return naturalLess(a.file, b.file);
    });
}

// Each plate in its airport's list, the other plates' or the damaged ones', its files' folder,
// and what changed since the previous set.
void placePlates(SetModel& set, const PreviousSet* previous) {
    for (size_t i = 0; i < set.plates.size(); ++i) {
        SetPlate& p = set.plates[i];
        p.folder = !p.damage.empty() ? "damaged" : p.airport < 0 ? "other" : set.airports[static_cast<size_t>(p.airport)].ident;
        if (!p.damage.empty()) set.damaged.push_back(i);
        else if (p.airport < 0) set.others.push_back(i);
        else set.airports[static_cast<size_t>(p.airport)].plates.push_back(i);
        if (previous == nullptr) continue;
        const auto was = previous->plates.find(p.file);
        p.change = was == previous->plates.end() ? Change::Added : was->second.sha256 != p.sha256 ? Change::Changed : Change::None;
        if (p.change != Change::None && p.airport >= 0) set.airports[static_cast<size_t>(p.airport)].anyChange = true;
    }
}

// The plates of the previous set that this one holds neither as a plate nor as an unread file.
void findRemoved(SetModel& set, const PreviousSet& previous) {
    std::set<std::string> now;
    for (const SetPlate& p : set.plates) now.insert(p.file);
    for (const UnreadFile& u : set.unread) now.insert(u.file);
    for (const auto& [file, was] : previous.plates)
        if (!now.count(file)) set.removed.push_back({file, was.airport, was.procedure});
}

} // namespace

void arrangeSet(SetModel& set, std::vector<ReadPlateFile>& read, const PreviousSet* previous) {
    std::vector<SetPlate> sound, damaged;
    for (ReadPlateFile& r : read) {
        if (r.outcome == ReadPlateFile::Outcome::Unread) set.unread.push_back({r.plate.file, r.reason});
        if (r.outcome != ReadPlateFile::Outcome::Plate) continue;
        (r.plate.damage.empty() ? sound : damaged).push_back(std::move(r.plate));
    }
    nameAirports(set, sound);
    orderPlates(set, sound);
    set.plates.reserve(sound.size() + damaged.size());
    for (SetPlate& p : sound) set.plates.push_back(std::move(p));
    for (SetPlate& p : damaged) set.plates.push_back(std::move(p));
    assignSlugs(set.plates);
    set.previous = previous != nullptr;
    placePlates(set, previous);
    if (previous != nullptr) {
        set.previousEffective = previous->effective;
        findRemoved(set, *previous);
    }
    set.booklets = set.plates.size() > set.damaged.size();
}

std::string publicationId(const SetModel& set, const std::string& paper) {
    std::string key = std::string(kGeneratorPrefix) + QUORVAN_VERSION + "\n" + set.title + "\n" + set.effective + "\n" +
                      (set.palette == Palette::Paper ? "paper" : "screen") + "\n" + paper + "\n";
    for (const SetPlate& p : set.plates) key += p.file + "\n" + p.sha256 + "\n";
    for (const RemovedPlate& r : set.removed) key += "removed " + r.file + "\n";
    return hexOf(sha256Of(key)).substr(0, 16);
}

} // namespace quorvan
