#pragma once
// index.json of a published set: the set for programs, and what a publish again (into the same
// folder, or with --previous) knows of the set before. One writer makes it of a PublishedIndex;
// one reader makes a PublishedIndex of it again, taking it as outside input: an old site can be
// damaged or tampered with, so what it holds is bounded (its size, its nesting, its paths) and
// whatever is not as the writer writes it makes the whole index damaged.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvan {

// Marks the files plate-tool writes: a folder holding index.json with this is a published set.
constexpr const char* kGeneratorPrefix = "plate-tool (Quorvan) ";

// Larger than the index of any set: a 200,000-plate set's is about 135 MB, and a plate with
// five full text pages takes some four times the bytes of a plate without. What a hostile
// one can make the reader hold is bounded by it.
constexpr std::size_t kLargestIndex = 512u * 1024 * 1024;
// The deepest the index nests: the set, its plates, a plate, its text pages, a page's lines.
constexpr int kIndexDepth = 5;

struct IndexPlate {
    std::string file; // the plate file's name, its bytes as they are (any encoding)
    std::string page; // its page, by its path in the site
    std::string airport, ident, procedure; // as its header strip names them
    std::string kind;   // "airport diagram", "SID/STAR", "approach" or "unknown"
    std::string sha256; // of its bytes, in hexadecimal
    std::vector<std::vector<std::string>> textPages; // of a SID/STAR plate, its five pages' lines
    std::string change;  // "added", "changed" or "unchanged" when compared with a previous set, else ""
    std::string previousFile; // its file's name in the previous set, where that was another; else ""
    std::string damaged; // why the plate is not sound, or ""
    std::vector<std::string> files; // the files made of it, by their paths in the site
    bool operator==(const IndexPlate&) const = default;
};

struct IndexBooklet {
    std::string file, key; // its path in the site, and all that went into it (to know it again)
    bool operator==(const IndexBooklet&) const = default;
};

struct IndexRemoved {
    std::string file, airport, procedure; // file: its bytes as they are
    std::string page; // the page it had, by its path in the site; "" when it had none
    bool operator==(const IndexRemoved&) const = default;
};

struct IndexUnread {
    std::string file, reason;
    bool operator==(const IndexUnread&) const = default;
};

struct PublishedIndex {
    std::string generator; // kGeneratorPrefix and the version
    std::string title, effective, set, palette, paper;
    std::string until; // "" in an index written before sets had one
    std::string cycle; // "" when the set was not published for one
    std::vector<IndexPlate> plates; // in the index's order
    std::vector<IndexBooklet> booklets;
    bool compared = false;         // with a previous set: its date and the plates it no longer holds
    std::string previousEffective; // "" when not known
    std::vector<IndexRemoved> removed;
    std::vector<IndexUnread> unread;
    bool operator==(const PublishedIndex&) const = default;
};

// Takes the next bytes of index.json as it is written; false when they cannot be taken.
using IndexSink = std::function<bool(std::string_view bytes)>;

// Writes index.json of `index` into `sink` as it goes, its plates made one at a time by
// `plate(i)` for each i below `plates` (index.plates is not read), so that a set's index is never
// held whole. False when the sink failed.
bool writeIndexJson(const PublishedIndex& index, size_t plates, const std::function<IndexPlate(size_t)>& plate,
                    const IndexSink& sink);

// The bytes of index.json.
std::string indexJson(const PublishedIndex& index);

// What reading index.json gave.
struct IndexReading {
    enum class Outcome {
        Missing, // the folder holds no index.json
        Read,    // `index` is the set's
        NotOurs, // sound JSON that plate-tool did not write
        Damaged, // cut short, not JSON, too large or deep, or not as plate-tool writes it: `reason`
    } outcome = Outcome::Damaged;
    PublishedIndex index;
    std::string reason; // of a damaged one: "cut short at byte 5120", "a plate's files: '../x' is not a path inside the site"
};

class OutsideFolder;

// Takes each plate of an index as it is read, for a reader that keeps of a set's index only what
// it needs. Of an index that turns out damaged, or not plate-tool's, what it took is not the set's.
using IndexPlateTaker = std::function<void(IndexPlate&& plate)>;

// The index.json of a published set in `folder`, read back a part at a time: the one reader of
// every index. Its plates go to `taker` when there is one (and not into the reading's index).
IndexReading readPublishedIndex(const OutsideFolder& folder, const IndexPlateTaker* taker = nullptr);

// The bytes of an index.json read back. Every path it holds (a plate's page and files, a
// booklet's file) is a plain relative path (isPlainRelativePath); anything else damages it.
IndexReading readIndexJson(const std::string& bytes);

// Whether `path` is a plain relative path: parts of one or more bytes between single '/', none
// "." or "..", holding no backslash or NUL, the first not after a '/'.
bool isPlainRelativePath(const std::string& path);

// Bytes as hexadecimal digits: what index.json keeps of a file name that is not UTF-8.
std::string hexOf(std::string_view bytes);

} // namespace quorvan
