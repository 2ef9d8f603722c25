// The walk of a record stream: the records it gives, each whole, and where and why it stops,
// with the position a stop is reported at.
#include "format/record_walk.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace quorvan {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Records of the file format, fields low byte first.
const Bytes kLine = {0, 10, 0, 20, 0, 0x2C, 1, 0x90, 1, 4, 0};                    // (10,20)-(300,400) colour 4
// Centre (100, 200), radii 30 and 40, clip maximum (638, 544), then clip minimum (1, 20), colour
// 9. The maximum comes first: 0x7E, 2 is 0x027E = 638.
const Bytes kEllipse = {1, 100, 0, 200, 0, 30, 0, 40, 0, 0x7E, 2, 0x20, 2, 1, 0, 20, 0, 9};
const Bytes kSymbol = {2, 100, 0, 200, 0, 5, 0, 3};
const Bytes kFill = {3, 20, 0, 21, 0, 5};
const Bytes kText = {4, 4, 0, 0x23, 2, 2, 0, 3, 0, 14, 'A', 'B'};                // "AB" at (4, 547), page 3
// Ten bytes with no characters after them, so the next record starts right behind the colour.
const Bytes kEmptyText = {4, 4, 0, 0x23, 2, 0, 0, 1, 0, 14};                     // count 0
const Bytes kEnd = {0xFF};

struct WalkCase {
    const char* rule;
    Bytes stream;
    // Positions count from the first byte of the stream, and a size includes the type byte and a
    // text record's characters: kText is 10 + 2 = 12.
    std::vector<std::pair<size_t, size_t>> records; // position and size of each
    WalkStop stop;
    // For a cut record this is where that record starts, not where the bytes ran out. A fill
    // followed by {0, 1, 0} stops at 6, although the stream is 9 bytes long.
    size_t stopPosition;
    uint8_t stopType = 0;      // at an unknown type or a cut record
    // The end byte itself is not counted: a fill and a second end byte behind the first make 6 + 1
    // = 7.
    size_t bytesAfterEnd = 0;  // at the end byte
};

TEST(RecordWalk, GivesWholeRecordsAndStopsWhereTheFormatSays) {
    const WalkCase cases[] = {
        {"no bytes at all", {}, {}, WalkStop::EndOfBytes, 0},
        {"the end byte alone", kEnd, {}, WalkStop::EndByte, 0},
        {"one record of each type", join({kLine, kEllipse, kSymbol, kFill, kText, kEnd}),
         {{0, 11}, {11, 18}, {29, 8}, {37, 6}, {43, 12}}, WalkStop::EndByte, 55},
        {"a type byte of no record", join({kFill, {5}, kFill, kEnd}), {{0, 6}}, WalkStop::UnknownType, 6, 5},
        {"type 0xFE", join({kFill, {0xFE}, kEnd}), {{0, 6}}, WalkStop::UnknownType, 6, 0xFE},
        {"no end byte", kFill, {{0, 6}}, WalkStop::EndOfBytes, 6},
        {"a line cut in its fields", join({kFill, {0, 1, 0}}), {{0, 6}}, WalkStop::CutRecord, 6, 0},
        {"a type byte and nothing more", join({kFill, {2}}), {{0, 6}}, WalkStop::CutRecord, 6, 2},
        {"a text record cut before its count", {4, 4, 0, 0x23, 2, 9}, {}, WalkStop::CutRecord, 0, 4},
        {"a text record whose count runs past the end", {4, 4, 0, 0x23, 2, 9, 0, 1, 0, 14, 'A', 0xFF}, {},
         WalkStop::CutRecord, 0, 4},
        {"a text record whose characters end with the bytes", kText, {{0, 12}}, WalkStop::EndOfBytes, 12},
        {"a text record of no characters, then more", join({kEmptyText, kFill, kEnd}), {{0, 10}, {10, 6}},
         WalkStop::EndByte, 16},
        {"bytes after the end byte", join({kLine, kEnd, kFill, kEnd}), {{0, 11}}, WalkStop::EndByte, 11, 0, 7},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.rule);
        // The walk reads the case's own vector, so that vector must stay alive and unchanged while
        // records are looked at.
        RecordWalk walk(c.stream);
        std::vector<std::pair<size_t, size_t>> records;
        while (walk.next()) {
            const Record& r = walk.record();
            EXPECT_EQ(walk.position(), r.position);
            // Compares addresses, not contents: a walk that copied its records would fail here
            // even with equal bytes.
            EXPECT_EQ(r.bytes.data(), c.stream.data() + r.position) << "the record is the stream's own bytes";
            EXPECT_EQ(static_cast<uint8_t>(r.type()), c.stream[r.position]);
            records.emplace_back(r.position, r.bytes.size());
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(walk.stop(), c.stop);
        EXPECT_EQ(walk.position(), c.stopPosition);
        // The stop type is compared for these two stops only; in the other rows stopType is just
        // its default 0 and says nothing about the walk.
        if (c.stop == WalkStop::UnknownType || c.stop == WalkStop::CutRecord) {
            EXPECT_EQ(walk.stopType(), c.stopType);
        }
        if (c.stop == WalkStop::EndByte) {
            EXPECT_EQ(walk.bytesAfterEnd(), c.bytesAfterEnd);
        }
        // A further call must neither step over the byte it stopped at nor move the position.
        // After an end byte this keeps the records behind it from being given, as in the last row.
        EXPECT_FALSE(walk.next()) << "a stopped walk stays stopped";
        EXPECT_EQ(walk.position(), c.stopPosition);
    }
}

