/*
 * Checks that two plates are compared record by record, as text, as JSON and as a picture. Small
 * plates are built in memory, mostly from strings with one letter a record, and go into
 * diffPlateRecords, which returns a status, writes the edit script to one argument and the trouble
 * it met to another; troubleLine words that trouble. Fixed cases pin exact scripts, while random
 * revisions check counts and length. A damaged plate is still compared up to where it breaks, but
 * the status is then Trouble. The picture test stands apart and works on pixels set by hand.
 */
#include "tools/plate_diff.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/plate_bytes.h"

namespace quorvan {
namespace {

using test::PlateBytes;

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The records of the cases, by letter: L a line, M another, F a fill, T a text on page 1,
// and the same text changed (U), moved down a row (V), on page 2 (W).
PlateBytes& add(PlateBytes& p, char record) {
    // Each letter must stay a different record, since the random test takes two strings as equal
    // plates exactly when their letters are equal. The pairs are close on purpose: K differs from
    // L in x2 alone, V from T in y alone, and W from U in the page alone.
    switch (record) {
    case 'L': return p.line(10, 20, 300, 400, 4);
    case 'K': return p.line(10, 20, 301, 400, 4);
    case 'M': return p.line(100, 300, 400, 320, 2);
    case 'F': return p.fill(20, 21, 5);
    case 'T': return p.text(4, 547, 1, 3, "TWR 118.65");
    case 'U': return p.text(4, 547, 1, 3, "TWR 118.70");
    case 'V': return p.text(4, 556, 1, 3, "TWR 118.65");
    case 'W': return p.text(4, 547, 2, 3, "TWR 118.70");
    case 'X': return p.text(4, 547, 1, 3, "TWR 118.675");
    }
    // ADD_FAILURE marks the test failed but lets it run on, so an unknown letter adds no record
    // and the plate comes out shorter than its string.
    ADD_FAILURE() << "no record " << record;
    return p;
}

// Gives the bytes of a whole file: header, records in the order of the letters, end byte. An empty
// string gives a plate that has no records but is sound.
std::vector<uint8_t> plate(uint16_t kind, const std::string& records) {
    PlateBytes p(kind);
    for (char r : records) add(p, r);
    return bytes(p.withEnd());
}

// One pair of plates with the whole output expected for it, summary line included. A removed
// record is listed at its position in the old plate and an added one at its position in the new. A
// changed text takes the old position: from "LT" to "U" the text goes from 11 to 0 and is listed
// at 11.
struct DiffCase {
    const char* what;
    uint16_t oldKind;
    const char* oldRecords;
    uint16_t newKind;
    const char* newRecords;
    DiffStatus status;
    const char* script;
};

// Stream positions: L at 0 (11 bytes), F at 11 (6), T at 17 (20), M at 37.
const DiffCase kCases[] = {
    {"identical plates", 0, "LFT", 0, "LFT", DiffStatus::Same,
     "= 3 records the same\n"
     "0 removed, 0 added, 0 text changed, 3 the same\n"},
    {"two empty plates", 2, "", 2, "", DiffStatus::Same, "0 removed, 0 added, 0 text changed, 0 the same\n"},
    {"a line added at the end", 0, "LFT", 0, "LFTM", DiffStatus::Differ,
     "= 3 records the same\n"
     "+     37  line x1 100 y1 300 x2 400 y2 320 colour 2 style 0\n"
     "0 removed, 1 added, 0 text changed, 3 the same\n"},
    {"a line added in the middle", 0, "LFT", 0, "LMFT", DiffStatus::Differ,
     "= 1 record the same\n"
     "+     11  line x1 100 y1 300 x2 400 y2 320 colour 2 style 0\n"
     "= 2 records the same\n"
     "0 removed, 1 added, 0 text changed, 3 the same\n"},
    {"a fill removed", 0, "LFT", 0, "LT", DiffStatus::Differ,
     "= 1 record the same\n"
     "-     11  fill x 20 y 21 colour 5\n"
     "= 1 record the same\n"
     "1 removed, 0 added, 0 text changed, 2 the same\n"},
    {"the first record added to an empty plate", 1, "", 1, "F", DiffStatus::Differ,
     "+      0  fill x 20 y 21 colour 5\n"
     "0 removed, 1 added, 0 text changed, 0 the same\n"},
    {"a text's characters changed", 0, "LFT", 0, "LFU", DiffStatus::Differ,
     "= 2 records the same\n"
     "~     17  text x 4 y 547 page 1 colour 3 \"TWR 118.65\" -> \"TWR 118.70\"\n"
     "0 removed, 0 added, 1 text changed, 2 the same\n"},
    {"a text grown by a character", 0, "TF", 0, "XF", DiffStatus::Differ,
     "~      0  text x 4 y 547 page 1 colour 3 \"TWR 118.65\" -> \"TWR 118.675\"\n"
     "= 1 record the same\n"
     "0 removed, 0 added, 1 text changed, 1 the same\n"},
    {"a text moved is no change of its characters", 0, "LFT", 0, "LFV", DiffStatus::Differ,
     "= 2 records the same\n"
     "-     17  text x 4 y 547 count 10 page 1 colour 3 \"TWR 118.65\"\n"
     "+     17  text x 4 y 556 count 10 page 1 colour 3 \"TWR 118.65\"\n"
     "1 removed, 1 added, 0 text changed, 2 the same\n"},
    {"a text on another page is no change of its characters", 0, "T", 0, "W", DiffStatus::Differ,
     "-      0  text x 4 y 547 count 10 page 1 colour 3 \"TWR 118.65\"\n"
     "+      0  text x 4 y 547 count 10 page 2 colour 3 \"TWR 118.70\"\n"
     "1 removed, 1 added, 0 text changed, 0 the same\n"},
    {"a line's end moved", 0, "LFT", 0, "KFT", DiffStatus::Differ,
     "-      0  line x1 10 y1 20 x2 300 y2 400 colour 4 style 0\n"
     "+      0  line x1 10 y1 20 x2 301 y2 400 colour 4 style 0\n"
     "= 2 records the same\n"
     "1 removed, 1 added, 0 text changed, 2 the same\n"},
    {"a line removed and the text after it changed", 0, "LT", 0, "U", DiffStatus::Differ,
     "-      0  line x1 10 y1 20 x2 300 y2 400 colour 4 style 0\n"
     "~     11  text x 4 y 547 page 1 colour 3 \"TWR 118.65\" -> \"TWR 118.70\"\n"
     "1 removed, 0 added, 1 text changed, 0 the same\n"},
    {"the first record moved to the end", 0, "LFTM", 0, "FTML", DiffStatus::Differ,
     "-      0  line x1 10 y1 20 x2 300 y2 400 colour 4 style 0\n"
     "= 3 records the same\n"
     "+     37  line x1 10 y1 20 x2 300 y2 400 colour 4 style 0\n"
     "1 removed, 1 added, 0 text changed, 3 the same\n"},
    {"the kind changed, the records not", 0, "LFT", 1, "LFT", DiffStatus::Differ,
     "~ kind 0 (SID/STAR) -> 1 (airport)\n"
     "= 3 records the same\n"
     "0 removed, 0 added, 0 text changed, 3 the same\n"},
    {"the kind changed to one no program knows", 2, "F", 9, "F", DiffStatus::Differ,
     "~ kind 2 (approach) -> 9 (unknown)\n"
     "= 1 record the same\n"
     "0 removed, 0 added, 0 text changed, 1 the same\n"},
};

TEST(PlateDiff, EditScriptsOfHandMadePlates) {
    // The output is compared as a whole string, so spacing, order and the singular "1 record"
    // count too. A change of kind alone is enough for Differ, though it adds nothing to the four
    // totals.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string out;
        DiffTrouble trouble;
        EXPECT_EQ(diffPlateRecords(plate(c.oldKind, c.oldRecords), plate(c.newKind, c.newRecords), false, out, trouble),
                  c.status);
        EXPECT_EQ(out, c.script);
        // An empty trouble line is the sign of two sound plates; Differ by itself is no trouble.
        EXPECT_EQ(troubleLine(trouble, false), "");
    }
}

TEST(PlateDiff, BytesAfterTheEndByteAreNoRecords) {
    std::string out;
    DiffTrouble trouble;
    std::vector<uint8_t> padded = plate(0, "LF");
    // The walk stops at the end byte, so the three 9s are not read as type bytes, which would be
    // damage. Same therefore speaks of the kind and the records, not of equal files: these two
    // differ in length.
    padded.insert(padded.end(), {9, 9, 9});
    EXPECT_EQ(diffPlateRecords(plate(0, "LF"), padded, false, out, trouble), DiffStatus::Same);
    EXPECT_EQ(out, "= 2 records the same\n0 removed, 0 added, 0 text changed, 2 the same\n");
}

TEST(PlateDiff, ADamagedPlateIsComparedAsFarAsItGoesAndIsTrouble) {
    PlateBytes damaged(0);
    add(damaged, 'L');
    // The line takes positions 0 to 10, so the unknown type byte stands at 11. Without knowing the
    // type the length of the record is unknown too, and the walk cannot go on to the 0xFF behind
    // it.
    std::string bad = damaged.withoutEnd() + '\x07' + '\xFF';
    std::string out;
    DiffTrouble trouble;
    // The new side yields just its line, so the old plate's fill and text come out as removed,
    // although they may merely lie beyond the damage. That is why the status has to be Trouble and
    // not Differ.
    EXPECT_EQ(diffPlateRecords(plate(0, "LFT"), bytes(bad), false, out, trouble, "A.KDR", "B.KDR"),
              DiffStatus::Trouble);
    EXPECT_EQ(out,
              "= 1 record the same\n"
              "-     11  fill x 20 y 21 colour 5\n"
              "-     17  text x 4 y 547 count 10 page 1 colour 3 \"TWR 118.65\"\n"
              "2 removed, 0 added, 0 text changed, 1 the same\n");
    EXPECT_EQ(troubleLine(trouble, false), "B.KDR is damaged at stream position 11 (unknown type byte 7): compared as far as it goes");

    // Cut off in the middle of the text record, on the old side.
    PlateBytes lineAndFill(0);
    add(add(lineAndFill, 'L'), 'F');
    // The length 3 is given because the bytes end in a zero, at which a plain C string would stop.
    // They are a text's type byte and its x; the rest of the record is lacking. It begins at 17,
    // after 11 bytes of line and 6 of fill.
    const std::string cut = lineAndFill.withoutEnd() + std::string("\x04\x04\x00", 3);
    // The records read from both sides are equal, yet the status is Trouble: damage outweighs a
    // script without differences. The trouble object still holds B.KDR's damage from the call
    // before, so the message below also shows that each call starts it afresh.
    EXPECT_EQ(diffPlateRecords(bytes(cut), plate(0, "LF"), false, out, trouble, "A.KDR", "B.KDR"), DiffStatus::Trouble);
    EXPECT_EQ(out, "= 2 records the same\n0 removed, 0 added, 0 text changed, 2 the same\n");
    EXPECT_EQ(troubleLine(trouble, false), "A.KDR is damaged at stream position 17 (cut text record): compared as far as it goes");
}

// What is wrong is kept as found, each damaged plate by its name and where it stops, and said
// in one line: that the pair was drawn too when a picture of it is made.
TEST(PlateDiff, BothPlatesDamagedAreEachNamedInTheOneLine) {
    PlateBytes damaged(0);
    add(damaged, 'L');
    const std::string bad = damaged.withoutEnd() + '\x07' + '\xFF';
    std::string out;
    DiffTrouble trouble;
    // The two sides break at the same position for different reasons: the old one meets an unknown
    // type byte at 11, the new one simply ends there without an end byte.
    EXPECT_EQ(diffPlateRecords(bytes(bad), bytes(damaged.withoutEnd()), false, out, trouble, "A.KDR", "B.KDR"),
              DiffStatus::Trouble);
    // ASSERT leaves the test here if the count is wrong, before the entries are indexed. They
    // stand in the order old, new.
    ASSERT_EQ(trouble.damaged.size(), 2u);
    EXPECT_EQ(trouble.damaged[0].file, "A.KDR");
    EXPECT_EQ(trouble.damaged[0].damage, "damaged at stream position 11 (unknown type byte 7)");
    EXPECT_EQ(trouble.damaged[1].file, "B.KDR");
    EXPECT_EQ(trouble.damaged[1].damage, "damaged at stream position 11 (no end byte)");
    EXPECT_EQ(trouble.notAPlate, "");
    EXPECT_EQ(troubleLine(trouble, false),
              "A.KDR is damaged at stream position 11 (unknown type byte 7); B.KDR is damaged at stream position 11 (no end byte): "
              "compared as far as it goes");
    EXPECT_EQ(troubleLine(trouble, true),
              "A.KDR is damaged at stream position 11 (unknown type byte 7); B.KDR is damaged at stream position 11 (no end byte): "
              "compared and drawn as far as it goes");
    // A sound pair after it leaves nothing of it.
    EXPECT_EQ(diffPlateRecords(plate(0, "L"), plate(0, "L"), false, out, trouble), DiffStatus::Same);
    EXPECT_FALSE(trouble.any());
    EXPECT_EQ(troubleLine(trouble, true), "");
}

TEST(PlateDiff, BytesWithoutTheMagicAreTrouble) {
    // The text left in the output shows that a call which cannot compare empties it, so that a
    // caller does not take an earlier script for this one's.
    std::string out = "left over";
    DiffTrouble trouble;
    // This side is shorter than the 5-byte header, so there is nothing to walk. Unlike a damaged
    // plate, it is not compared as far as it goes, and no script is written.
    EXPECT_EQ(diffPlateRecords(bytes("KDR\x00"), plate(0, "F"), false, out, trouble, "A.KDR", "B.KDR"),
              DiffStatus::Trouble);
    EXPECT_EQ(troubleLine(trouble, false), "A.KDR: not a plate file");
    EXPECT_EQ(out, "");
    // Here the old side is a good plate and the new one fails, with JSON asked for: the outcome is
    // the same, and the message now names B.KDR alone.
    EXPECT_EQ(diffPlateRecords(plate(0, "F"), bytes("GIF89a"), true, out, trouble, "A.KDR", "B.KDR"),
              DiffStatus::Trouble);
    EXPECT_EQ(troubleLine(trouble, false), "B.KDR: not a plate file");
}

TEST(PlateDiff, JsonHoldsTheSameEdits) {
    std::string out;
    DiffTrouble trouble;
    EXPECT_EQ(diffPlateRecords(plate(0, "LT"), plate(1, "U"), true, out, trouble), DiffStatus::Differ);
    // Both sides are parsed, so the order of keys and the spacing do not matter. The file sizes
    // count the 5-byte header and the end byte: "LT" is 5 + 11 + 20 + 1 = 37 bytes with its end
    // byte at stream position 31, and "U" is 5 + 20 + 1 = 26 with it at 20.
    EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json::parse(R"({
        "old": {"kind": 0, "kindName": "SID/STAR", "fileBytes": 37, "records": 2,
                "end": {"position": 31, "bytesAfter": 0}},
        "new": {"kind": 1, "kindName": "airport", "fileBytes": 26, "records": 1,
                "end": {"position": 20, "bytesAfter": 0}},
        "same": false, "kindChanged": true, "edits": [
          {"op": "removed", "record": {"position": 0, "type": "line", "x1": 10, "y1": 20,
                                       "x2": 300, "y2": 400, "colour": 4, "style": 0}},
          {"op": "textChanged",
           "old": {"position": 11, "type": "text", "x": 4, "y": 547, "count": 10, "page": 1, "colour": 3,
                   "chars": "TWR 118.65"},
           "new": {"position": 0, "type": "text", "x": 4, "y": 547, "count": 10, "page": 1, "colour": 3,
                   "chars": "TWR 118.70"}}],
        "removed": 1, "added": 0, "textChanged": 1, "unchanged": 0})"));
    // Parsing hides the layout, so this looks at the raw text. The searched key with its bracket
    // is 10 characters long, and the first edit must follow it at once on a line of its own.
    EXPECT_EQ(out.find("\n    {\"op\""), out.find("\"edits\": [") + 10) << "one edit a line: " << out;

