#pragma once
// The site's search: an index written once by plate-tool, in small files that a query fetches
// only a few of. The terms go into shards by their first characters, each shard split further
// until it holds at most about kShardBytes; a small directory names the shards. Each plate has
// a small file of its own with what its result shows: its page, its names, and its texts with
// their places, in which site.js marks what was found and from which it points the plate's page
// at those texts. site.js reads it all.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/publish/natural_order.h"
#include "tools/publish/plate_texts.h"

namespace quorvan {

constexpr size_t kShardBytes = 48 * 1024;

// The terms of a text: its runs of letters, digits and dots, in capitals, without dots at
// their ends ("121.85", "I", "BRW" of "I-BRW 5.5"), and the parts of a run with dots
// ("TOVAK2.ZANDO" also gives "TOVAK2" and "ZANDO"). A query matches the terms that begin
// with each of its runs.
std::vector<std::string> searchTerms(std::string_view text);

// One plate as its result shows it: its page, its title, its airport, its file and its kind.
struct SearchDoc {
    std::string page, title, airport, file;
    uint16_t kind = 0;
};

class SearchIndex {
public:
    // The next plate, found by the words of its names (its file's, its airport's, its
    // identifier's and its procedure's), which rank first, and by those of its texts.
    void add(const SearchDoc& doc, const std::vector<std::string_view>& names, const std::vector<PlateText>& texts);

    // The index's files, under search/: name and bytes. The plates are numbered in the search's
    // order: as added (the index's: by airport, then kind), the titles of one airport's plates of
    // one kind in natural order. A query's results of one rank come in this order.
    //  index.json   {"docs": plates, "shards": [[prefix, file or "", its bytes, 1 when split], ...]}
    //  t-*.json     a shard: {term: [steps]}, the plates holding the term by their numbers in
    //               the search's order, each step the difference from the one before (the first
    //               from -1, so that every step is at least 1), negative where the plate's names
    //               hold the term
    //  p-N.json     plate N: [page, title, airport, file, kind, [[x, y, picture, reading], ...]],
    //               its texts that a picture of it shows and a query can find, as drawn; picture
    //               the text page whose picture shows the text, 0 when every picture does
    //  kinds.json   the plates' kinds, one character each: "0" SID/STAR, "1" airport diagram,
    //               "2" approach, "3" any other
    std::vector<std::pair<std::string, std::string>> files() const;

private:
    struct Plate {
        SearchDoc doc;
        size_t group = 0;   // its airport and kind, numbered as they came
        std::string file;   // its p-N.json
    };
    std::vector<Plate> plates_;
    std::map<std::pair<std::string, uint16_t>, size_t> groups_; // airport and kind: its group
    // For each term, the plates that hold it, as added: number * 2, + 1 where its names hold it.
    std::unordered_map<std::string, std::vector<uint32_t>> postings_;
};

} // namespace quorvan
