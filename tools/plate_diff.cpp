/*
 * Compares two plate files record by record and reports the changes as text, as JSON or as a
 * picture. Each file is walked into a Side, the records of both are aligned by their bytes into a
 * list of Edits, and the text printer, the JSON printer and textChanges read that list. An Edit
 * names records by index, so it means something only beside the two Sides it was made from.
 * Pictures go another way: both plates are rendered page by page and compared by pixel.
 */
#include "tools/plate_diff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "document/plate_buffer.h"
#include "graphics/plate_font.h"
#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"
#include "state/state.h"
#include "tools/input_file.h"
#include "tools/output_file.h"
#include "tools/paper_palette.h"
#include "tools/plate_dump.h"
#include "tools/plate_render.h"
#include "tools/text_pages.h"

namespace quorvan {

namespace {

// One plate of the pair, walked on construction. It holds a reference, so the vector must outlive
// it. The kind is read from the header with no length check here, so the caller has to test the
// header first.
struct Side {
    const std::vector<uint8_t>& file;
    PlateWalk walk;
    uint16_t kind;

    explicit Side(const std::vector<uint8_t>& f) : file(f), walk(walkPlate(f)), kind(plateKindOf(f.data())) {}

    // A view in a form dtl can compare: string_view equality goes by content, so equal records at
    // different stream positions match. Nothing is copied.
    std::string_view bytesOf(size_t record) const {
        const std::span<const uint8_t> bytes = walk.records[record].bytes;
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
};

// One step of the script. `kind` decides which other members mean anything; the rest stay 0, which
// is also a valid index, so look at `kind` first.
struct Edit {
    enum Kind { Same, Removed, Added, TextChanged } kind;
    size_t count = 0;     // Same: how many records
    size_t oldRecord = 0; // Removed, TextChanged
    size_t newRecord = 0; // Added, TextChanged
};

// Two records with characters (text records) of the same type whose fields are the same but
// for the count of their characters: the same place, page and colour, only the text differs.
bool sameTextPlace(const Record& a, const Record& b) {
    const RecordLayout& layout = *a.layout;
    if (b.layout != a.layout || !hasCharacters(layout)) return false;
    // The count is passed over because it follows the characters: "AB" and "ABCD" at one place
    // differ in it, 2 against 4, and should still pair.
    for (size_t i = 0; i < layout.fieldCount; ++i)
        if (static_cast<int>(i) != layout.countField && a.field(i) != b.field(i)) return false;
    return true;
}

// One run of removed and added records between unchanged ones: the removed first, a removed
// text record shown as a change of its text when an added one stands at its place, then the
// rest of the added.
void flushChange(const Side& before, const Side& after, const std::vector<size_t>& removed,
                 const std::vector<size_t>& added, std::vector<Edit>& edits) {
    std::vector<bool> paired(added.size(), false);
    for (size_t r : removed) {
        // added.size() stands for no match, being one past the last index; the first unused record
        // at the same place wins. Removed {text at P, record Q} and added {record R, text at P}
        // give a text change, Q removed, R added. `paired` keeps two removed texts from claiming
        // the same added one.
        size_t match = added.size();
        for (size_t a = 0; a < added.size() && match == added.size(); ++a)
            if (!paired[a] && sameTextPlace(before.walk.records[r], after.walk.records[added[a]])) match = a;
        if (match < added.size()) {
            paired[match] = true;
            edits.push_back({Edit::TextChanged, 0, r, added[match]});
        } else {
            edits.push_back({Edit::Removed, 0, r, 0});
        }
    }
    // The unpaired ones come last, so a text change can be listed ahead of an added record that
    // stands before it in the new plate.
    for (size_t a = 0; a < added.size(); ++a)
        if (!paired[a]) edits.push_back({Edit::Added, 0, 0, added[a]});
}

// Turns dtl's edit script into Edits. Removals and additions are gathered until a common record
// closes the run, and flushChange pairs texts within that run, so a text moved across an unchanged
// record shows as one removal and one addition.
std::vector<Edit> editScript(const Side& before, const Side& after) {
    std::vector<std::string_view> a, b;
    for (size_t i = 0; i < before.walk.records.size(); ++i) a.push_back(before.bytesOf(i));
    for (size_t i = 0; i < after.walk.records.size(); ++i) b.push_back(after.bytesOf(i));
    dtl::Diff<std::string_view, std::vector<std::string_view>> diff(a, b);
    diff.compose();

    std::vector<Edit> edits;
    std::vector<size_t> removed, added;
    auto flush = [&] {
        if (removed.empty() && added.empty()) return;
        flushChange(before, after, removed, added, edits);
        removed.clear();
        added.clear();
    };
    for (const auto& [element, info] : diff.getSes().getSequence()) {
        (void)element;
        // dtl counts positions from 1 and gives a deleted element its place in the old sequence,
        // an added one its place in the new: beforeIdx 5 is records[4].
        if (info.type == dtl::SES_DELETE) {
            removed.push_back(static_cast<size_t>(info.beforeIdx - 1));
        } else if (info.type == dtl::SES_ADD) {
            added.push_back(static_cast<size_t>(info.afterIdx - 1));
        } else {
            // Pending changes must go out before the common record is counted, or they would land
            // behind it. With nothing pending the last edit is still Same, so three common records
            // in a row make one edit with count 3.
            flush();
            if (edits.empty() || edits.back().kind != Edit::Same) edits.push_back({Edit::Same, 0, 0, 0});
            ++edits.back().count;
        }
    }
    // A script that ends in changes has no common record after them to close the run.
    flush();
    return edits;
}

std::string kindText(uint16_t kind) { return std::to_string(kind) + " (" + plateKindName(kind) + ")"; }

// A text record changed in place as dump shows it, without its count and characters:
// "    17  text x 4 y 547 page 1 colour 3".
std::string textPlace(const Record& r) {
    std::string out;
    appendRecordLine(out, r, true, false);
    return out;
}

// ordered_json keeps the order of insertion, so the order of these assignments is the order
// printed. putStop comes last and tells where the walk ended.
nlohmann::ordered_json sideJson(const Side& s) {
    nlohmann::ordered_json side;
    side["kind"] = s.kind;
    side["kindName"] = plateKindName(s.kind);
    side["fileBytes"] = s.file.size();
    side["records"] = s.walk.records.size();
    putStop(side, s.walk);
    return side;
}

// How many edits of each kind a script holds.
struct EditCounts {
    size_t removed = 0, added = 0, changed = 0, same = 0;
    // A Same edit stands for a whole run, so it adds its count, the others 1: {Same 12, Removed,
    // TextChanged} gives same 12, removed 1, changed 1.
    explicit EditCounts(const std::vector<Edit>& edits) {
        for (const Edit& e : edits) {
            removed += e.kind == Edit::Removed;
            added += e.kind == Edit::Added;
            changed += e.kind == Edit::TextChanged;
            if (e.kind == Edit::Same) same += e.count;
        }
    }
    // A change of the plate's kind is no edit, so callers have to test the kinds beside this.
    bool any() const { return removed + added + changed > 0; }
};

nlohmann::ordered_json editJson(const Edit& e, const Side& before, const Side& after) {
    const auto& o = before.walk.records;
    const auto& n = after.walk.records;
    nlohmann::ordered_json edit;
    switch (e.kind) {
    case Edit::Same:
        edit["op"] = "same";
        edit["count"] = e.count;
        break;
    case Edit::Removed:
        edit["op"] = "removed";
        edit["record"] = recordJson(o[e.oldRecord]);
        break;
    case Edit::Added:
        edit["op"] = "added";
        edit["record"] = recordJson(n[e.newRecord]);
        break;
    case Edit::TextChanged:
        edit["op"] = "textChanged";
        edit["old"] = recordJson(o[e.oldRecord]);
        edit["new"] = recordJson(n[e.newRecord]);
        break;
    }
    return edit;
}

std::string editsJson(const std::vector<Edit>& edits, const Side& before, const Side& after) {
    const EditCounts counts(edits);
    const bool kindChanged = before.kind != after.kind;
    nlohmann::ordered_json document;
    document["old"] = sideJson(before);
    document["new"] = sideJson(after);
    // This speaks of the kinds and the records found, not of damage: two plates damaged alike can
    // have it true while the status is Trouble.
    document["same"] = !kindChanged && !counts.any();
    document["kindChanged"] = kindChanged;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Edit& e : edits) list.push_back(editJson(e, before, after));
    document["edits"] = std::move(list);
    document["removed"] = counts.removed;
    document["added"] = counts.added;
    document["textChanged"] = counts.changed;
    document["unchanged"] = counts.same;
    return jsonLines(document);
}

std::string editsText(const std::vector<Edit>& edits, const Side& before, const Side& after) {
    const auto& o = before.walk.records;
    const auto& n = after.walk.records;
    std::string out;
    if (before.kind != after.kind) out += "~ kind " + kindText(before.kind) + " -> " + kindText(after.kind) + "\n";
    for (const Edit& e : edits) {
        switch (e.kind) {
        case Edit::Same:
            out += "= " + std::to_string(e.count) + (e.count == 1 ? " record" : " records") + " the same\n";
            break;
        case Edit::Removed: out += "- " + recordLine(o[e.oldRecord]) + "\n"; break;
        case Edit::Added: out += "+ " + recordLine(n[e.newRecord]) + "\n"; break;
        case Edit::TextChanged:
            // The place and offset shown are the old record's; the other fields are equal in the
            // new one. Escaping keeps a quote inside a text from looking like its end.
            out += "~ " + textPlace(o[e.oldRecord]) + " \"" + escapedChars(o[e.oldRecord].chars()) + "\" -> \"" +
                   escapedChars(n[e.newRecord].chars()) + "\"\n";
            break;
        }
    }
    const EditCounts counts(edits);
    return out + std::to_string(counts.removed) + " removed, " + std::to_string(counts.added) + " added, " +
           std::to_string(counts.changed) + " text changed, " + std::to_string(counts.same) + " the same\n";
}

} // namespace

std::string troubleLine(const DiffTrouble& trouble, bool drawn) {
    // A file without a plate's header outranks damage, since nothing was compared then.
    if (!trouble.notAPlate.empty()) return trouble.notAPlate + ": not a plate file";
    std::string line;
    for (const DamagedPlate& plate : trouble.damaged) line += (line.empty() ? "" : "; ") + plate.file + " is " + plate.damage;
    if (line.empty()) return line;
    return line + (drawn ? ": compared and drawn as far as it goes" : ": compared as far as it goes");
}

// `out` holds the changes even when a plate is damaged. The status is then Trouble whether or not
// the records found differ, because the records past the stop were not compared.
DiffStatus diffPlateRecords(const std::vector<uint8_t>& oldFile, const std::vector<uint8_t>& newFile, bool json,
                            std::string& out, DiffTrouble& trouble, const std::string& oldName,
                            const std::string& newName) {
    out.clear();
    trouble = {};
    // The size is tested before the magic is read, and both files before either Side is made,
    // since Side reads the header unchecked. The first bad file is named and `out` stays empty.
    for (const auto* file : {&oldFile, &newFile})
        if (file->size() < static_cast<size_t>(kHeaderSize) || !checkMagic(file->data())) {
            trouble.notAPlate = file == &oldFile ? oldName : newName;
            return DiffStatus::Trouble;
        }
    const Side before(oldFile), after(newFile);
    const std::vector<Edit> edits = editScript(before, after);
    const bool differ = before.kind != after.kind || EditCounts(edits).any();
    out = json ? editsJson(edits, before, after) : editsText(edits, before, after);
    if (before.walk.damaged()) trouble.damaged.push_back({oldName, damageAt(before.walk)});
    if (after.walk.damaged()) trouble.damaged.push_back({newName, damageAt(after.walk)});
    if (trouble.any()) return DiffStatus::Trouble;
    return differ ? DiffStatus::Differ : DiffStatus::Same;
}

// Uses the same alignment as diffPlateRecords but keeps just the records with characters, and
// leaves the header test to the caller. The characters are copied into strings because the walks
// end with this function.
std::vector<TextChange> textChanges(const std::vector<uint8_t>& oldFile, const std::vector<uint8_t>& newFile) {
    const Side before(oldFile), after(newFile);
    auto chars = [](const Record& r) { return std::string(r.chars().begin(), r.chars().end()); };
    std::vector<TextChange> changes;
    for (const Edit& e : editScript(before, after)) {
        // Each pointer is set for the kinds that have a record on that side; the lines below
        // follow the same kinds, so a null one is not read.
        const Record* o = e.kind == Edit::Removed || e.kind == Edit::TextChanged ? &before.walk.records[e.oldRecord] : nullptr;
        const Record* n = e.kind == Edit::Added || e.kind == Edit::TextChanged ? &after.walk.records[e.newRecord] : nullptr;
        if (e.kind == Edit::TextChanged) changes.push_back({false, false, chars(*o), chars(*n)});
        if (e.kind == Edit::Removed && hasCharacters(*o->layout)) changes.push_back({true, false, chars(*o), ""});
        if (e.kind == Edit::Added && hasCharacters(*n->layout)) changes.push_back({false, true, "", chars(*n)});
    }
    return changes;
}

bool platePicturesDiffer(const VideoMemory& oldPicture, const VideoMemory& newPicture) {
    const size_t n = static_cast<size_t>(kScreenWidth) * kPlateRows;
    return !std::equal(oldPicture.pixels.begin(), oldPicture.pixels.begin() + n, newPicture.pixels.begin());
}

namespace {

void fillBox(VideoMemory& out, int left, int top, int width, int height, uint8_t colour) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) storePixel(out, x, y, colour);
}

