#pragma once
// The site's search: an index written once by plate-tool, in small files that a query fetches
// only a few of. The terms go into shards by their first characters, each shard split further
// until it holds at most about kShardBytes; a small directory names the shards. The plates are
// listed in files of kDocsPerFile each, in the order of the index, so that the plates a query
// finds (mostly of one airport) lie in one or two of them. site.js reads it all.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorvan {

constexpr size_t kShardBytes = 48 * 1024;
constexpr size_t kDocsPerFile = 100;

// The terms of a text: its runs of letters, digits and dots, in capitals, without dots at
// their ends ("121.85", "I", "BRW" of "I-BRW 5.5"), and the parts of a run with dots
// ("TOVAK2.ZANDO" also gives "TOVAK2" and "ZANDO"). A query matches the terms that begin
// with each of its runs.
std::vector<std::string> searchTerms(std::string_view text);

// One plate as the results list it: its page, its title, its airport and its file.
struct SearchDoc {
    std::string page, title, airport, file;
};

class SearchIndex {
public:
    // The next plate, numbered from 0, and the texts it is found by.
    void add(const SearchDoc& doc, const std::vector<std::string_view>& texts);
    // The index's files, under search/: name and bytes.
    std::vector<std::pair<std::string, std::string>> files() const;

private:
    std::vector<SearchDoc> docs_;
    std::unordered_map<std::string, std::vector<uint32_t>> postings_; // ascending, no repeats
};

} // namespace quorvan