    EXPECT_EQ(diffPlateRecords(plate(0, "F"), plate(0, "F"), true, out, trouble), DiffStatus::Same);
    auto same = nlohmann::json::parse(out);
    EXPECT_EQ(same["same"], true);
    // Records that match are not listed in the JSON but joined into one edit with a count. Two
    // empty plates give an empty array below, not a run with count 0.
    EXPECT_EQ(same["edits"], nlohmann::json::parse(R"([{"op": "same", "count": 1}])"));
    EXPECT_EQ(diffPlateRecords(plate(0, ""), plate(0, ""), true, out, trouble), DiffStatus::Same);
    EXPECT_EQ(nlohmann::json::parse(out)["edits"], nlohmann::json::array());
}

// Two full plates of different records compare quickly: nothing in common at all is the
// longest edit script there is.
TEST(PlateDiff, TwoFullPlatesWithNothingInCommon) {
    PlateBytes a(0), b(0);
    // The limit of 12005 leaves room for the end byte in a plate of 12006 bytes. After the 5-byte
    // header 12000 bytes remain, which hold 1090 lines of 11 bytes or 2000 fills of 6. The counter
    // in each record keeps the records within a plate different.
    for (uint16_t i = 0; a.size() + 11 <= 12005; ++i) a.line(i, 1, i, 2, 4);
    for (uint16_t i = 0; b.size() + 6 <= 12005; ++i) b.fill(i, 3, 5);
    std::string out;
    DiffTrouble trouble;
    EXPECT_EQ(diffPlateRecords(bytes(a.withEnd()), bytes(b.withEnd()), false, out, trouble), DiffStatus::Differ);
    EXPECT_TRUE(out.ends_with("1090 removed, 2000 added, 0 text changed, 0 the same\n")) << out.substr(out.size() - 80);
}

