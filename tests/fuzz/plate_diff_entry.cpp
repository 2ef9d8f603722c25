// Two plate files as plate-tool diff meets them: the edit script between their records, as
// text and as JSON, and the picture of what changed.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/plate_buffer.h"
#include "fuzz_entries.h"
#include "fuzz_support.h"
#include "platform/headless/png_snapshot.h"
#include "tools/plate_diff.h"

namespace quorvan::fuzz {

namespace {

using nlohmann::json;

// Bytes 0 and 1 give the old file's length (modulo what is left), the old file follows and the
// new one is the rest.
struct Pair {
    Bytes before, after;
};
Pair readPair(const uint8_t* data, size_t size) {
    if (size < 2) return {};
    const size_t rest = size - 2;
    const size_t split = wordAt(data) % (rest + 1);
    return {Bytes(data + 2, data + 2 + split), Bytes(data + 2 + split, data + size)};
}

// A plate's records as the format lays them out: where each starts and its size.
struct Records {
    std::vector<size_t> at, size;
    bool damaged = true;
    size_t stop = 0; // the stream position where the records end
};
Records recordsOf(const Bytes& file) {
    Records r;
    const uint8_t* stream = file.data() + kHeaderSize;
    const size_t limit = file.size() - kHeaderSize;
    size_t at = 0;
    for (size_t n; (n = recordSizeAt(stream, limit, at)) != 0; at += n) {
        r.at.push_back(at);
        r.size.push_back(n);
    }
    r.damaged = !(at < limit && stream[at] == kEndByte);
    r.stop = at;
    return r;
}

bool sameRecord(const Bytes& a, const Records& ra, size_t i, const Bytes& b, const Records& rb, size_t j) {
    return ra.size[i] == rb.size[j] &&
           sameBytes(a.data() + kHeaderSize + ra.at[i], b.data() + kHeaderSize + rb.at[j], ra.size[i]);
}

// The length of a longest common run of records, kept in order, for plates small enough that
// the table stays cheap.
constexpr size_t kMostTableCells = 40000;
size_t commonRecords(const Bytes& a, const Records& ra, const Bytes& b, const Records& rb) {
    const size_t n = ra.at.size(), m = rb.at.size();
    std::vector<size_t> row(m + 1, 0), previous(m + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        std::swap(row, previous);
        for (size_t j = 1; j <= m; ++j)
            row[j] = sameRecord(a, ra, i - 1, b, rb, j - 1) ? previous[j - 1] + 1 : std::max(previous[j], row[j - 1]);
    }
    return n == 0 ? 0 : row[m];
}

size_t number(const json& j, const char* key) { return j.contains(key) && j[key].is_number_unsigned() ? j[key].get<size_t>() : 0; }

// The old and the new record an edit names, by their stream position.
size_t indexAt(const Records& r, const json& record) {
    const size_t position = number(record, "position");
    const auto found = std::lower_bound(r.at.begin(), r.at.end(), position);
    return found != r.at.end() && *found == position ? static_cast<size_t>(found - r.at.begin()) : r.at.size();
}

// The JSON's edits, applied to the old records, give the new ones; each line of the text says
// what the edit of the same place says; the counts add up to the records of each side.
void checkScript(const Pair& p, const Records& ro, const Records& rn, const json& doc, const std::string& text,
                 std::string& failures) {
    const json& edits = doc["edits"];
    size_t i = 0, j = 0; // the next old and new record
    size_t removed = 0, added = 0, changed = 0, same = 0;
    std::vector<std::string_view> lines;
    for (size_t from = 0; from < text.size();) {
        const size_t end = text.find('\n', from);
        lines.emplace_back(std::string_view(text).substr(from, end - from));
        from = end == std::string::npos ? text.size() : end + 1;
    }
    const bool kindChanged = doc.value("kindChanged", false);
    size_t line = kindChanged ? 1 : 0;
    if (kindChanged && (lines.empty() || !lines[0].starts_with("~ kind ")))
        fail(failures, "diff: the kind changed, but the text's first line does not say so");
    if (lines.size() != line + edits.size() + 1) {
        fail(failures, "diff: the text has " + std::to_string(lines.size()) + " lines for " +
                           std::to_string(edits.size()) + " edits");
        return;
    }
    // Within a run of changes the new records may be met out of order (a text changed in place
    // pairs with any added one at its place); the run as a whole takes the next ones.
    std::vector<size_t> runNew;
    auto closeRun = [&] {
        std::sort(runNew.begin(), runNew.end());
        for (size_t k = 0; k < runNew.size(); ++k)
            if (runNew[k] != j + k) fail(failures, "diff: a run of changes does not take the new records in turn");
        j += runNew.size();
        runNew.clear();
    };
    for (const json& e : edits) {
        const std::string op = e.value("op", "");
        const std::string_view l = lines[line++];
        const char mark = op == "same" ? '=' : op == "removed" ? '-' : op == "added" ? '+' : '~';
        if (l.empty() || l[0] != mark) fail(failures, "diff: the text's line for a " + op + " edit does not begin with " + mark);
        if (op == "same") {
            closeRun();
            const size_t count = number(e, "count");
            same += count;
            if (count == 0) fail(failures, "diff: a run of no unchanged records");
            if (l != "= " + std::to_string(count) + (count == 1 ? " record" : " records") + " the same")
                fail(failures, "diff: the text's run of unchanged records is not the JSON's");
            for (size_t k = 0; k < count; ++k, ++i, ++j)
                if (i >= ro.at.size() || j >= rn.at.size() || !sameRecord(p.before, ro, i, p.after, rn, j)) {
                    fail(failures, "diff: records listed as the same differ");
                    return;
                }
        } else if (op == "removed" || op == "textChanged") {
            const json& old = op == "removed" ? e["record"] : e["old"];
            if (indexAt(ro, old) != i++) fail(failures, "diff: a removed record is not the next old one");
            if (!l.ends_with(old.value("type", "") == "text" ? "\"" : "") || l.find(old.value("type", "?")) == std::string::npos)
                fail(failures, "diff: the text's line of a removed record does not name its type");
            if (op == "removed") {
                ++removed;
            } else {
                ++changed;
                const json& now = e["new"];
                runNew.push_back(indexAt(rn, now));
                if (old.value("type", "") != "text" || now.value("type", "") != "text")
                    fail(failures, "diff: a change of text between records that are not both texts");
                for (const char* key : {"x", "y", "page", "colour"})
                    if (number(old, key) != number(now, key)) fail(failures, "diff: a text changed in place moved");
            }
        } else if (op == "added") {
            ++added;
            runNew.push_back(indexAt(rn, e["record"]));
        } else {
            fail(failures, "diff: an edit of no known kind: " + op);
        }
    }
    closeRun();
    if (i != ro.at.size() || j != rn.at.size()) fail(failures, "diff: the edits do not take every record of both sides");
    if (number(doc, "removed") != removed || number(doc, "added") != added || number(doc, "textChanged") != changed ||
        number(doc, "unchanged") != same)
        fail(failures, "diff: the JSON's counts are not those of its edits");
    if (removed + changed + same != ro.at.size() || added + changed + same != rn.at.size())
        fail(failures, "diff: the counts do not add up to the records of each side");
    if (number(doc["old"], "records") != ro.at.size() || number(doc["new"], "records") != rn.at.size())
        fail(failures, "diff: the JSON's record counts are not the plates'");
    const std::string last = std::to_string(removed) + " removed, " + std::to_string(added) + " added, " +
                             std::to_string(changed) + " text changed, " + std::to_string(same) + " the same";
    if (lines.back() != last) fail(failures, "diff: the text's last line is not the JSON's counts");
    // The edit script is a shortest one: its unchanged records are as many as can be kept.
    if ((ro.at.size() + 1) * (rn.at.size() + 1) <= kMostTableCells &&
        commonRecords(p.before, ro, p.after, rn) != same)
        fail(failures, "diff: the unchanged records are not a longest common run of records");
}

// diff of one pair, both ways of answering: the same status and trouble, and the edit script.
void checkDiff(const Pair& p, std::string& failures) {
    std::string text, jsonText;
    DiffTrouble found, jsonFound;
    const DiffStatus status = diffPlateRecords(p.before, p.after, false, text, found);
    const DiffStatus jsonStatus = diffPlateRecords(p.before, p.after, true, jsonText, jsonFound);
    const std::string trouble = troubleLine(found, false), jsonTrouble = troubleLine(jsonFound, false);
    if (status != jsonStatus || trouble != jsonTrouble) fail(failures, "diff: text and JSON answers differ");
    for (const Bytes* file : {&p.before, &p.after})
        if (file->size() < kHeaderSize || !checkMagic(file->data())) {
            if (status != DiffStatus::Trouble || trouble.find("not a plate file") == std::string::npos || !text.empty())
                fail(failures, "diff: a file that is no plate file is not named as one");
            return;
        }
    const Records ro = recordsOf(p.before), rn = recordsOf(p.after);
    const auto doc = json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("edits") || !doc["edits"].is_array()) {
        fail(failures, "diff: the JSON answer does not parse");
        return;
    }
    checkScript(p, ro, rn, doc, text, failures);
    const bool kindChanged = wordAt(p.before.data() + 3) != wordAt(p.after.data() + 3);
    if (doc.value("kindChanged", !kindChanged) != kindChanged) fail(failures, "diff: the kind's change is not told");
    const bool differ = kindChanged || number(doc, "removed") + number(doc, "added") + number(doc, "textChanged") != 0;
    const DiffStatus expected = ro.damaged || rn.damaged ? DiffStatus::Trouble : differ ? DiffStatus::Differ : DiffStatus::Same;
    if (status != expected) fail(failures, "diff: the status does not follow the edits and the damage");
    if ((ro.damaged || rn.damaged) && trouble.find("damaged") == std::string::npos)
        fail(failures, "diff: a damaged plate is not named as one");
    // Each damage at the stream position where its records end, as dump lists it.
    for (const Records* r : {&ro, &rn})
        if (r->damaged && trouble.find("damaged at stream position " + std::to_string(r->stop) + " (") == std::string::npos)
            fail(failures, "diff: a damage is not said at " + std::to_string(r->stop) + ", where the records end");
    if (!oneInertLine(trouble)) fail(failures, "diff: the trouble is more than one inert line");
}

// A plate against itself: the same, in one run of every record, with no other edit. The text
// says so as well as the JSON (checkDiff holds them to each other), and costs less.
void checkAgainstItself(const Bytes& plate, std::string& failures) {
    if (plate.size() < kHeaderSize || !checkMagic(plate.data())) return;
    std::string out;
    DiffTrouble trouble;
    const DiffStatus status = diffPlateRecords(plate, plate, false, out, trouble);
    const Records r = recordsOf(plate);
    if (status != (r.damaged ? DiffStatus::Trouble : DiffStatus::Same)) fail(failures, "diff: a plate against itself is not the same");
    const size_t n = r.at.size();
    const std::string counts = "0 removed, 0 added, 0 text changed, " + std::to_string(n) + " the same\n";
    const std::string want = n == 0 ? counts : "= " + std::to_string(n) + (n == 1 ? " record" : " records") + " the same\n" + counts;
    if (out != want) fail(failures, "diff: a plate against itself gives edits other than one run of all its records");
}

// The picture of what changed, from two pictures made of the plates' bytes, a pixel a byte
// (a replay of each is the render tests' part): each pixel of the kind its two make, nothing
// where both are empty, the legend below.
struct Pictures {
    VideoMemory before, after, out, empty;
};
void checkPicture(const Pair& p, std::string& failures) {
    static const auto pictures = std::make_unique<Pictures>();
    Pictures& w = *pictures;
    const size_t n = std::min({p.before.size(), p.after.size(), w.before.pixels.size()});
    for (size_t i = 0; i < n; ++i) {
        w.before.pixels[i] = p.before[i] & 0x0F;
        w.after.pixels[i] = p.after[i] & 0x0F;
    }
    composeDiffPicture(w.before, w.after, 0, w.out);
    bool anyDiffers = false;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t o = w.before.pixels[i], a = w.after.pixels[i];
        const uint8_t want = o == a ? (o == 0 ? 0 : kDiffSame) : a == 0 ? kDiffOldOnly : o == 0 ? kDiffNewOnly : kDiffRecoloured;
        anyDiffers = anyDiffers || o != a;
        if (w.out.pixels[i] != want) {
            fail(failures, "diff picture: pixel " + std::to_string(i) + " is not what the two pictures make");
            break;
        }
    }
    const size_t plateBytes = static_cast<size_t>(kScreenWidth) * kPlateRows;
    if (!sameBytes(w.out.pixels.data() + n, w.empty.pixels.data() + n, plateBytes - n))
        fail(failures, "diff picture: ink where both pictures are empty");
    if (platePicturesDiffer(w.before, w.after) != anyDiffers) fail(failures, "diff picture: whether the pictures differ");
    // The legend's first two swatches, 9 pixels wide: at x 4, and past "ONLY IN OLD".
    for (const auto& [x, colour] : {std::pair{4, kDiffOldOnly}, std::pair{4 + 13 + 11 * 6 + 18, kDiffNewOnly}})
        if (loadPixel(w.out, x, kPlateRows + 3) != colour) fail(failures, "diff picture: the legend's swatch is missing");
    // Empty again for the next input.
    std::fill_n(w.before.pixels.begin(), n, 0);
    std::fill_n(w.after.pixels.begin(), n, 0);
}

// The picture takes as long as several diffs, and its code has few branches to learn: it is
// made for one input in 16, those whose FNV-1a hash is 0 modulo 16. A flag in the input would
// not do: the fuzzer keeps the inputs that reach the picture's code and mutates them, and soon
// most inputs would carry it; a hash changes with every mutation.
bool picturedInput(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h % 16 == 0;
}

} // namespace

std::string runPlateDiff(const uint8_t* data, size_t size) {
    std::string failures;
    const Pair p = readPair(data, size);
    if (size < 2) return failures;
    checkDiff(p, failures);
    checkAgainstItself(p.before, failures);
    if (picturedInput(data, size)) checkPicture(p, failures);
    return failures;
}

} // namespace quorvan::fuzz