// Characters of the plate font from (x, y), 6 pixels apart; returns the x after them.
int drawLegendText(VideoMemory& out, int x, int y, std::string_view text) {
    for (char c : text) {
        inkGlyph(out, static_cast<uint8_t>(c), static_cast<uint16_t>(x), static_cast<uint16_t>(y), kDiffLegendText);
        x += kGlyphAdvance;
    }
    return x;
}

} // namespace

void composeDiffPicture(const VideoMemory& oldPicture, const VideoMemory& newPicture, int page, VideoMemory& out) {
    // Clearing comes first, so `out` must not be one of the two inputs. It also leaves the rows
    // below the plate at 0 for the legend.
    out.pixels.fill(0);
    out.dac = oldPicture.dac;
    out.displayStart = 0;
    const size_t n = static_cast<size_t>(kScreenWidth) * kPlateRows;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t o = oldPicture.pixels[i], w = newPicture.pixels[i];
        uint8_t c = 0;
        // Colour 0 counts as no ink. Old 4 and new 4 give kDiffSame, 4 and 0 kDiffOldOnly, 0 and 4
        // kDiffNewOnly, 4 and 1 kDiffRecoloured.
        if (o == w) {
            c = o == 0 ? 0 : kDiffSame;
        } else if (w == 0) {
            c = kDiffOldOnly;
        } else if (o == 0) {
            c = kDiffNewOnly;
        } else {
            c = kDiffRecoloured;
        }
        out.pixels[i] = c;
    }
    // The legend: a swatch of each colour and what it means, rows 754..760.
    const int y = kPlateRows + 3;
    int x = 4;
    const struct {
        uint8_t colour;
        const char* meaning;
    } items[] = {{kDiffOldOnly, "ONLY IN OLD"}, {kDiffNewOnly, "ONLY IN NEW"}, {kDiffRecoloured, "OTHER COLOUR"},
                 {kDiffSame, "THE SAME"}};
    for (const auto& item : items) {
        fillBox(out, x, y, 9, kGlyphRows, item.colour);
        // From x 4 the first swatch covers 4..12, its 11 characters start at 17 and end before 83,
        // and 18 more puts the next swatch at 101.
        x = drawLegendText(out, x + 13, y, item.meaning) + 18;
    }
    // "PAGE " and one digit make six characters of 6 pixels, set 4 pixels in from the right edge;
    // a page of two digits would need more room.
    if (page != 0) drawLegendText(out, kScreenWidth - 4 - 6 * 6, y, "PAGE " + std::to_string(page));
}

