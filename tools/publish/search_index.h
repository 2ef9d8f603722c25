#pragma once
// The site's search: an index written once by plate-tool, in small files that a query fetches
// only a few of. The terms go into shards by their first characters, each shard split further
// until it holds at most about kShardBytes; a small directory names the shards. A few plates
// share a small file with what their results show: each one's page, its names, and its texts
// with their places, in which site.js marks what was found and from which it points the plate's
// page at those texts. site.js reads it all.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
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

// Where a plate's results come among those of one rank, known before the plate is read: its
// airport (any number, the same for each plate of one airport), its kind, its title and its file.
struct SearchPlace {
    int airport = 0;
    uint16_t kind = 0;
    std::string_view title, file;
};

// Writes one of the index's files, by its name under search/; false when it cannot.
using SearchFileWriter = std::function<bool(const std::string& name, std::string_view bytes)>;

// The plates' results are in files of this many plates, by their numbers in the search's order
// (p-0.json holds plates 0 to 3): a set of 200,000 plates needs no folder of 200,000 files, and
// a cold query of ten results scattered over the set still fetches some 40 KB of them (each file
// of four holds a result's texts four times over; bench/search_cold.py).
constexpr uint32_t kPlatesPerFile = 4;

// The index of a set's plates, made while they are read: each plate's texts are written into its
// file of results as soon as the plates of that file are all added, so that the texts of a whole
// set are never held, and only the terms are kept until the end.
class SearchIndex {
public:
    // The plates the search holds, in the index's order, each numbered in the search's order at
    // once: as given (by airport, then kind), the titles of one airport's plates of one kind in
    // natural order; a query's results of one rank come in this order. `write` writes the files.
    SearchIndex(const std::vector<SearchPlace>& plates, SearchFileWriter write);

    // Plate `i` of those given: found by the words of its names (its file's, its airport's, its
    // identifier's and its procedure's), which rank first, and by those of its texts. Safe to
    // call from several threads at once, each plate once. False when a file could not be written.
    bool add(size_t i, const SearchDoc& doc, const std::vector<std::string_view>& names, const std::vector<PlateText>& texts);

    // The files left, once every plate is added. False when one could not be written.
    //  index.json   {"docs": plates, "perFile": kPlatesPerFile, "shards": [[prefix, file or "",
    //               its bytes, 1 when split], ...]}
    //  t-*.json     a shard: {term: [steps]}, the plates holding the term by their numbers in
    //               the search's order, each step the difference from the one before (the first
    //               from -1, so that every step is at least 1), negative where the plate's names
    //               hold the term
    //  p-N.json     (written by add) plates N * kPlatesPerFile on: [plate, ...], each [page,
    //               title, airport, file, kind, [[x, y, picture, reading], ...]], its texts that
    //               a picture of it shows and a query can find, as drawn; picture the text page
    //               whose picture shows the text, 0 when every picture does
    //  kinds.json   the plates' kinds, one character each: "0" SID/STAR, "1" airport diagram,
    //               "2" approach, "3" any other
    bool finish();

private:
    SearchFileWriter write_;
    std::vector<uint32_t> numberOf_; // of each plate given, its number in the search's order
    std::string kinds_;              // kinds.json's, in the search's order
    std::mutex lock_;                // over what follows
    // Of each file of results being made, the plates added so far, by their place in it.
    std::map<uint32_t, std::vector<std::string>> making_;
    // For each term, the plates that hold it: number * 2, + 1 where its names hold it.
    std::unordered_map<std::string, std::vector<uint32_t>> postings_;
};

} // namespace quorvan
