#include "tools/publish/search_index.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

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

// A term's doc numbers as the differences from the one before, the first from 0.
nlohmann::json deltas(const std::vector<uint32_t>& docs) {
    nlohmann::json out = nlohmann::json::array();
    uint32_t before = 0;
    for (uint32_t d : docs) {
        out.push_back(d - before);
        before = d;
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
        for (size_t i = a; i < b; ++i) shard[*terms[i].first] = deltas(*terms[i].second);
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

void SearchIndex::add(const SearchDoc& doc, const std::vector<std::string_view>& texts) {
    const auto number = static_cast<uint32_t>(docs_.size());
    docs_.push_back(doc);
    for (std::string_view text : texts)
        for (std::string& term : searchTerms(text)) {
            std::vector<uint32_t>& docs = postings_[term];
            if (docs.empty() || docs.back() != number) docs.push_back(number);
        }
}

std::vector<std::pair<std::string, std::string>> SearchIndex::files() const {
    Terms terms;
    for (const auto& [term, docs] : postings_) terms.emplace_back(&term, &docs);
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
    for (size_t from = 0; from < docs_.size(); from += kDocsPerFile) {
        nlohmann::json docs = nlohmann::json::array();
        for (size_t i = from; i < std::min(docs_.size(), from + kDocsPerFile); ++i)
            docs.push_back({jsonText(docs_[i].page), jsonText(docs_[i].title), jsonText(docs_[i].airport),
                            jsonText(docs_[i].file)});
        files.emplace_back("d-" + std::to_string(from / kDocsPerFile) + ".json", docs.dump());
    }
    const nlohmann::json directory = {{"docs", docs_.size()}, {"docsPerFile", kDocsPerFile}, {"shards", list}};
    files.emplace_back(kSearchDirectory, directory.dump());
    return files;
}

} // namespace quorvan
