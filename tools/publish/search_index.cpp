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

// The shards of terms[from, to), all beginning with `prefix`, each given to `out` as it is made:
// one when they fit, else the term that is the prefix itself (if any) and a shard for each next
// character.
void splitShards(const Terms& terms, size_t from, size_t to, const std::string& prefix, const std::function<void(Shard)>& out) {
    auto json = [&](size_t a, size_t b) {
        nlohmann::json shard = nlohmann::json::object();
        for (size_t i = a; i < b; ++i) shard[*terms[i].first] = steps(*terms[i].second);
        return shard.dump();
    };
    // A term longer than any split can reach stays where it is.
    if (bytesOf(terms, from, to) <= kShardBytes || prefix.size() >= 12 || to - from == 1) {
        out({prefix, false, json(from, to)});
        return;
    }
    size_t at = from;
    const bool own = *terms[at].first == prefix;
    out({prefix, true, own ? json(at, at + 1) : ""});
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

SearchIndex::SearchIndex(const std::vector<SearchPlace>& plates, SearchFileWriter write) : write_(std::move(write)) {
    // Each airport and kind a group, numbered as they come; the search's order, and each plate's
    // number in it.
    std::map<std::pair<int, uint16_t>, size_t> groups;
    std::vector<size_t> groupOf(plates.size());
    for (size_t i = 0; i < plates.size(); ++i)
        groupOf[i] = groups.try_emplace({plates[i].airport, plates[i].kind}, groups.size()).first->second;
    std::vector<uint32_t> order(plates.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const SearchPlace &x = plates[a], &y = plates[b];
        if (groupOf[a] != groupOf[b]) return groupOf[a] < groupOf[b];
        if (x.title != y.title) return naturalLess(x.title, y.title);
        return naturalLess(x.file, y.file);
    });
    numberOf_.resize(plates.size());
    for (uint32_t k = 0; k < order.size(); ++k) {
        numberOf_[order[k]] = k;
        kinds_ += static_cast<char>('0' + std::min<uint16_t>(plates[order[k]].kind, 3));
    }
}

bool SearchIndex::add(size_t i, const SearchDoc& doc, const std::vector<std::string_view>& names,
                      const std::vector<PlateText>& texts) {
    const uint32_t number = numberOf_.at(i);
    // The plate's terms, each once; the names' first, so that a term both they and a text hold
    // counts as the names'.
    std::vector<std::pair<std::string, bool>> terms;
    for (std::string_view name : names)
        for (std::string& term : searchTerms(name)) terms.emplace_back(std::move(term), true);
    nlohmann::json shown = nlohmann::json::array();
    for (const PlateText& t : texts) {
        if (!textShown(doc.kind, t.page)) continue;
        std::vector<std::string> found = searchTerms(t.reading);
        if (found.empty()) continue;
        for (std::string& term : found) terms.emplace_back(std::move(term), false);
        shown.push_back({t.x, t.y, pictureOf(doc.kind, t), jsonText(t.reading)});
    }
    std::stable_sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    terms.erase(std::unique(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                terms.end());
    const nlohmann::json entry = {jsonText(doc.page), jsonText(doc.title), jsonText(doc.airport), jsonText(doc.file), doc.kind, shown};

    const uint32_t file = number / kPlatesPerFile;
    std::vector<std::string> whole;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        for (auto& [term, name] : terms) postings_[term].push_back(number << 1 | (name ? 1 : 0));
        std::vector<std::string>& plates = making_[file];
        if (plates.empty())
            plates.resize(std::min<size_t>(kPlatesPerFile, numberOf_.size() - static_cast<size_t>(file) * kPlatesPerFile));
        plates[number % kPlatesPerFile] = entry.dump();
        if (std::any_of(plates.begin(), plates.end(), [](const std::string& p) { return p.empty(); })) return true;
        whole = std::move(plates);
        making_.erase(file);
    }
    std::string bytes = "[";
    for (const std::string& plate : whole) bytes += (bytes.size() > 1 ? "," : "") + plate;
    return write_("p-" + std::to_string(file) + ".json", bytes + "]");
}

bool SearchIndex::finish() {
    Terms terms;
    for (auto& [term, entries] : postings_) {
        std::sort(entries.begin(), entries.end());
        terms.emplace_back(&term, &entries);
    }
    std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    // Each shard written as it is made: [prefix, file or "", its bytes, 1 when split].
    nlohmann::json list = nlohmann::json::array();
    bool written = true;
    if (!terms.empty())
        splitShards(terms, 0, terms.size(), "", [&](Shard s) {
            const std::string name = s.bytes.empty() ? "" : shardName(s.prefix);
            list.push_back({s.prefix, name, s.bytes.size(), s.split ? 1 : 0});
            if (!s.bytes.empty() && written) written = write_(name, s.bytes);
        });
    // The terms are written: what is left to make of the site has their memory.
    terms.clear();
    std::unordered_map<std::string, std::vector<uint32_t>>().swap(postings_);
    const nlohmann::json directory = {{"docs", numberOf_.size()}, {"perFile", kPlatesPerFile}, {"shards", list}};
    return written && write_("kinds.json", nlohmann::json(kinds_).dump()) && write_(kSearchDirectory, directory.dump());
}

} // namespace quorvan
