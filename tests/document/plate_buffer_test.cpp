// The plate buffer: record layouts byte by byte, the undo bookkeeping, the text-record
// protocol, the limits of stream and undo stack, and loading and saving plate files.
#include "document/plate_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_state.h"

namespace quorvan {
namespace {

using test::readFile;
using test::TestState;
using test::writeFile;
using Bytes = std::vector<uint8_t>;

// Returns a copy, so the bytes can be compared after the plate has changed. Callers pass
// appendIndex + 1 as the length when the end byte is to be included.
Bytes streamPrefix(const State& s, int length) {
    const uint8_t* stream = s.plate.stream();
    return Bytes(stream, stream + length);
}

// Only the slots below undoCount are entries; the array has a fixed size, and what stands above
// them is no part of the undo state.
std::vector<uint16_t> undoEntries(const State& s) {
    return std::vector<uint16_t>(s.plate.undoStack.begin(), s.plate.undoStack.begin() + s.plate.undoCount);
}

// At most 12 characters are copied into the 13 zeroed cells, so the name stays terminated even
// when it is cut.
void setName(std::array<char, kNameSize>& cell, const char* name) {
    cell.fill(0);
    std::strncpy(cell.data(), name, kNameSize - 1);
}

std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A plate file: magic, kind, the stream bytes, the end byte.
std::string plateFile(uint16_t kind, const Bytes& stream, const char* magic = "KDR") {
    // The kind is stored low byte first, as setPlateKind does it. Kind 2 with no stream gives the
    // six bytes K, D, R, 2, 0, 0xFF, the shortest file that loads.
    std::string file = magic;
    file += static_cast<char>(kind & 0xFF);
    file += static_cast<char>(kind >> 8);
    file += asString(stream);
    file += '\xFF';
    return file;
}

// A directory iterator gives its entries in no fixed order, so the names are sorted to make
// comparison with a literal list dependable.
std::vector<std::string> filesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Everything a refused operation must leave as it was.
struct PlateSnapshot {
    // Copies the whole buffer, not only the records in use, so a stray write behind the end byte
    // shows up too. The names, fileError and readLength are not covered; tests that care about
    // them check them separately.
    explicit PlateSnapshot(const State& s)
        : bytes(s.plate.bytes.begin(), s.plate.bytes.end()), appendIndex(s.plate.appendIndex),
          undo(undoEntries(s)), loadedLength(s.plate.loadedLength), unsaved(plateUnsaved(s)) {}
    Bytes bytes;
    uint16_t appendIndex;
    std::vector<uint16_t> undo;
    uint16_t loadedLength;
    bool unsaved;
};

void expectUnchanged(const PlateSnapshot& before, const State& s) {
    // Taking a second snapshot works out plateUnsaved again, so the comparison also notices a
    // change in the saved records that alters the answer.
    const PlateSnapshot now(s);
    EXPECT_TRUE(now.bytes == before.bytes) << "plate bytes changed";
    EXPECT_EQ(now.appendIndex, before.appendIndex);
    EXPECT_EQ(now.undo, before.undo);
    EXPECT_EQ(now.loadedLength, before.loadedLength);
    EXPECT_EQ(now.unsaved, before.unsaved);
}

// A plate with a line (stream 0..10) and a fill (11..16) in colour 2.
void drawLineAndFill(State& s) {
    // ASSERT_TRUE leaves only this helper when it fails; the calling test runs on. The colour
    // stays 2 for whatever the caller appends next.
    s.shared.drawColour = 2;
    ASSERT_TRUE(appendLine(s, 10, 20, 30, 40));
    ASSERT_TRUE(appendFill(s, 50, 60));
}

// ---------------------------------------------------------------------------------------------

TEST(PlateBuffer, StartsAsAnEmptySidStarPlate) {
    TestState t;
    const auto& p = t.s().plate;
    // The sixth byte is stream()[0]: an empty plate already has its end byte right behind the five
    // header bytes.
    EXPECT_EQ(Bytes(p.bytes.begin(), p.bytes.begin() + 6), (Bytes{'K', 'D', 'R', 0, 0, 0xFF}));
    EXPECT_EQ(p.appendIndex, 0);
    EXPECT_EQ(p.undoCount, 0);
    EXPECT_FALSE(plateUnsaved(t.s()));
}

// One append call with the exact bytes it must leave. The test takes the expected end byte
// position and appendIndex from the length of the record.
struct AppendCase {
    const char* rule;
    std::function<bool(State&)> append;
    Bytes record; // the record's bytes; the colour byte is drawColour 0x0B
};

TEST(PlateRecordLayout, EachAppendWritesItsRecordThenTheEndByte) {
    // Words are stored low byte first: x 300 is 0x012C and appears as 0x2C, 0x01, and 639 is
    // 0x027F and appears as 0x7F, 0x02.
    const AppendCase cases[] = {
        {"LineRecord: type 0, x1 y1 x2 y2, colour, style 0",
         [](State& s) { return appendLine(s, 100, 300, 639, 20); },
         {0x00, 0x64, 0x00, 0x2C, 0x01, 0x7F, 0x02, 0x14, 0x00, 0x0B, 0x00}},
        {"EllipseRecord: centre, radii, clip right bottom left top (region 1,20,638,544), colour",
         [](State& s) {
             s.graphics.ellipseCentreX = 320;
             s.graphics.ellipseCentreY = 400;
             s.graphics.ellipseRadiusX = 200;
             s.graphics.ellipseRadiusY = 150;
             // The same values as the SharedCells defaults, set here so that the expected clip
             // bytes do not depend on those defaults.
             s.shared.regionLeft = 1;
             s.shared.regionTop = 20;
             s.shared.regionRight = 638;
             s.shared.regionBottom = 544;
             return appendEllipse(s);
         },
         {0x01, 0x40, 0x01, 0x90, 0x01, 0xC8, 0x00, 0x96, 0x00, 0x7E, 0x02, 0x20, 0x02, 0x01, 0x00, 0x14, 0x00, 0x0B}},
        {"EllipseRecord: clip fields follow the region in force",
         [](State& s) {
             s.graphics.ellipseCentreX = 5;
             s.graphics.ellipseCentreY = 6;
             s.graphics.ellipseRadiusX = 7;
             s.graphics.ellipseRadiusY = 7;
             // Every byte of the four region words is different, so a swapped field or byte order
             // cannot pass. Right, 0x0506, must come first and appear as 0x06, 0x05.
             s.shared.regionLeft = 0x0102;
             s.shared.regionTop = 0x0304;
             s.shared.regionRight = 0x0506;
             s.shared.regionBottom = 0x0708;
             return appendEllipse(s);
         },
         {0x01, 5, 0, 6, 0, 7, 0, 7, 0, 0x06, 0x05, 0x08, 0x07, 0x02, 0x01, 0x04, 0x03, 0x0B}},
        {"SymbolRecord: crosshair (100,200) given as left/top (92,196) stores x 100, y 200",
         [](State& s) { return appendSymbol(s, 100 - 8, 200 - 4, 48); },
         {0x02, 0x64, 0x00, 0xC8, 0x00, 0x30, 0x00, 0x0B}},
        {"FillRecord: type 3, seed x y, colour",
         [](State& s) { return appendFill(s, 639, 750); },
         {0x03, 0x7F, 0x02, 0xEE, 0x02, 0x0B}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // A fresh plate for each case puts the record at stream position 0, which is why the only
        // undo entry expected is 0.
        TestState t;
        State& s = t.s();
        s.shared.drawColour = 0x0B;
        ASSERT_TRUE(c.append(s));
        const int size = static_cast<int>(c.record.size());
        EXPECT_EQ(streamPrefix(s, size), c.record);
        EXPECT_EQ(s.plate.stream()[size], kEndByte);
        EXPECT_EQ(s.plate.appendIndex, size);
        EXPECT_EQ(undoEntries(s), std::vector<uint16_t>{0});
        EXPECT_TRUE(plateUnsaved(s));
    }
}

TEST(PlateRecordLayout, RecordsFollowOneAnotherWithUndoEntriesAtTheirStarts) {
    TestState t;
    State& s = t.s();
    // Each record gets its own colour, so an append that used an earlier colour would be caught.
    const uint8_t colours[] = {3, 4, 5, 6, 7};
    s.shared.drawColour = colours[0];
    ASSERT_TRUE(appendFill(s, 1, 2));
    s.shared.drawColour = colours[1];
    ASSERT_TRUE(appendLine(s, 1, 2, 3, 4));
    s.shared.drawColour = colours[2];
    ASSERT_TRUE(appendEllipse(s));
    s.shared.drawColour = colours[3];
    ASSERT_TRUE(appendSymbol(s, 10, 20, 1));
    s.shared.drawColour = colours[4];
    ASSERT_TRUE(appendFill(s, 3, 4));

    const std::vector<uint16_t> starts{0, 6, 17, 35, 43};
    EXPECT_EQ(undoEntries(s), starts);
    EXPECT_EQ(s.plate.appendIndex, 49);
    EXPECT_EQ(s.plate.stream()[49], kEndByte);
    const uint8_t types[] = {3, 0, 1, 2, 3};
    // The colour is the last byte of a fill, an ellipse and a symbol, but a line has its style
    // byte after it, so its offset is 9 in a record of 11.
    const int colourOffsets[] = {5, 9, 17, 7, 5};
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(s.plate.stream()[starts[i]], types[i]);
        EXPECT_EQ(s.plate.stream()[starts[i] + colourOffsets[i]], colours[i]) << "colour is drawColour";
    }
}

// ---------------------------------------------------------------------------------------------
// Text-record protocol

TEST(TextRecordProtocol, OpenWritesHeaderAndFirstCharacterWithoutEndByte) {
    TestState t;
    State& s = t.s();
    ASSERT_TRUE(appendLine(s, 1, 2, 3, 4)); // the text record starts at 11
    s.shared.drawColour = 3;
    ASSERT_TRUE(openTextRecord(s, 200, 300, 2, 'H'));
    const uint8_t* r = s.plate.stream() + 11;
    EXPECT_EQ(Bytes(r, r + 5), (Bytes{0x04, 0xC8, 0x00, 0x2C, 0x01})) << "type 4, x, y";
    // The check of the first five bytes stops before the count at offsets 5 and 6, and the next
    // one starts at 7: the count is not settled until closeTextRecord.
    EXPECT_EQ(Bytes(r + 7, r + 11), (Bytes{0x02, 0x00, 0x03, 'H'})) << "page, colour, first character";
    EXPECT_EQ(s.plate.textRecordStart, 11);
    // The line ends at 11 and the open record takes 10 header bytes and one character, so
    // appending goes on at 22.
    EXPECT_EQ(s.plate.appendIndex, 22);
    EXPECT_NE(s.plate.stream()[22], kEndByte) << "no end byte while the record is open";
    EXPECT_EQ(undoEntries(s), (std::vector<uint16_t>{0, 11}));
    EXPECT_TRUE(plateUnsaved(s));
}

TEST(TextRecordProtocol, CloseFillsTheCountAndWritesTheEndByte) {
    TestState t;
    State& s = t.s();
    ASSERT_TRUE(openTextRecord(s, 6, 7, 0, 'a'));
    ASSERT_TRUE(appendTextChar(s, 'b'));
    // While the record is open the next character goes to appendIndex, and no end byte is kept
    // there between characters.
    EXPECT_NE(s.plate.stream()[s.plate.appendIndex], kEndByte);
    ASSERT_TRUE(appendTextChar(s, 'c'));
    EXPECT_EQ(s.plate.appendIndex, 13);
    // The caller supplies the count; here 3 matches the one character from opening and the two
    // appended. It lands low byte first at offsets 5 and 6.
    closeTextRecord(s, 3);
    // The colour byte 1 before the letters is the default drawColour. The header's 10 bytes and 3
    // characters put the end byte at 13, and closing does not move appendIndex past it.
    EXPECT_EQ(streamPrefix(s, 14), (Bytes{0x04, 6, 0, 7, 0, 3, 0, 0, 0, 1, 'a', 'b', 'c', 0xFF}));
    EXPECT_EQ(s.plate.appendIndex, 13);
    EXPECT_EQ(undoEntries(s), std::vector<uint16_t>{0}) << "one undo entry for the whole text";
}

TEST(TextRecordProtocol, RemovingSomeCharactersShortensTheRecord) {
    TestState t;
    State& s = t.s();
    ASSERT_TRUE(openTextRecord(s, 6, 7, 5, 'a'));
    ASSERT_TRUE(appendTextChar(s, 'b'));
    ASSERT_TRUE(appendTextChar(s, 'c'));
    // Takes the last character back by moving appendIndex from 13 to 12; the record stays open
    // because two characters are left.
    removeTextChar(s);
    EXPECT_EQ(s.plate.appendIndex, 12);
    closeTextRecord(s, 2);
    // The end byte now stands where 'c' was, so nothing of the removed character is left within
    // the record.
    EXPECT_EQ(streamPrefix(s, 13), (Bytes{0x04, 6, 0, 7, 0, 2, 0, 5, 0, 1, 'a', 'b', 0xFF}));
    EXPECT_EQ(undoEntries(s), std::vector<uint16_t>{0});
}

// Removing the only character left takes away the whole record, header and undo entry included.
// The case with records before it shows that the return goes to the record's start and not simply
// to 0.
TEST(TextRecordProtocol, ThreeCharactersTypedAndRemovedLeaveThePlateAsBefore) {
    struct Case {
        const char* rule;
        bool recordsBefore;
    };
    for (const Case c : {Case{"on an empty plate", false}, Case{"behind a line and a fill", true}}) {
        SCOPED_TRACE(c.rule);
        TestState t;
        State& s = t.s();
        if (c.recordsBefore) drawLineAndFill(s);
        const uint16_t indexBefore = s.plate.appendIndex;
        // One byte more than the records, so that the end byte is compared as well. Opening the
        // text overwrote it with the type byte, and the last removal has to restore it.
        const Bytes streamBefore = streamPrefix(s, indexBefore + 1);
        const auto undoBefore = undoEntries(s);

        ASSERT_TRUE(openTextRecord(s, 100, 100, 0, 'x'));
        ASSERT_TRUE(appendTextChar(s, 'y'));
        ASSERT_TRUE(appendTextChar(s, 'z'));
        removeTextChar(s);
        removeTextChar(s);
        // This call drops the header with the last character: appendIndex goes from 11 to 0 on the
        // empty plate, and from 28 to 17 behind the line and fill.
        removeTextChar(s);

        EXPECT_EQ(s.plate.appendIndex, indexBefore);
        EXPECT_EQ(streamPrefix(s, indexBefore + 1), streamBefore) << "end byte back at appendIndex";
        EXPECT_EQ(undoEntries(s), undoBefore);

        // No record is open any more: the next record goes where the text would have been.
        ASSERT_TRUE(appendFill(s, 1, 1));
        // The undo entry of the new fill shows where it began, 0 or 17; a text record still
        // counted as open would have shifted it.
        EXPECT_EQ(s.plate.undoStack[s.plate.undoCount - 1], indexBefore);
        EXPECT_EQ(s.plate.stream()[indexBefore], 3);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(EmptyPlate, PutsTheEndByteFirstAndKeepsThePlateKind) {
    TestState t;
    State& s = t.s();
    // A kind other than the starting 0, so that an emptying that also reset the header would be
    // noticed.
    s.plate.setPlateKind(2);
    drawLineAndFill(s);
    ASSERT_TRUE(openTextRecord(s, 1, 1, 0, 'q'));
    closeTextRecord(s, 1);
    // Given a value by hand so that the reset is visible. The text record opened above has
    // likewise left textRecordStart at 17, behind the line and the fill.
    s.plate.readIndex = 17;
    emptyPlate(s);
    EXPECT_EQ(s.plate.stream()[0], kEndByte);
    EXPECT_EQ(s.plate.appendIndex, 0);
    EXPECT_EQ(s.plate.readIndex, 0);
    EXPECT_EQ(s.plate.textRecordStart, 0);
    EXPECT_EQ(s.plate.plateKind(), 2);
    EXPECT_EQ(s.plate.undoCount, 0) << "no undo entry may point past the stream";
    EXPECT_FALSE(plateUnsaved(s));
}

// ---------------------------------------------------------------------------------------------
// Limits: the stream holds 12,000 bytes of records, the undo stack 1000 entries.

// Loads a plate whose stream is `length` - 6 filler bytes, then appends one fill, so the
// stream is `length` long and the undo stack holds one entry.
void prepareStreamOfLength(TestState& t, int length) {
    State& s = t.s();
    // The fill appended at the end supplies the missing six bytes. For a length of 11,989 the file
    // holds 11,983 filler bytes.
    Bytes filler(static_cast<size_t>(length - kFillRecordSize));
    // The values run from 0 to 0x7E and start again, so the filler never contains the end byte
    // 0xFF.
    for (size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<uint8_t>(i % 0x7F);
    writeFile(t.dir.file("BIG.KDR"), plateFile(0, filler));
    setName(s.plate.loadName, "BIG.KDR");
    ASSERT_EQ(loadPlate(s), LoadResult::Loaded);
    s.plate.appendIndex = s.plate.loadedLength; // as the main loop does after the replay
    // Appending a real record gives the one undo entry, at length - 6, and makes the plate
    // unsaved, so a refused operation has something to disturb in both.
    ASSERT_TRUE(appendFill(s, 9, 9));
    ASSERT_EQ(s.plate.appendIndex, length);
}

// Tries each kind of record on both sides of the limit. The end byte does not count towards the
// 12,000; it has a place of its own behind them.
TEST(PlateLimits, AnAppendPastTwelveThousandBytesIsRefusedAndChangesNothing) {
    struct Case {
        const char* rule;
        int size;
        std::function<bool(State&)> append;
    };
    const Case cases[] = {
        {"line", kLineRecordSize, [](State& s) { return appendLine(s, 1, 2, 3, 4); }},
        {"ellipse", kEllipseRecordSize, [](State& s) { return appendEllipse(s); }},
        {"symbol", kSymbolRecordSize, [](State& s) { return appendSymbol(s, 1, 2, 3); }},
        {"fill", kFillRecordSize, [](State& s) { return appendFill(s, 1, 2); }},
        {"text record with its first character", kTextRecordHeaderSize + 1,
         [](State& s) { return openTextRecord(s, 1, 2, 0, 'a'); }},
    };
    for (const auto& c : cases) {
        {
            SCOPED_TRACE(std::string(c.rule) + ": fits exactly up to 12,000");
            TestState t;
            // For a line the stream is made 12,000 - 11 = 11,989 bytes long, and the append brings
            // it to exactly 12,000.
            prepareStreamOfLength(t, kMaxStreamLength - c.size);
            ASSERT_TRUE(c.append(t.s()));
            EXPECT_EQ(t.s().plate.appendIndex, kMaxStreamLength);
            // One entry from the fill that prepared the stream and one from the record under test.
            EXPECT_EQ(t.s().plate.undoCount, 2);
        }
        {
            SCOPED_TRACE(std::string(c.rule) + ": one byte too many is refused");
            TestState t;
            // With 11,990 bytes in place a line would end at 12,001, so it must be refused before
            // anything is written.
            prepareStreamOfLength(t, kMaxStreamLength - c.size + 1);
            const PlateSnapshot before(t.s());
            EXPECT_FALSE(c.append(t.s()));
            expectUnchanged(before, t.s());
        }
    }
}

TEST(PlateLimits, TextCharactersStopAtTwelveThousandBytes) {
    TestState t;
    State& s = t.s();
    // Leaves room for exactly the 10 header bytes and the first character, so the stream is full
    // as soon as the record is open.
    prepareStreamOfLength(t, kMaxStreamLength - 11);
    ASSERT_TRUE(openTextRecord(s, 1, 2, 0, 'a'));
    ASSERT_EQ(s.plate.appendIndex, kMaxStreamLength);
    // Taken while the text record is open, so it shows that a refused character disturbs neither
    // the record nor its undo entry.
    const PlateSnapshot before(s);
    EXPECT_FALSE(appendTextChar(s, 'b'));
    expectUnchanged(before, s);
    // Closing a record works on a full stream because it adds no record bytes: the count has its
    // place already, and the end byte goes to stream position 12,000, which is index 12,005 of the
    // buffer.
    closeTextRecord(s, 1);
    EXPECT_EQ(s.plate.stream()[kMaxStreamLength], kEndByte);
    EXPECT_EQ(s.plate.bytes[kPlateBufferSize - 1], kEndByte) << "the end byte is the buffer's last byte";
}

TEST(PlateLimits, AFullUndoStackDropsItsOldestEntry) {
    TestState t;
    State& s = t.s();
    // A thousand fills take 6,000 bytes, half of what the stream holds, so the undo stack fills up
    // long before the stream does.
    for (int i = 0; i < kUndoCapacity; ++i) ASSERT_TRUE(appendFill(s, 1, 1));
    ASSERT_EQ(s.plate.undoCount, kUndoCapacity);
    EXPECT_EQ(s.plate.undoStack[0], 0);
    EXPECT_EQ(s.plate.undoStack[kUndoCapacity - 1], (kUndoCapacity - 1) * 6);

    // The fill number 1,001 starts at 6,000. Its entry goes on top, entry 0 falls out, and the
    // stack runs from 6 to 6,000.
    ASSERT_TRUE(appendFill(s, 1, 1));
    EXPECT_EQ(s.plate.undoCount, kUndoCapacity);
    for (int i = 0; i < kUndoCapacity; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        ASSERT_EQ(s.plate.undoStack[i], (i + 1) * 6) << "oldest dropped, the rest moved down in order";
    }
    // Only the undo entry of the oldest fill is gone; its record stays in the stream, which now
    // holds 1,001 fills, 6,006 bytes.
    EXPECT_EQ(s.plate.appendIndex, (kUndoCapacity + 1) * 6);
    EXPECT_EQ(s.plate.stream()[s.plate.appendIndex], kEndByte);
}

TEST(PlateLimits, AFullUndoStackAlsoTakesATextRecord) {
    TestState t;
    State& s = t.s();
    for (int i = 0; i < kUndoCapacity; ++i) ASSERT_TRUE(appendFill(s, 1, 1));
    ASSERT_TRUE(openTextRecord(s, 1, 1, 0, 'a'));
    EXPECT_EQ(s.plate.undoCount, kUndoCapacity);
    EXPECT_EQ(s.plate.undoStack[0], 6);
    // The text record starts behind the thousand fills, at 6,000, and its entry takes the top
    // place just as a drawing's does.
    EXPECT_EQ(s.plate.undoStack[kUndoCapacity - 1], kUndoCapacity * 6);
    EXPECT_EQ(s.plate.textRecordStart, kUndoCapacity * 6);
}

// ---------------------------------------------------------------------------------------------
// checkMagic and loadPlate

TEST(CheckMagic, ComparesTheFirstThreeBytesWithKdr) {
    struct Case {
        const char* bytes;
        bool matches;
    };
    // Each of the three letters is wrong once, and the case and the order matter as well. "KDRX"
    // matches because the fourth byte is not looked at.
    const Case cases[] = {{"KDR", true}, {"KDRX", true}, {"XDR", false}, {"KXR", false},
                          {"KDX", false}, {"kdr", false}, {"RDK", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(checkMagic(reinterpret_cast<const uint8_t*>(c.bytes)), c.matches);
    }
}

TEST(LoadPlate, ASixByteFileLoadsAsAnEmptyPlate) {
    TestState t;
    State& s = t.s();
    // Gives the plate old records and undo entries, so that it is clear the load replaces them and
    // does not add to them.
    drawLineAndFill(s);
    writeFile(t.dir.file("E.KDR"), plateFile(1, {}));
    setName(s.plate.loadName, "E.KDR");
    ASSERT_EQ(loadPlate(s), LoadResult::Loaded);
    // The length leaves out the header and the closing end byte: 6 - 5 - 1 = 0.
    EXPECT_EQ(s.plate.loadedLength, 0);
    EXPECT_EQ(s.plate.plateKind(), 1);
    EXPECT_EQ(s.plate.stream()[0], kEndByte);
    EXPECT_EQ(s.plate.undoCount, 0) << "the undo stack goes with the stream it pointed into";
    s.plate.appendIndex = s.plate.loadedLength; // as the editor goes on
    EXPECT_FALSE(plateUnsaved(s)) << "the loaded records count as saved";
}

TEST(LoadPlate, ReplacesHeaderAndStreamWithTheFileBytes) {
    TestState t;
    State& s = t.s();
    // A line of 11 bytes and a fill of 6, so loadedLength must be 17 for a file of 23 bytes.
    const Bytes records{0x00, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0x03, 9, 0, 8, 0, 7};
    const std::string file = plateFile(2, records);
    writeFile(t.dir.file("P.KDR"), file);
    setName(s.plate.loadName, "P.KDR");
    ASSERT_EQ(loadPlate(s), LoadResult::Loaded);
    EXPECT_EQ(s.plate.loadedLength, records.size());
    EXPECT_EQ(s.plate.plateKind(), 2);
    // Compares from the first header byte through the end byte, so the kind and the closing 0xFF
    // are checked together with the records.
    EXPECT_EQ(std::string(s.plate.bytes.begin(), s.plate.bytes.begin() + file.size()), file);
}

TEST(LoadPlate, BytesAfterTheEndByteCountInTheStreamLength) {
    TestState t;
    State& s = t.s();
    // The length follows from the file size and not from the first end byte: plateFile adds one
    // more 0xFF, the file has 16 bytes, and 16 - 6 = 10 is the stream length.
    const Bytes stream{0x03, 1, 0, 2, 0, 3, 0xFF, 'x', 'y', 'z'}; // a fill, the end byte, 3 more
    writeFile(t.dir.file("T.KDR"), plateFile(0, stream));
    setName(s.plate.loadName, "T.KDR");
    ASSERT_EQ(loadPlate(s), LoadResult::Loaded);
    EXPECT_EQ(s.plate.loadedLength, stream.size());
}

TEST(LoadPlate, TheLargestFileFillsTheBuffer) {
    TestState t;
    State& s = t.s();
    // 5 header bytes, 12,000 stream bytes and the end byte make 12,006, exactly the size of the
    // plate buffer.
    writeFile(t.dir.file("MAX.KDR"), plateFile(0, Bytes(kMaxStreamLength, 0x03)));
    setName(s.plate.loadName, "MAX.KDR");
    ASSERT_EQ(loadPlate(s), LoadResult::Loaded);
    EXPECT_EQ(s.plate.loadedLength, kMaxStreamLength);
    EXPECT_EQ(s.plate.bytes[kPlateBufferSize - 1], kEndByte);
}

TEST(LoadPlate, ARefusedFileLeavesThePlateAsItWas) {
    struct Case {
        const char* rule;
        std::string content;
        LoadResult result;
    };
    // The string with zero bytes is built with an explicit length, since a plain literal would end
    // at the first zero. 12,007 bytes is the smallest size that is too long: 5 + 12,001 + 1.
    const Case cases[] = {
        {"5 bytes with the magic is too short", std::string("KDR\0\0", 5), LoadResult::WrongSize},
        {"5 bytes without the magic: the size is checked first", "ABCDE", LoadResult::WrongSize},
        {"an empty file is too short", "", LoadResult::WrongSize},
        {"12,007 bytes with the magic is too long", plateFile(0, Bytes(kMaxStreamLength + 1, 0x03)),
         LoadResult::WrongSize},
        {"12,007 bytes without the magic is too long", std::string(12007, 'Z'), LoadResult::WrongSize},
        {"no magic", plateFile(0, {0x03, 1, 0, 2, 0, 3}, "XYZ"), LoadResult::NoMagic},
        {"lower-case magic", plateFile(0, {}, "kdr"), LoadResult::NoMagic},
        {"magic with its last byte wrong", plateFile(0, {}, "KDQ"), LoadResult::NoMagic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        State& s = t.s();
        // The kind differs from that of a new plate, so a header that was overwritten or reset by
        // the refused file would show.
        s.plate.setPlateKind(1);
        drawLineAndFill(s);
        writeFile(t.dir.file("BAD.KDR"), c.content);
        setName(s.plate.loadName, "BAD.KDR");
        const PlateSnapshot before(s);
        EXPECT_EQ(loadPlate(s), c.result);
        // The refused bytes may have reached the scratch area, but nothing the snapshot covers may
        // have moved, undo entries and saved state included.
        expectUnchanged(before, s);
    }
}

// Loading has two steps: readPlateFile checks the file and holds it aside, and takeReadPlate puts
// it in place of the plate. Between the two the old records are still whole, so a caller can still
// keep them.
TEST(LoadPlate, ReadingAFileTheRuleAdmitsLeavesThePlateUntilItIsTaken) {
    TestState t;
    State& s = t.s();
    drawLineAndFill(s);
    const std::string file = plateFile(2, {0x03, 9, 0, 8, 0, 7});
    writeFile(t.dir.file("P.KDR"), file);
    setName(s.plate.loadName, "P.KDR");
    const PlateSnapshot before(s);
    ASSERT_EQ(readPlateFile(s), LoadResult::Loaded);
    expectUnchanged(before, s);
    // The length of the whole file, 5 + 6 + 1 = 12 bytes, whereas loadedLength below counts only
    // the 6 record bytes.
    EXPECT_EQ(s.plate.readLength, file.size());

    takeReadPlate(s);
    EXPECT_EQ(std::string(s.plate.bytes.begin(), s.plate.bytes.begin() + file.size()), file);
    EXPECT_EQ(s.plate.loadedLength, 6);
    // The entries for the line and the fill go when the plate is taken, not when the file is read.
    EXPECT_EQ(s.plate.undoCount, 0);
    s.plate.appendIndex = s.plate.loadedLength; // as the editor goes on
    EXPECT_FALSE(plateUnsaved(s)) << "the loaded records count as saved";
}

TEST(LoadPlate, ARefusedReadLeavesNothingToTake) {
    TestState t;
    State& s = t.s();
    drawLineAndFill(s);
    writeFile(t.dir.file("P.KDR"), plateFile(2, {}));
    writeFile(t.dir.file("BAD.KDR"), plateFile(2, {}, "XYZ"));
    setName(s.plate.loadName, "P.KDR");
    // An admitted read first, so that readLength is not 0 and the following refusal has something
    // to reset.
    ASSERT_EQ(readPlateFile(s), LoadResult::Loaded);
    setName(s.plate.loadName, "BAD.KDR");
    const PlateSnapshot before(s);
    ASSERT_EQ(readPlateFile(s), LoadResult::NoMagic);
    EXPECT_EQ(s.plate.readLength, 0);
    // With readLength at 0 the call does nothing. Without that reset it could put in the file that
    // was admitted earlier, although the latest read was refused.
    takeReadPlate(s);
    expectUnchanged(before, s);
}

TEST(LoadPlate, AMissingFileFailsToOpen) {
    TestState t;
    State& s = t.s();
    drawLineAndFill(s);
    setName(s.plate.loadName, "NONE.KDR");
    const PlateSnapshot before(s);
    EXPECT_EQ(loadPlate(s), LoadResult::OpenFailed);
    // The error cell lies outside the snapshot, so it is checked by itself; the plate must be
    // untouched all the same.
    EXPECT_EQ(s.shared.fileError, 5);
    expectUnchanged(before, s);
}

// ---------------------------------------------------------------------------------------------
// savePlate

TEST(SavePlate, WritesHeaderStreamAndEndByte) {
    TestState t;
    State& s = t.s();
    s.plate.setPlateKind(2);
    s.shared.drawColour = 4;
    ASSERT_TRUE(appendLine(s, 1, 2, 3, 4));
    ASSERT_TRUE(appendFill(s, 5, 6));
    setName(s.plate.saveName, "NEW.KDR");
    ASSERT_EQ(savePlate(s), SaveResult::Saved);
    // The line ends with colour 4 and style 0, then the fill follows at once. The kind 2 comes
    // from the plate header.
    const std::string expected = plateFile(2, {0x00, 1, 0, 2, 0, 3, 0, 4, 0, 4, 0, 0x03, 5, 0, 6, 0, 4});
    const std::string saved = readFile(t.dir.file("NEW.KDR"));
    EXPECT_EQ(saved, expected);
    // The stream has 11 + 6 = 17 bytes; the header and the end byte add the other 6, giving 23.
    EXPECT_EQ(saved.size(), s.plate.appendIndex + 6u);
    EXPECT_EQ(filesIn(t.dir.path()), std::vector<std::string>{"NEW.KDR"}) << "no temporary file left";
    EXPECT_FALSE(plateUnsaved(s));
}

TEST(SavePlate, TheSmallestSaveIsTwelveBytes) {
    TestState t;
    State& s = t.s();
    ASSERT_TRUE(appendFill(s, 100, 100));
    setName(s.plate.saveName, "ONE.KDR");
    ASSERT_EQ(savePlate(s), SaveResult::Saved);
    // 5 header bytes, one fill of 6, the shortest of the record types, and the end byte. The final
    // 1 of the fill is the default drawColour.
    EXPECT_EQ(readFile(t.dir.file("ONE.KDR")), plateFile(0, {0x03, 100, 0, 100, 0, 1}));
    EXPECT_EQ(readFile(t.dir.file("ONE.KDR")).size(), 12u);
}

TEST(SavePlate, SavingAfterALoadWritesLoadedThenNewRecordsWithTheLoadedKind) {
    struct Case {
        const char* rule;
        Bytes loadedStream;
    };
    // In the second case an end byte stands in the middle of the stream. Appending starts at
    // loadedLength, behind the extra bytes, so the save must carry them along unchanged.
    const Case cases[] = {
        {"a loaded line", {0x00, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}},
        {"bytes after the end byte: new records go behind them", {0x03, 1, 0, 2, 0, 3, 0xFF, 'x', 'y', 'z'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        State& s = t.s();
        writeFile(t.dir.file("OLD.KDR"), plateFile(1, c.loadedStream));
        setName(s.plate.loadName, "OLD.KDR");
        ASSERT_EQ(loadPlate(s), LoadResult::Loaded);
        s.plate.appendIndex = s.plate.loadedLength; // as the main loop does after the replay
        s.shared.drawColour = 9;
        ASSERT_TRUE(appendFill(s, 7, 8));
        // Loaded records have no undo entries; the only one is the new fill's, at 11 in the first
        // case and 10 in the second.
        EXPECT_EQ(undoEntries(s), std::vector<uint16_t>{static_cast<uint16_t>(c.loadedStream.size())});
        setName(s.plate.saveName, "MORE.KDR");
        ASSERT_EQ(savePlate(s), SaveResult::Saved);
        Bytes stream = c.loadedStream;
        for (uint8_t b : {0x03, 7, 0, 8, 0, 9}) stream.push_back(b);
        // The new fill overwrote the end byte that closed the loaded stream, so a single one
        // follows the joined records, and the kind is still the loaded 1.
        EXPECT_EQ(readFile(t.dir.file("MORE.KDR")), plateFile(1, stream));
        EXPECT_EQ(filesIn(t.dir.path()), (std::vector<std::string>{"MORE.KDR", "OLD.KDR"}));
    }
}

TEST(SavePlate, NeverReplacesAnExistingFile) {
    struct Case {
        const char* rule;
        const char* existing;
        const char* saveName;
    };
    // Saved names are turned into upper case, so "old.kdr" means the same file as "OLD.KDR" and
    // must be refused too, also where the host's file system tells the two apart.
    const Case cases[] = {
        {"same name", "OLD.KDR", "OLD.KDR"},
        {"asked in lower case, the upper-case name exists", "OLD.KDR", "old.kdr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        State& s = t.s();
        writeFile(t.dir.file(c.existing), "keep me");
        drawLineAndFill(s);
        setName(s.plate.saveName, c.saveName);
        EXPECT_EQ(savePlate(s), SaveResult::CreateFailed);
        EXPECT_EQ(s.shared.fileError, 5);
        EXPECT_EQ(readFile(t.dir.file(c.existing)), "keep me");
        // The listing shows that the refused save added nothing under any name, neither a second
        // spelling nor a partly written file.
        EXPECT_EQ(filesIn(t.dir.path()), std::vector<std::string>{c.existing}) << "no temporary file left";
        EXPECT_TRUE(plateUnsaved(s)) << "the records are still not saved";
    }
}

TEST(SavePlate, TheSavedNameIsUpperCase) {
    TestState t;
    State& s = t.s();
    ASSERT_TRUE(appendFill(s, 1, 1));
    setName(s.plate.saveName, "abc.kdr");
    ASSERT_EQ(savePlate(s), SaveResult::Saved);
    // The directory listing gives the name as it was stored. Opening the file alone would not
    // prove the case on a file system that ignores it.
    EXPECT_EQ(filesIn(t.dir.path()), std::vector<std::string>{"ABC.KDR"});
    EXPECT_EQ(readFile(t.dir.file("ABC.KDR")), plateFile(0, {0x03, 1, 0, 1, 0, 1}));
}

TEST(SavePlate, FileErrorIsOnlyEverSet) {
    TestState t;
    State& s = t.s();
    setName(s.plate.loadName, "NONE.KDR");
    // The failed load sets the cell to 5 first, so the save that follows has an old error it could
    // clear.
    ASSERT_EQ(loadPlate(s), LoadResult::OpenFailed);
    ASSERT_TRUE(appendFill(s, 1, 1));
    setName(s.plate.saveName, "GOOD.KDR");
    ASSERT_EQ(savePlate(s), SaveResult::Saved);
    // The cell therefore says only that some earlier call failed; whether the latest one worked is
    // told by its return value.
    EXPECT_EQ(s.shared.fileError, 5) << "a later success does not clear it";
}

TEST(UnsavedPlate, WhileTheRecordsDifferFromThoseLastSavedLoadedOrEmptied) {
    struct Case {
        const char* rule;
        // Brings the plate to a state that counts as saved. It receives the TestState and not just
        // the State because the load case writes a file into the test directory.
        std::function<void(TestState&)> clear;
    };
    const Case cases[] = {
        {"save",
         [](TestState& t) {
             setName(t.s().plate.saveName, "S.KDR");
             ASSERT_EQ(savePlate(t.s()), SaveResult::Saved);
         }},
        {"load",
         [](TestState& t) {
             writeFile(t.dir.file("L.KDR"), plateFile(0, {0x03, 1, 0, 1, 0, 1}));
             setName(t.s().plate.loadName, "L.KDR");
             ASSERT_EQ(loadPlate(t.s()), LoadResult::Loaded);
             // loadPlate leaves appendIndex to its caller. Until it equals loadedLength, the
             // plate's own records are not the ones just loaded, and the comparison would be made
             // over the wrong length.
             t.s().plate.appendIndex = t.s().plate.loadedLength; // as LOAD goes on to edit it
         }},
        {"empty", [](TestState& t) { emptyPlate(t.s()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        TestState t;
        EXPECT_FALSE(plateUnsaved(t.s()));
        ASSERT_TRUE(appendFill(t.s(), 1, 1));
        EXPECT_TRUE(plateUnsaved(t.s()));
        c.clear(t);
        EXPECT_FALSE(plateUnsaved(t.s()));
        // Opened after the clearing, so the record goes behind the saved or loaded fill, or to the
        // start of the emptied plate.
        ASSERT_TRUE(openTextRecord(t.s(), 1, 1, 0, 'a'));
        EXPECT_TRUE(plateUnsaved(t.s())) << "a text record is a record too";
        // The record has one character, so this removes it entirely and appendIndex returns to its
        // earlier place. The answer comes from comparing records, not from a flag that stays set
        // after a change.
        removeTextChar(t.s());
        EXPECT_FALSE(plateUnsaved(t.s())) << "taken back, the plate holds the records it had again";
    }
}

TEST(UnsavedPlate, ARecordOfOtherBytesAtTheSamePlaceIsADifference) {
    TestState t;
    State& s = t.s();
    ASSERT_TRUE(appendFill(s, 1, 1));
    setName(s.plate.saveName, "S.KDR");
    ASSERT_EQ(savePlate(s), SaveResult::Saved);
    // Only the index is moved; the bytes of the fill still stand in the buffer. The plate's
    // records are those below appendIndex, so it now has none, against six saved bytes.
    s.plate.appendIndex = 0; // the fill taken away, as undo does
    EXPECT_TRUE(plateUnsaved(s)) << "fewer records than saved";
    // Again six bytes at position 0, but the seed's y is 2 instead of 1. Comparing lengths alone
    // would miss it.
    ASSERT_TRUE(appendFill(s, 1, 2));
    EXPECT_TRUE(plateUnsaved(s)) << "as many records, one of them another";
    s.plate.appendIndex = 0;
    ASSERT_TRUE(appendFill(s, 1, 1));
    // The bytes equal the saved ones again, so the plate counts as saved although two appends came
    // after the save.
    EXPECT_FALSE(plateUnsaved(s)) << "drawn again as it was saved";
}

} // namespace
} // namespace quorvan