TEST(RecordWalk, FieldsAndCharactersAsTheRecordHoldsThem) {
    const Bytes stream = join({kLine, kEllipse, kText, kEnd});
    RecordWalk walk(stream);
    ASSERT_TRUE(walk.next());
    const std::vector<uint16_t> line = {10, 20, 300, 400, 4, 0};
    // Field indexes skip the type byte, and the one-byte colour and style are read through the
    // same call as the words.
    for (size_t i = 0; i < line.size(); ++i) EXPECT_EQ(walk.record().field(i), line[i]) << "line field " << i;
    EXPECT_TRUE(walk.record().chars().empty());

    ASSERT_TRUE(walk.next());
    FieldReader ellipse(walk.record());
    // The reader starts behind the type byte and moves on with each read, so the order of the
    // calls matters: eight words take offsets 1 to 16 and leave it at the colour, offset 17.
    for (uint16_t want : {100, 200, 30, 40, 638, 544, 1, 20}) EXPECT_EQ(ellipse.word(), want);
    EXPECT_EQ(ellipse.byte(), 9) << "the colour";

    ASSERT_TRUE(walk.next());
    const Record& text = walk.record();
    EXPECT_EQ(text.type(), RecordType::Text);
    EXPECT_EQ(text.field(fieldNamed(RecordType::Text, "x")), 4);
    EXPECT_EQ(text.field(fieldNamed(RecordType::Text, "y")), 547);
    EXPECT_EQ(text.field(fieldNamed(RecordType::Text, "count")), 2);
    EXPECT_EQ(text.field(fieldNamed(RecordType::Text, "page")), 3);
    EXPECT_EQ(text.field(fieldNamed(RecordType::Text, "colour")), 14);
    // The characters are the two bytes behind the ten of fixed fields; the end byte that follows
    // them must not be taken in.
    EXPECT_EQ(std::string(text.chars().begin(), text.chars().end()), "AB");
    EXPECT_FALSE(walk.next());
    EXPECT_EQ(walk.stop(), WalkStop::EndByte);
}

// A whole plate buffer of 12,006 bytes: 2,000 fills fill the 12,000 bytes of records and the
// end byte stands at stream position 12,000.
TEST(RecordWalk, AWholePlateBufferOf12006Bytes) {
    Bytes file = {'K', 'D', 'R', 0, 0};
    for (int i = 0; i < 2000; ++i) file.insert(file.end(), kFill.begin(), kFill.end());
    file.push_back(kEndByte);
    ASSERT_EQ(file.size(), 12006u);

    // streamOf leaves out the five header bytes, so the end byte at file offset 12,005 is at
    // stream position 12,000.
    RecordWalk walk(streamOf(file));
    size_t records = 0;
    while (walk.next()) ++records;
    EXPECT_EQ(records, 2000u);
    EXPECT_EQ(walk.stop(), WalkStop::EndByte);
    EXPECT_EQ(walk.position(), 12000u);
    EXPECT_EQ(walk.bytesAfterEnd(), 0u);

    // The last byte a fill's type byte instead: a record that runs past the buffer.
    file.back() = 3;
    // A fresh walk is needed, since the first one has already stopped. The empty loop passes over
    // the 2,000 whole fills; the lone type byte after them lacks the other five bytes of a fill.
    RecordWalk cut(streamOf(file));
    while (cut.next()) {
    }
    EXPECT_EQ(cut.stop(), WalkStop::CutRecord);
    EXPECT_EQ(cut.position(), 12000u);

    // After 1,998 fills a text record of 13 bytes to the buffer's last byte, whose count of 5
    // takes it two bytes past it.
    file.resize(kHeaderSize + 11988);
    // Ten bytes of fixed fields and three characters. With a count of 5 the record would need 15
    // bytes and end at 11,988 + 15 = 12,003, while the stream has 12,001.
    file.insert(file.end(), {4, 0, 0, 0, 0, 5, 0, 0, 0, 1, 'A', 'B', 'C'});
    ASSERT_EQ(file.size(), 12006u);
    // Built only after the insert, because changing the vector's size can move its bytes and leave
    // an earlier walk pointing at the old ones.
    RecordWalk text(streamOf(file));
    records = 0;
    while (text.next()) ++records;
    EXPECT_EQ(records, 1998u);
    EXPECT_EQ(text.stop(), WalkStop::CutRecord);
    // The fixed fields are all there, yet the position stays at the record's start: a text record
    // is given with all its characters or not at all.
    EXPECT_EQ(text.position(), 11988u);
    EXPECT_EQ(text.stopType(), 4);
}

} // namespace
} // namespace quorvan