// Random revisions of a random plate: the script accounts for every record of both plates and
// is never longer than the edits that made the revision.
TEST(PlateDiff, RandomRevisionsAreAccountedForAndNoLongerThanTheirEdits) {
    // The fixed seed makes a failing trial come back on the next run with the same standard
    // library.
    std::mt19937 random(5);
    // Gives a number from 0 to n - 1. n must not be 0, or n - 1 would wrap round to the largest
    // size_t; the calls below pass constants, the letters' count or a size plus 1.
    auto below = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    const std::string letters = "LKMFTUVWX";
    for (int trial = 0; trial < 200; ++trial) {
        std::string before;
        for (size_t n = 1 + below(40); n > 0; --n) before += letters[below(letters.size())];
        std::string after = before;
        size_t cost = 0;
        for (size_t edits = below(8); edits > 0; --edits) {
            // The position may be one past the last record. An insertion there appends; an erasure
            // or a replacement does nothing and costs nothing.
            const size_t at = below(after.size() + 1);
            switch (below(3)) {
            case 0:
                if (at < after.size()) after.erase(at, 1), cost += 1;
                break;
            case 1: after.insert(at, 1, letters[below(letters.size())]), cost += 1; break;
            default:
                // A replacement costs 2, as a removal and an addition. It may draw the letter
                // already there, so the cost is an upper bound on the edits needed, not their
                // exact number.
                if (at < after.size()) after[at] = letters[below(letters.size())], cost += 2;
            }
        }
        SCOPED_TRACE(before + " -> " + after);
        std::string out;
        DiffTrouble trouble;
        const DiffStatus status = diffPlateRecords(plate(0, before), plate(0, after), false, out, trouble);
        EXPECT_EQ(status, before == after ? DiffStatus::Same : DiffStatus::Differ);
        // The search starts before the final newline, so it finds the one that ends the line above
        // the summary. Were there none, npos + 1 would be 0 and the whole output would be taken.
        const std::string summary = out.substr(out.rfind('\n', out.size() - 2) + 1);
        size_t removed = 0, added = 0, changed = 0, same = 0;
        ASSERT_EQ(std::sscanf(summary.c_str(), "%zu removed, %zu added, %zu text changed, %zu the same", &removed,
                              &added, &changed, &same),
                  4)
            << out;
        // An old record is removed, changed or kept, and a new one is added, changed or kept. For
        // "LT" to "U" that is 1 + 1 + 0 = 2 old records and 0 + 1 + 0 = 1 new one.
        EXPECT_EQ(removed + changed + same, before.size());
        EXPECT_EQ(added + changed + same, after.size());
        // A changed text stands for a removal joined with an addition, so it weighs 2. The script
        // may be shorter than the cost, since a later edit can undo an earlier one.
        EXPECT_LE(removed + added + 2 * changed, cost);
    }
}

