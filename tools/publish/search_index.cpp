#include "tools/publish/search_index.h"

#include <algorithm>
#include <numeric>

#include <nlohmann/json.hpp>

#include "format/plate_format.h"
#include "tools/publish/escape.h"
#include "tools/publish/site_model.h"

namespace quorvan {

namespace {

bool isTermCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'; }

std::string trimmedDots(std::string run) {
    const size_t first = run.find_first_not_of('.');
    if (first == std::string::npos) return "";
    return run.substr(first, run.find_last_not_of('.') - first + 1);
}

// A term's plates as steps (see files()): `entries` are (number in the search's order) * 2,
// + 1 where the plate's names hold the term, ascending.
nlohmann::json steps(const std::vector<uint32_t>& entries) {
    nlohmann::json out = nlohmann::json::array();
    int64_t before = -1;
    for (uint32_t e : entries) {
        const int64_t plate = e >> 1, step = plate - before;
        out.push_back(e & 1 ? -step : step);
        before = plate;
    }
    return out;
}

using Terms = std::vector<std::pair<const std::string*, const std::vector<uint32_t>*>>;

size_t bytesOf(const Terms& terms, size_t from, size_t to) {
    size_t bytes = 2;
    for (size_t i = from; i < to; ++i) bytes += terms[i].first->size() + 6 + terms[i].second->size() * 4;
    return bytes;
}

std::string shardName(const std::string& prefix) {
    std::string name = "t";
    if (!prefix.empty()) name += "-";
    for (char c : prefix) name += c == '.' ? '_' : c;
    return name + ".json";
}

struct Shard {
    std::string prefix;
    bool split = false;     // its longer terms are in the shards below it
    std::string bytes;      // its own terms; empty for a split node holding no term itself
};

// The shards of terms[from, to), all beginning with `prefix`: one when they fit, else the term
// that is the prefix itself (if any) and a shard for each next character.
void splitShards(const Terms& terms, size_t from, size_t to, const std::string& prefix, std::vector<Shard>& out) {
    auto json = [&](size_t a, size_t b) {
        nlohmann::json shard = nlohmann::json::object();
        for (size_t i = a; i < b; ++i) shard[*terms[i].first] = steps(*terms[i].second);
        return shard.dump();
    };
    // A term longer than any split can reach stays where it is.
    if (bytesOf(terms, from, to) <= kShardBytes || prefix.size() >= 12 || to - from == 1) {
        out.push_back({prefix, false, json(from, to)});
        return;
    }
    size_t at = from;
    const bool own = *terms[at].first == prefix;
    out.push_back({prefix, true, own ? json(at, at + 1) : ""});
    if (own) ++at;
    while (at < to) {
        const char next = (*terms[at].first)[prefix.size()];
        size_t end = at;
        while (end < to && (*terms[end].first)[prefix.size()] == next) ++end;
        splitShards(terms, at, end, prefix + next, out);
        at = end;
    }
}

// The text page whose picture shows a text for certain, 0 when every picture of the plate
// does: a text typed for every page but inside the text page area is cleared from it when the
// viewer turns to another page.
uint16_t pictureOf(uint16_t kind, const PlateText& t) {
    if (!hasTextPages(kind)) return 0;
    return t.page == 0 && t.y >= kTextPageFirstRow ? 1 : t.page;
}

} // namespace

std::vector<std::string> searchTerms(std::string_view text) {
    std::vector<std::string> terms;
    std::string run;
    auto finish = [&] {
        const std::string whole = trimmedDots(run);
        run.clear();
        if (whole.empty()) return;
        terms.push_back(whole);
        if (whole.find('.') == std::string::npos) return;
        for (size_t from = 0; from <= whole.size();) {
            const size_t dot = std::min(whole.find('.', from), whole.size());
            if (dot > from) terms.push_back(whole.substr(from, dot - from));
            from = dot + 1;
        }
    };
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (isTermCharacter(c)) {
            run += c;
        } else {
            finish();
        }
    }
    finish();
    return terms;
}

void SearchIndex::add(const SearchDoc& doc, const std::vector<std::string_view>& names, const std::vector<PlateText>& texts) {
    const auto number = static_cast<uint32_t>(plates_.size());
    const size_t group = groups_.try_emplace({doc.airport, doc.kind}, groups_.size()).first->second;
    // The names first, so that a term both they and a text hold counts as the names'.
    auto post = [&](std::string_view text, bool name) {
        for (std::string& term : searchTerms(text)) {
            std::vector<uint32_t>& entries = postings_[term];
            if (entries.empty() || entries.back() >> 1 != number) entries.push_back(number << 1 | (name ? 1 : 0));
        }
    };
    for (std::string_view name : names) post(name, true);
    nlohmann::json shown = nlohmann::json::array();
    for (const PlateText& t : texts) {
        if (!textShown(doc.kind, t.page) || searchTerms(t.reading).empty()) continue;
        post(t.reading, false);
        shown.push_back({t.x, t.y, pictureOf(doc.kind, t), jsonText(t.reading)});
    }
    const nlohmann::json file = {jsonText(doc.page), jsonText(doc.title), jsonText(doc.airport), jsonText(doc.file), doc.kind, shown};
    plates_.push_back({doc, group, file.dump()});
}

std::vector<std::pair<std::string, std::string>> SearchIndex::files() const {
    // The search's order, and each plate's number in it.
    std::vector<uint32_t> order(plates_.size()), numberOf(plates_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Plate &x = plates_[a], &y = plates_[b];
        if (x.group != y.group) return x.group < y.group;
        if (x.doc.title != y.doc.title) return naturalLess(x.doc.title, y.doc.title);
        return naturalLess(x.doc.file, y.doc.file);
    });
    for (uint32_t i = 0; i < order.size(); ++i) numberOf[order[i]] = i;

    std::unordered_map<std::string, std::vector<uint32_t>> renumbered;
    for (const auto& [term, entries] : postings_) {
        std::vector<uint32_t>& out = renumbered[term];
        for (uint32_t e : entries) out.push_back(numberOf[e >> 1] << 1 | (e & 1));
        std::sort(out.begin(), out.end());
    }
    Terms terms;
    for (const auto& [term, entries] : renumbered) terms.emplace_back(&term, &entries);
    std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    std::vector<Shard> shards;
    if (!terms.empty()) splitShards(terms, 0, terms.size(), "", shards);

    std::vector<std::pair<std::string, std::string>> files;
    nlohmann::json list = nlohmann::json::array();
    for (const Shard& s : shards) {
        // [prefix, file or "", its bytes, 1 when split]
        const std::string name = s.bytes.empty() ? "" : shardName(s.prefix);
        list.push_back({s.prefix, name, s.bytes.size(), s.split ? 1 : 0});
        if (!s.bytes.empty()) files.emplace_back(name, s.bytes);
    }
    std::string kinds;
    for (uint32_t i = 0; i < order.size(); ++i) {
        const Plate& p = plates_[order[i]];
        files.emplace_back("p-" + std::to_string(i) + ".json", p.file);
        kinds += static_cast<char>('0' + std::min<uint16_t>(p.doc.kind, 3));
    }
    files.emplace_back("kinds.json", nlohmann::json(kinds).dump());
    const nlohmann::json directory = {{"docs", plates_.size()}, {"shards", list}};
    files.emplace_back(kSearchDirectory, directory.dump());
    return files;
}

} // namespace quorvan