namespace {

// The plate file at `path`, read as every plate-tool command reads it; false with `error` set
// to one line naming it when it is not a plate file that the programs could hold.
bool readWholePlate(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    InputFile file;
    if (!readPlateInput(path, file, error)) return false;
    if (file.longer) {
        error = quotedName(path) + ": not a plate file: longer than the " + std::to_string(kPlateFileMost) +
                " bytes a plate file holds";
        return false;
    }
    bytes = std::move(file.bytes);
    return true;
}

// One paged plate is enough: if the kind changed between the revisions, the later pages of the
// paged one still have to be compared.
bool eitherPaged(const std::vector<uint8_t>& oldFile, const std::vector<uint8_t>& newFile) {
    return hasTextPages(plateKindOf(oldFile.data())) || hasTextPages(plateKindOf(newFile.data()));
}

// The pages compared: `page`, or for --page all (0) every page the plates have.
void pagesCompared(int page, bool paged, int& first, int& last) {
    // Page 0 gives 1..5 for paged plates and 1..1 for others; page 3 gives 3..3 whether or not the
    // plates have pages.
    first = page == 0 ? 1 : page;
    last = page == 0 ? (paged ? 5 : 1) : page;
}

std::string pictureNameOf(const std::string& picture, int page, int p) {
    return page == 0 ? pagePictureName(picture, p) : picture;
}

// Writes the pictures asked for; false with `error` set when one cannot be made.
bool writeDiffPictures(const DiffRequest& request, const std::vector<uint8_t>& oldFile,
                       const std::vector<uint8_t>& newFile, std::string& error) {
    const bool paged = eitherPaged(oldFile, newFile);
    auto before = std::make_unique<VideoMemory>();
    auto after = std::make_unique<VideoMemory>();
    auto diff = std::make_unique<VideoMemory>();
    int first = 0, last = 0;
    pagesCompared(request.page, paged, first, last);
    bool written = false;
    for (int p = first; p <= last; ++p) {
        RenderOptions options;
        options.page = p;
        if (!renderPlateBytes(request.oldFile, oldFile, nullptr, options, *before, error) ||
            !renderPlateBytes(request.newFile, newFile, nullptr, options, *after, error))
            return false;
        // With all pages asked for, a page that looks alike is skipped. A single page is written
        // even when nothing differs, so the message after the loop can come up for page 0 alone.
        if (request.page == 0 && !platePicturesDiffer(*before, *after)) continue;
        composeDiffPicture(*before, *after, paged ? p : 0, *diff);
        // composeDiffPicture copies the old picture's dac into `diff`, so the palette asked for
        // has to be applied after it.
        showIn(*diff, request.palette);
        error = writePicturePng(pictureNameOf(request.picture, request.page, p), *diff, 0, kDiffPictureRows);
        if (!error.empty()) return false;
        written = true;
    }
    if (!written) std::fprintf(stderr, "plate-tool: the pictures of the two plates are the same: no picture written\n");
    return true;
}

// Every name a picture may take is looked at before anything is written: "" or why one is refused.
std::string refusedPictureName(const DiffRequest& request, bool paged) {
    int first = 0, last = 0;
    pagesCompared(request.page, paged, first, last);
    std::vector<std::string> names = {request.picture};
    // With page 0 the plain name is tested as well, so five pages make six names. For a single
    // page the loop does not run, and the plain name is the one written.
    for (int p = first; p <= last && request.page == 0; ++p) names.push_back(pictureNameOf(request.picture, request.page, p));
    for (const std::string& name : names)
        if (std::string refused = checkOutputName(name, {".png"}); !refused.empty()) return refused;
    return "";
}

int troubled(const std::string& line) {
    std::fprintf(stderr, "plate-tool: %s\n", line.c_str());
    return static_cast<int>(DiffStatus::Trouble);
}

} // namespace