// Colour 0 counts as no pixel: 0 on one side alone means that just the other side has it, and 0 on
// both stays 0. Two different colours other than 0 are a recoloured pixel.
struct PixelCase {
    uint8_t oldColour, newColour, shown;
};

TEST(PlateDiffPicture, EachPixelShowsWhichSideHasIt) {
    const PixelCase cases[] = {
        {0, 0, 0},
        {3, 3, kDiffSame},
        {15, 15, kDiffSame},
        {3, 0, kDiffOldOnly},
        {0, 3, kDiffNewOnly},
        {3, 5, kDiffRecoloured},
    };
    auto before = std::make_unique<VideoMemory>();
    auto after = std::make_unique<VideoMemory>();
    auto out = std::make_unique<VideoMemory>();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Case i takes column 10 + i of row 700, so the cases lie side by side, within the plate
        // and clear of the legend.
        storePixel(*before, 10 + i, 700, cases[i].oldColour);
        storePixel(*after, 10 + i, 700, cases[i].newColour);
    }
    // This palette entry is set in the old picture alone, so finding it in the result tells whose
    // palette was taken.
    before->dac[20] = {1, 2, 3};
    EXPECT_TRUE(platePicturesDiffer(*before, *after));
    composeDiffPicture(*before, *after, 3, *out);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(loadPixel(*out, 10 + i, 700), cases[i].shown) << int(cases[i].oldColour) << " -> " << int(cases[i].newColour);
    EXPECT_EQ(out->dac[20].blue, 3) << "the palette is the old picture's";
    // The legend: a 9 x 7 swatch of each colour from x 4, rows 754 to 760.
    EXPECT_EQ(loadPixel(*out, 4, 754), kDiffOldOnly);
    // Columns 4 to 12 and rows 754 to 760 are the first swatch. This is its far corner; the three
    // checks after it read one pixel beyond its right, upper and lower edges.
    EXPECT_EQ(loadPixel(*out, 12, 760), kDiffOldOnly);
    EXPECT_EQ(loadPixel(*out, 13, 754), 0);
    EXPECT_EQ(loadPixel(*out, 4, 753), 0);
    EXPECT_EQ(loadPixel(*out, 4, 761), 0);

    // Pixels below row 750 are no part of the plate.
    auto same = std::make_unique<VideoMemory>(*before);
    // The copy differs from the old picture in this one pixel, so a comparison that ran over the
    // whole memory would report a difference.
    storePixel(*same, 0, 751, 9);
    EXPECT_FALSE(platePicturesDiffer(*before, *same));
}

} // namespace
} // namespace quorvan
