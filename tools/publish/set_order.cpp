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
#include "tools/publish/site_names.h"

namespace quorvan {

namespace {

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

// Each plate in its airport's list, the other plates' or the damaged ones', and its files' folder.
void placePlates(SetModel& set) {
    for (size_t i = 0; i < set.plates.size(); ++i) {
        SetPlate& p = set.plates[i];
        p.folder = !p.damage.empty() ? "damaged" : p.airport < 0 ? "other" : set.airports[static_cast<size_t>(p.airport)].ident;
        if (!p.damage.empty()) set.damaged.push_back(i);
        else if (p.airport < 0) set.others.push_back(i);
        else set.airports[static_cast<size_t>(p.airport)].plates.push_back(i);
    }
}

// The plate of `previous` each plate is, or null: the one of its identity (where that set holds
// several, as one published before plates had identities could, the one of its file's name).
std::vector<const PreviousPlate*> pairedWith(const std::vector<SetPlate>& plates,
                                             const std::map<std::string, PreviousPlate>& previous) {
    std::map<std::string, std::vector<const PreviousPlate*>> byIdentity;
    for (const auto& [name, was] : previous) byIdentity[was.identity].push_back(&was);
    std::vector<const PreviousPlate*> paired(plates.size(), nullptr);
    for (size_t i = 0; i < plates.size(); ++i) {
        const auto same = byIdentity.find(plates[i].identity);
        if (same != byIdentity.end())
            for (const PreviousPlate* candidate : same->second)
                if (same->second.size() == 1 || candidate->name == plates[i].file) paired[i] = candidate;
    }
    return paired;
}

// The plates of `previous` that no plate of `set` is, nor (when `unreadKept`) a file it could not read.
std::vector<RemovedPlate> notPaired(const SetModel& set, const std::vector<const PreviousPlate*>& paired,
                                    const std::map<std::string, PreviousPlate>& previous, bool unreadKept) {
    std::set<std::string> kept; // by the previous set's files' names
    for (const PreviousPlate* was : paired)
        if (was != nullptr) kept.insert(was->name);
    if (unreadKept)
        for (const UnreadFile& u : set.unread) kept.insert(u.file);
    std::vector<RemovedPlate> removed;
    for (const auto& [name, was] : previous)
        if (!kept.count(name)) removed.push_back({name, was.airport, was.procedure, was.page});
    return removed;
}

// What changed since the previous set: each plate against the previous set's plate it is, and
// the plates of the previous set that this one holds neither as a plate nor as an unread file.
void compare(SetModel& set, const PreviousSet& previous) {
    const std::vector<const PreviousPlate*> paired = pairedWith(set.plates, previous.plates);
    for (size_t i = 0; i < set.plates.size(); ++i) {
        SetPlate& p = set.plates[i];
        const PreviousPlate* was = paired[i];
        p.change = was == nullptr ? Change::Added : was->sha256 != p.sha256 ? Change::Changed : Change::None;
        if (was != nullptr && was->name != p.file) p.previousFile = was->name;
        if (p.change != Change::None && p.airport >= 0) set.airports[static_cast<size_t>(p.airport)].anyChange = true;
    }
    set.removed = notPaired(set, paired, previous.plates, true);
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
    placePlates(set);
    assignSlugs(set.plates);
    set.previous = previous != nullptr;
    if (previous != nullptr) {
        set.previousEffective = previous->effective;
        compare(set, *previous);
    }
    set.booklets = set.plates.size() > set.damaged.size();
}

std::vector<RemovedPlate> leftOut(const SetModel& set, const std::map<std::string, PreviousPlate>& before) {
    // A file that could not be read is left out of the site, however it is listed.
    return notPaired(set, pairedWith(set.plates, before), before, false);
}

std::string publicationId(const SetModel& set, const std::string& paper) {
    std::string key = std::string(kGeneratorPrefix) + QUORVAN_VERSION + "\n" + set.title + "\n" + set.effective + "\n" +
                      set.until + "\n" + set.cycle + "\n" +
                      (set.palette == Palette::Paper ? "paper" : "screen") + "\n" + paper + "\n";
    for (const SetPlate& p : set.plates) key += p.file + "\n" + p.sha256 + "\n";
    for (const RemovedPlate& r : set.removed) key += "removed " + r.file + "\n";
    return hexOf(sha256Of(key)).substr(0, 16);
}

} // namespace quorvan
