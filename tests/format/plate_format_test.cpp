// The plate file format's facts: the header, the kinds and their names, the text pages, the
// buffer, and each record type's layout as the file format lays it out.
#include "format/plate_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvan {
namespace {

TEST(PlateFormat, HeaderKindsPagesAndBuffer) {
    // The two kind bytes differ, so a reader that swapped them would give 0x0201 and fail; with
    // equal bytes the order would go unseen.
    const uint8_t header[] = {'K', 'D', 'R', 0x02, 0x01};
    EXPECT_TRUE(checkMagic(header));
    // Only the third byte is wrong, which catches a check that compares just the first two.
    const uint8_t other[] = {'K', 'D', 'Q', 0, 0};
    EXPECT_FALSE(checkMagic(other));
    EXPECT_EQ(kHeaderSize, 5);
    EXPECT_EQ(plateKindOf(header), 0x0102) << "the kind is a word, low byte first, at offset 3";
    EXPECT_EQ(kEndByte, 0xFF);
    EXPECT_EQ(kMaxStreamLength, 12000);
    EXPECT_EQ(kPlateBufferSize, 12006) << "header, 12,000 bytes of records, the end byte";
    EXPECT_EQ(kTextPages, 5);
}

TEST(PlateFormat, KindNamesAndTextPages) {
    const struct {
        uint16_t kind;
        const char* name;
        bool pages;
    } cases[] = {
        {0, "SID/STAR", true}, {1, "airport", false}, {2, "approach", false},
        {3, "unknown", false}, {0x0100, "unknown", false}, {65535, "unknown", false},
    };
    // Kind 0x0100 has a low byte of 0, so a lookup by the low byte alone would call it SID/STAR. 3
    // is the first value past the named kinds and 65535 the largest a word holds.
    for (const auto& c : cases) {
        EXPECT_STREQ(plateKindName(c.kind), c.name) << c.kind;
        EXPECT_EQ(hasTextPages(c.kind), c.pages) << c.kind;
    }
}

// Each record type's row: its type byte, name, size and fields in order with their widths.
struct LayoutCase {
    uint8_t typeByte;
    const char* name;
    // Counts the type byte and the fixed fields but not a text record's characters: a line is 1 +
    // 4*2 + 1 + 1 = 11, a text record 1 + 4*2 + 1 = 10.
    uint16_t size;
    // Widths are in bytes. The type byte is not listed, so field 0 is the one right after it.
    std::vector<std::pair<std::string, int>> fields;
    bool characters;
};

TEST(PlateFormat, EachRecordTypesLayout) {
    const LayoutCase cases[] = {
        {0, "line", 11, {{"x1", 2}, {"y1", 2}, {"x2", 2}, {"y2", 2}, {"colour", 1}, {"style", 1}}, false},
        {1, "ellipse", 18,
         {{"centreX", 2}, {"centreY", 2}, {"radiusX", 2}, {"radiusY", 2}, {"clipXMax", 2}, {"clipYMax", 2},
          {"clipXMin", 2}, {"clipYMin", 2}, {"colour", 1}},
         false},
        {2, "symbol", 8, {{"x", 2}, {"y", 2}, {"symbolIndex", 2}, {"colour", 1}}, false},
        {3, "fill", 6, {{"x", 2}, {"y", 2}, {"colour", 1}}, false},
        {4, "text", 10, {{"x", 2}, {"y", 2}, {"count", 2}, {"page", 2}, {"colour", 1}}, true},
    };
    // A record type added to the format without a row here stops the test at this line, before the
    // loop can pass it over.
    ASSERT_EQ(kRecordTypes, std::size(cases));
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordLayout* layout = layoutOf(c.typeByte);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(static_cast<uint8_t>(layout->type), c.typeByte);
        EXPECT_STREQ(layout->name, c.name);
        EXPECT_EQ(layout->size, c.size);
        // Fatal on a mismatch, because the loop below indexes the layout's fields by the row's
        // count.
        ASSERT_EQ(layout->fieldCount, c.fields.size());
        for (size_t i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(layout->fields[i].name, c.fields[i].first);
            EXPECT_EQ(layout->fields[i].width, c.fields[i].second) << c.fields[i].first;
        }
        EXPECT_EQ(hasCharacters(*layout), c.characters);
    }
    EXPECT_EQ(kLineRecordSize, 11);
    EXPECT_EQ(kEllipseRecordSize, 18);
    EXPECT_EQ(kSymbolRecordSize, 8);
    EXPECT_EQ(kFillRecordSize, 6);
    EXPECT_EQ(kTextRecordHeaderSize, 10);
}

// Offsets count from the start of the record, with the type byte at 0. A field starts where the
// widths before it end: page is at 1 + 2 + 2 + 2 = 7.
TEST(PlateFormat, TheTextRecordsFieldsStandWhereTheFormatPutsThem) {
    const RecordLayout& text = recordLayout(RecordType::Text);
    EXPECT_EQ(fieldOffset(text, fieldNamed(RecordType::Text, "x")), 1u);
    EXPECT_EQ(fieldOffset(text, fieldNamed(RecordType::Text, "y")), 3u);
    EXPECT_EQ(fieldOffset(text, fieldNamed(RecordType::Text, "count")), 5u);
    EXPECT_EQ(fieldOffset(text, fieldNamed(RecordType::Text, "page")), 7u);
    EXPECT_EQ(fieldOffset(text, fieldNamed(RecordType::Text, "colour")), 9u);
    // countField is an index into the fields, not a byte offset: 2 here, while the count's bytes
    // start at offset 5.
    EXPECT_EQ(text.countField, static_cast<int>(fieldNamed(RecordType::Text, "count")));
    const RecordLayout& ellipse = recordLayout(RecordType::Ellipse);
    // Six words stand before clipXMin, 1 + 6*2 = 13, and eight before the colour, 1 + 8*2 = 17.
    EXPECT_EQ(fieldOffset(ellipse, fieldNamed(RecordType::Ellipse, "clipXMin")), 13u);
    EXPECT_EQ(fieldOffset(ellipse, fieldNamed(RecordType::Ellipse, "colour")), 17u);
    EXPECT_EQ(largestValue(text, 0), 65535u);
    EXPECT_EQ(largestValue(text, fieldNamed(RecordType::Text, "colour")), 255u);
}

TEST(PlateFormat, NoRecordTypeForOtherTypeBytes) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end. The range takes in the end byte, 0xFF, which must not gain a layout.
    for (int type = 5; type <= 255; ++type) EXPECT_EQ(layoutOf(static_cast<uint8_t>(type)), nullptr) << type;
}

} // namespace
} // namespace quorvan
