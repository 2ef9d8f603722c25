// The search index's files as site.js reads them: which plates hold a term and whether their
// names do (what ranks a plate first), the plates' order for results of one rank, each plate's
// texts with their places and pictures, the kinds, and shards that each hold every term of
// their prefix.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/publish/search_index.h"

namespace quorvan {
namespace {

PlateText text(uint16_t x, uint16_t y, const std::string& reading, uint16_t page = 0) { return {x, y, page, reading}; }

// A plate as the search is given it.
struct Added {
    SearchDoc doc;
    std::vector<std::string> names;
    std::vector<PlateText> texts;
};

// The index's files of the plates (in the index's order) by name, parsed; the plates added in
// `order` (by their places in `plates`), as the threads that read them would, else as given.
std::map<std::string, nlohmann::json> filesOf(const std::vector<Added>& plates, std::vector<size_t> order = {}) {
    std::vector<SearchPlace> places;
    std::map<std::string, int> airports;
    for (const Added& a : plates)
        places.push_back({airports.try_emplace(a.doc.airport, static_cast<int>(airports.size())).first->second, a.doc.kind,
                          a.doc.title, a.doc.file});
    std::map<std::string, nlohmann::json> out;
    SearchIndex index(places, [&out](const std::string& name, std::string_view bytes) {
        EXPECT_FALSE(out.count(name)) << name << " written twice";
        out[name] = nlohmann::json::parse(bytes);
        return true;
    });
    if (order.empty())
        for (size_t i = 0; i < plates.size(); ++i) order.push_back(i);
    for (size_t i : order) {
        const std::vector<std::string_view> names(plates[i].names.begin(), plates[i].names.end());
        EXPECT_TRUE(index.add(i, plates[i].doc, names, plates[i].texts));
    }
    EXPECT_TRUE(index.finish());
    return out;
}

// What plate `n` (in the search's order) shows in its results, from the file that holds it.
nlohmann::json resultOf(const std::map<std::string, nlohmann::json>& files, size_t n) {
    return files.at("p-" + std::to_string(n / kPlatesPerFile) + ".json").at(n % kPlatesPerFile);
}

// A term's steps, looked up as site.js does: in the deepest shard whose prefix begins it.
nlohmann::json stepsOf(const std::map<std::string, nlohmann::json>& files, const std::string& term) {
    const nlohmann::json* deepest = nullptr;
    for (const nlohmann::json& s : files.at("index.json")["shards"]) {
        const std::string prefix = s[0];
        if (term.compare(0, prefix.size(), prefix) == 0 && (!deepest || prefix.size() > (*deepest)[0].get<std::string>().size()))
            deepest = &s;
    }
    if (!deepest || (*deepest)[1] == "") return nullptr;
    const nlohmann::json& shard = files.at((*deepest)[1].get<std::string>());
    return shard.contains(term) ? shard[term] : nullptr;
}

TEST(SearchIndex, StepsCountFromMinusOneAndAreNegativeWhereThePlatesNamesHoldTheTerm) {
    // Plate 0 is named ILS RWY 12 and says RWY 30 in a text; plate 1 only mentions RWY 12.
    const auto files = filesOf({
        {{"plates/QAAA/A.html", "ILS RWY 12", "ALPHA (QAAA)", "A.KDR", 2}, {"A.KDR", "ALPHA", "QAAA", "ILS RWY 12"},
         {text(532, 1, "ILS RWY 12"), text(10, 300, "RWY 30")}},
        {{"plates/QAAA/B.html", "RNAV RWY 30", "ALPHA (QAAA)", "B.KDR", 2}, {"B.KDR", "ALPHA", "QAAA", "RNAV RWY 30"},
         {text(10, 300, "SEE RWY 12 NOTES")}},
    });
    const struct {
        const char* term;
        nlohmann::json steps;
    } cases[] = {
        {"RWY", {-1, -1}},   // both named with it: plate 0, then plate 1
        {"12", {-1, 1}},     // plate 0's names, plate 1's texts
        {"30", {1, -1}},     // plate 0's texts, plate 1's names
        {"QAAA", {-1, -1}},  // the identifier is a name
        {"KDR", {-1, -1}},   // so is the file's name
        {"NOTES", {2}},      // plate 1 only: the first step counts from -1
        {"ILS", {-1}},
        {"ALPHA", {-1, -1}},
    };
    for (const auto& c : cases) EXPECT_EQ(stepsOf(files, c.term), c.steps) << c.term;
    EXPECT_EQ(files.at("index.json")["docs"], 2);
}

TEST(SearchIndex, PlatesOfOneAirportAndKindGoInNaturalOrderOfTheirTitles) {
    // As the index lists them: by airport, then kind, then title in plain order.
    const struct {
        const char* title;
        const char* airport;
        uint16_t kind;
    } added[] = {
        {"AIRPORT DIAGRAM", "BETA (QBBB)", 1}, {"RNAV RWY 10", "BETA (QBBB)", 2}, {"RNAV RWY 2", "BETA (QBBB)", 2},
        {"RNAV RWY 9", "BETA (QBBB)", 2},      {"ILS RWY 30", "ALPHA (QAAA)", 2}, {"ILS RWY 4", "ALPHA (QAAA)", 2},
    };
    std::vector<Added> plates;
    for (const auto& a : added) plates.push_back({{"p", a.title, a.airport, std::string(a.title) + ".KDR", a.kind}, {a.title}, {}});
    const auto files = filesOf(plates);
    const std::vector<std::string> order = {"AIRPORT DIAGRAM", "RNAV RWY 2", "RNAV RWY 9", "RNAV RWY 10", "ILS RWY 4", "ILS RWY 30"};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(resultOf(files, i)[1], order[i]) << i;
    // Added in another order (as the threads that read them finish), the same files.
    EXPECT_EQ(filesOf(plates, {5, 2, 0, 4, 1, 3}), files);
    // RNAV in the names of numbers 1, 2 and 3.
    EXPECT_EQ(stepsOf(files, "RNAV"), nlohmann::json({-2, -1, -1}));
    EXPECT_EQ(files.at("kinds.json"), "122222");
}

TEST(SearchIndex, NaturalOrderComparesNumbersByTheirValue) {
    const struct {
        const char *a, *b;
        bool less;
    } cases[] = {
        {"RWY 2", "RWY 10", true},  {"RWY 10", "RWY 2", false}, {"RWY 9", "RWY 10", true},
        {"RWY 10", "RWY 10L", true}, {"RWY 10L", "RWY 10R", true}, {"ILS", "RNAV", true},
        {"A2B", "A10A", true},       {"RWY 2", "RWY 2", false},   {"", "A", true},
        {"RWY 002", "RWY 10", true},
    };
    for (const auto& c : cases) EXPECT_EQ(naturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
    // Equal values written differently still have one order.
    EXPECT_NE(naturalLess("RWY 09", "RWY 9"), naturalLess("RWY 9", "RWY 09"));
}

TEST(SearchIndex, APlatesFileHoldsItsNamesAndTheTextsAPictureOfItShowsWithTheirPlaces) {
    const std::vector<PlateText> sid = {
        text(532, 1, "TOVAK2 DEPARTURE"),
        text(10, 300, "KIRBY"),
        text(10, 310, "--- ; ---"),            // no term: nothing to find
        text(10, 547, "PAGE 1  ROUTE", 1),
        text(10, 565, "LOST COMMUNICATIONS", 3),
        text(10, 700, "EVERY PAGE"),           // cleared when another page is shown
        text(10, 720, "NEVER SHOWN", 6),
    };
    const auto files = filesOf({
        {{"plates/QBRW/S.html", "TOVAK2 DEPARTURE", "BRANWELL (QBRW)", "S.KDR", 0}, {"S.KDR"}, sid},
        // A plate without text pages shows page 0 and page 1 texts only.
        {{"plates/QBRW/A.html", "AIRPORT DIAGRAM", "BRANWELL (QBRW)", "A.KDR", 1}, {"A.KDR"},
         {text(10, 48, "GROUND 121.85"), text(10, 60, "PAGE ONE", 1), text(10, 70, "PAGE THREE", 3)}},
    });
    EXPECT_EQ(resultOf(files, 0), nlohmann::json::parse(R"json(["plates/QBRW/S.html", "TOVAK2 DEPARTURE", "BRANWELL (QBRW)",
        "S.KDR", 0, [[532, 1, 0, "TOVAK2 DEPARTURE"], [10, 300, 0, "KIRBY"], [10, 547, 1, "PAGE 1  ROUTE"],
        [10, 565, 3, "LOST COMMUNICATIONS"], [10, 700, 1, "EVERY PAGE"]]])json"));
    EXPECT_EQ(resultOf(files, 1), nlohmann::json::parse(R"json(["plates/QBRW/A.html", "AIRPORT DIAGRAM", "BRANWELL (QBRW)",
        "A.KDR", 1, [[10, 48, 0, "GROUND 121.85"], [10, 60, 0, "PAGE ONE"]]])json"));
    // What no picture shows is not found either.
    EXPECT_EQ(stepsOf(files, "NEVER"), nullptr);
    EXPECT_EQ(stepsOf(files, "THREE"), nullptr);
    EXPECT_EQ(stepsOf(files, "LOST"), nlohmann::json({1}));
    EXPECT_EQ(stepsOf(files, "121.85"), nlohmann::json({2}));
    EXPECT_EQ(stepsOf(files, "85"), nlohmann::json({2}));
    EXPECT_EQ(files.at("kinds.json"), "01");
}

TEST(SearchIndex, EachTermIsInTheDeepestShardOfItsPrefixAndEveryShardFitsItsBound) {
    // Enough terms under "1" and "12" for shards to split there.
    std::vector<Added> plates;
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        plates.push_back({{"p" + n, "P" + n, "A (QAAA)", "F" + n + ".KDR", 2}, {},
                          {text(10, 100, "FREQ 1" + n + "." + std::to_string(i % 100)), text(10, 110, "12 12" + n + "0")}});
    }
    // The titles "P0" to "P2999" in natural order: the search's numbers are the order added.
    const auto files = filesOf(plates);
    const nlohmann::json& shards = files.at("index.json")["shards"];
    EXPECT_GT(shards.size(), 3u);
    bool splitAt12 = false;
    for (const nlohmann::json& s : shards) {
        const std::string prefix = s[0], name = s[1];
        // Split, with the term that is its prefix in a shard of its own.
        splitAt12 = splitAt12 || (prefix == "12" && s[3] == 1 && name == "t-12.json");
        if (name.empty()) continue;
        EXPECT_EQ(files.at(name).dump().size(), s[2].get<size_t>()) << name;
        EXPECT_LE(s[2].get<size_t>(), 2 * kShardBytes) << name;
        for (const auto& [term, steps] : files.at(name).items()) EXPECT_EQ(stepsOf(files, term), steps) << term << " in " << name;
    }
    EXPECT_TRUE(splitAt12) << shards.dump();
    // "12" in every plate; plate 1234's frequency in that one.
    EXPECT_EQ(stepsOf(files, "12").size(), 3000u);
    EXPECT_EQ(stepsOf(files, "11234.34"), nlohmann::json({1235}));
}

// The plates' results in files of kPlatesPerFile plates, by their numbers in the search's order,
// the last file holding the rest; the directory says how many a file holds.
TEST(SearchIndex, ThePlatesResultsAreInFilesOfAFewPlatesEach) {
    std::vector<Added> plates;
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        plates.push_back({{"plates/QAAA/P" + n + ".html", "RWY " + n, "ALPHA (QAAA)", "P" + n + ".KDR", 2}, {}, {}});
    }
    std::vector<size_t> backwards;
    for (size_t i = plates.size(); i-- > 0;) backwards.push_back(i);
    const auto files = filesOf(plates, backwards);
    ASSERT_EQ(kPlatesPerFile, 4u);
    EXPECT_EQ(files.at("index.json")["perFile"], 4);
    EXPECT_EQ(files.at("index.json")["docs"], 20);
    for (const char* name : {"p-0.json", "p-1.json", "p-2.json", "p-3.json", "p-4.json"}) {
        ASSERT_TRUE(files.count(name)) << name;
        EXPECT_EQ(files.at(name).size(), 4u) << name;
    }
    EXPECT_FALSE(files.count("p-5.json"));
    // "RWY 2" is number 2, "RWY 10" number 10: the third file's third.
    EXPECT_EQ(files.at("p-0.json")[2][0], "plates/QAAA/P2.html");
    EXPECT_EQ(files.at("p-2.json")[2][1], "RWY 10");
    EXPECT_EQ(files.at("p-4.json")[3][3], "P19.KDR");
    // 22 plates: the last file holds the last two.
    plates.push_back({{"plates/QAAA/P20.html", "RWY 20", "ALPHA (QAAA)", "P20.KDR", 2}, {}, {}});
    plates.push_back({{"plates/QAAA/P21.html", "RWY 21", "ALPHA (QAAA)", "P21.KDR", 2}, {}, {}});
    EXPECT_EQ(filesOf(plates).at("p-5.json").size(), 2u);
}

} // namespace
} // namespace quorvan
