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

// The index's files by name, parsed.
std::map<std::string, nlohmann::json> filesOf(const SearchIndex& index) {
    std::map<std::string, nlohmann::json> out;
    for (const auto& [name, bytes] : index.files()) out[name] = nlohmann::json::parse(bytes);
    return out;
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
    SearchIndex index;
    // Plate 0 is named ILS RWY 12 and says RWY 30 in a text; plate 1 only mentions RWY 12.
    index.add({"plates/QAAA/A.html", "ILS RWY 12", "ALPHA (QAAA)", "A.KDR", 2}, {"A.KDR", "ALPHA", "QAAA", "ILS RWY 12"},
              {text(532, 1, "ILS RWY 12"), text(10, 300, "RWY 30")});
    index.add({"plates/QAAA/B.html", "RNAV RWY 30", "ALPHA (QAAA)", "B.KDR", 2}, {"B.KDR", "ALPHA", "QAAA", "RNAV RWY 30"},
              {text(10, 300, "SEE RWY 12 NOTES")});
    const auto files = filesOf(index);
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
    SearchIndex index;
    // As the index lists them: by airport, then kind, then title in plain order.
    const struct {
        const char* title;
        const char* airport;
        uint16_t kind;
    } added[] = {
        {"AIRPORT DIAGRAM", "BETA (QBBB)", 1}, {"RNAV RWY 10", "BETA (QBBB)", 2}, {"RNAV RWY 2", "BETA (QBBB)", 2},
        {"RNAV RWY 9", "BETA (QBBB)", 2},      {"ILS RWY 30", "ALPHA (QAAA)", 2}, {"ILS RWY 4", "ALPHA (QAAA)", 2},
    };
    for (const auto& a : added) index.add({"p", a.title, a.airport, std::string(a.title) + ".KDR", a.kind}, {a.title}, {});
    const auto files = filesOf(index);
    const std::vector<std::string> order = {"AIRPORT DIAGRAM", "RNAV RWY 2", "RNAV RWY 9", "RNAV RWY 10", "ILS RWY 4", "ILS RWY 30"};
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(files.at("p-" + std::to_string(i) + ".json")[1], order[i]) << i;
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
    SearchIndex index;
    const std::vector<PlateText> sid = {
        text(532, 1, "TOVAK2 DEPARTURE"),
        text(10, 300, "KIRBY"),
        text(10, 310, "--- ; ---"),            // no term: nothing to find
        text(10, 547, "PAGE 1  ROUTE", 1),
        text(10, 565, "LOST COMMUNICATIONS", 3),
        text(10, 700, "EVERY PAGE"),           // cleared when another page is shown
        text(10, 720, "NEVER SHOWN", 6),
    };
    index.add({"plates/QBRW/S.html", "TOVAK2 DEPARTURE", "BRANWELL (QBRW)", "S.KDR", 0}, {"S.KDR"}, sid);
    // A plate without text pages shows page 0 and page 1 texts only.
    index.add({"plates/QBRW/A.html", "AIRPORT DIAGRAM", "BRANWELL (QBRW)", "A.KDR", 1}, {"A.KDR"},
              {text(10, 48, "GROUND 121.85"), text(10, 60, "PAGE ONE", 1), text(10, 70, "PAGE THREE", 3)});
    const auto files = filesOf(index);
    EXPECT_EQ(files.at("p-0.json"), nlohmann::json::parse(R"json(["plates/QBRW/S.html", "TOVAK2 DEPARTURE", "BRANWELL (QBRW)",
        "S.KDR", 0, [[532, 1, 0, "TOVAK2 DEPARTURE"], [10, 300, 0, "KIRBY"], [10, 547, 1, "PAGE 1  ROUTE"],
        [10, 565, 3, "LOST COMMUNICATIONS"], [10, 700, 1, "EVERY PAGE"]]])json"));
    EXPECT_EQ(files.at("p-1.json"), nlohmann::json::parse(R"json(["plates/QBRW/A.html", "AIRPORT DIAGRAM", "BRANWELL (QBRW)",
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
    SearchIndex index;
    // Enough terms under "1" and "12" for shards to split there.
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        index.add({"p" + n, "P" + n, "A (QAAA)", "F" + n + ".KDR", 2}, {},
                  {text(10, 100, "FREQ 1" + n + "." + std::to_string(i % 100)), text(10, 110, "12 12" + n + "0")});
    }
    const auto files = filesOf(index);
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

} // namespace
} // namespace quorvan