// Reads both plates, tests the picture names, prints the changes, reports damage, then draws. The
// names come before the printing so that a refused one leaves standard output empty. A picture
// that cannot be made turns even Same or Differ into Trouble.
int runPlateDiff(const DiffRequest& request) {
    std::vector<uint8_t> oldFile, newFile;
    std::string error;
    if (!readWholePlate(request.oldFile, oldFile, error) || !readWholePlate(request.newFile, newFile, error))
        return troubled(error);
    const bool drawn = !request.picture.empty();
    if (drawn)
        if (const std::string refused = refusedPictureName(request, eitherPaged(oldFile, newFile)); !refused.empty())
            return troubled(refused);
    std::string out;
    DiffTrouble trouble;
    const DiffStatus status = diffPlateRecords(oldFile, newFile, request.json, out, trouble,
                                               quotedName(request.oldFile), quotedName(request.newFile));
    if (const OutputResult printed = writeStandardOutput(out); !printed.ok()) return troubled(printed.error);
    // A damaged pair is drawn as far as it goes, as the viewer shows each.
    if (trouble.any()) std::fprintf(stderr, "plate-tool: %s\n", troubleLine(trouble, drawn).c_str());
    if (drawn && !writeDiffPictures(request, oldFile, newFile, error)) return troubled(error);
    return static_cast<int>(status);
}

} // namespace quorvan
