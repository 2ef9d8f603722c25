#pragma once
// The plate file format over plain bytes: the header (magic and kind), the plate kinds, the
// text pages, and the record types, each with its layout in one row of one table. The walk of
// a record stream is format/record_walk.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace quorvan {

// The header: the magic "KDR", then the plate's kind as a 16-bit word.
constexpr int kHeaderSize = 5;
constexpr int kKindOffset = 3;

// Matches when the first three bytes are "KDR": a plate file, and user.shp, begin so.
inline bool checkMagic(const uint8_t* bytes) { return bytes[0] == 'K' && bytes[1] == 'D' && bytes[2] == 'R'; }

// A 16-bit field, low byte first, as every word of the format is held.
constexpr uint16_t wordAt(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The kind of a plate file that holds at least its header.
constexpr uint16_t plateKindOf(const uint8_t* file) { return wordAt(file + kKindOffset); }

enum class PlateKind : uint16_t { SidStar = 0, Airport = 1, Approach = 2 };

// "SID/STAR", "airport", "approach"; "unknown" for a kind no plate has.
const char* plateKindName(uint16_t kind);

// Only SID/STAR plates have text pages, numbered 1 to kTextPages; a text record's page 0
// stands on every page.
constexpr uint16_t kTextPages = 5;
constexpr bool hasTextPages(uint16_t kind) { return kind == static_cast<uint16_t>(PlateKind::SidStar); }

// After the header the record stream, closed by the end byte.
constexpr uint8_t kEndByte = 0xFF;

// The plate buffer both programs hold a plate in: 12,000 bytes of records and the end byte
// after the header, 12,006 bytes in all.
constexpr int kMaxStreamLength = 12000;
constexpr int kStreamCapacity = kMaxStreamLength + 1;
constexpr int kPlateBufferSize = kHeaderSize + kStreamCapacity;

// ---- Records ----------------------------------------------------------------------------

// A record starts with its type byte; the type is the row of kRecordLayouts.
enum class RecordType : uint8_t { Line = 0, Ellipse = 1, Symbol = 2, Fill = 3, Text = 4 };

// A field after the type byte: its name (as dump, diff and assemble spell it) and its width, 1
// byte or a 2-byte word.
struct RecordField {
    const char* name;
    uint8_t width;
    uint8_t offset = 0; // from the type byte: the table's constructor counts it
};

constexpr int kMostRecordFields = 9;
constexpr int8_t kNoCharacters = -1;

struct RecordLayout {
    RecordType type;
    const char* name;
    uint16_t size;          // bytes with the type byte; of a record with characters, before them
    uint8_t fieldCount = 0;
    std::array<RecordField, kMostRecordFields> fields{}; // in the order the record holds them
    int8_t countField = kNoCharacters; // the field that counts the characters after the fields

    // A row of the table: the fields in order, and the name of the one that counts the
    // characters that follow them, if any do.
    consteval RecordLayout(RecordType t, const char* n, uint16_t s, std::initializer_list<RecordField> f,
                           const char* countedBy = nullptr)
        : type(t), name(n), size(s) {
        uint8_t at = 1;
        for (const RecordField& field : f) {
            if (countedBy != nullptr && std::string_view(field.name) == countedBy)
                countField = static_cast<int8_t>(fieldCount);
            fields[fieldCount++] = {field.name, field.width, at};
            at = static_cast<uint8_t>(at + field.width);
        }
        if (countedBy != nullptr && countField == kNoCharacters) throw "no field of that name counts the characters";
    }
};

// One row a record type, in the order of the type bytes.
inline constexpr RecordLayout kRecordLayouts[] = {
    // type               name     size  fields: name and bytes, in the record's order                characters counted by
    {RecordType::Line,    "line",    11, {{"x1", 2}, {"y1", 2}, {"x2", 2}, {"y2", 2}, {"colour", 1}, {"style", 1}}},
    {RecordType::Ellipse, "ellipse", 18, {{"centreX", 2}, {"centreY", 2}, {"radiusX", 2}, {"radiusY", 2},
                                          {"clipXMax", 2}, {"clipYMax", 2}, {"clipXMin", 2}, {"clipYMin", 2},
                                          {"colour", 1}}},
    {RecordType::Symbol,  "symbol",   8, {{"x", 2}, {"y", 2}, {"symbolIndex", 2}, {"colour", 1}}},
    {RecordType::Fill,    "fill",     6, {{"x", 2}, {"y", 2}, {"colour", 1}}},
    {RecordType::Text,    "text",    10, {{"x", 2}, {"y", 2}, {"count", 2}, {"page", 2}, {"colour", 1}},    "count"},
};
constexpr size_t kRecordTypes = std::size(kRecordLayouts);

constexpr const RecordLayout& recordLayout(RecordType type) { return kRecordLayouts[static_cast<size_t>(type)]; }

// The layout of a type byte; nullptr for a byte no record type has, the end byte among them.
constexpr const RecordLayout* layoutOf(uint8_t typeByte) {
    return typeByte < kRecordTypes ? &kRecordLayouts[typeByte] : nullptr;
}

constexpr bool hasCharacters(const RecordLayout& layout) { return layout.countField != kNoCharacters; }

// Where field `i` starts, counted from the record's type byte.
constexpr size_t fieldOffset(const RecordLayout& layout, size_t i) { return layout.fields[i].offset; }

// The largest value field `i` holds.
constexpr unsigned largestValue(const RecordLayout& layout, size_t i) { return layout.fields[i].width == 2 ? 65535 : 255; }

// The field of that name; naming a field the record does not have stops the build.
consteval size_t fieldNamed(RecordType type, std::string_view name) {
    const RecordLayout& layout = recordLayout(type);
    for (size_t i = 0; i < layout.fieldCount; ++i)
        if (name == layout.fields[i].name) return i;
    throw "the record has no field of that name";
}

constexpr uint16_t kLineRecordSize = recordLayout(RecordType::Line).size;
constexpr uint16_t kEllipseRecordSize = recordLayout(RecordType::Ellipse).size;
constexpr uint16_t kSymbolRecordSize = recordLayout(RecordType::Symbol).size;
constexpr uint16_t kFillRecordSize = recordLayout(RecordType::Fill).size;
constexpr uint16_t kTextRecordHeaderSize = recordLayout(RecordType::Text).size; // then `count` characters

// Every row is what it says: its type in its place, a size that is the type byte and its
// fields, fields of a byte or a word, and characters counted by a word.
consteval bool layoutsHold() {
    for (size_t t = 0; t < kRecordTypes; ++t) {
        const RecordLayout& layout = kRecordLayouts[t];
        if (static_cast<size_t>(layout.type) != t || layout.fieldCount == 0) return false;
        const RecordField& last = layout.fields[layout.fieldCount - 1u];
        if (layout.size != last.offset + last.width) return false;
        for (size_t i = 0; i < layout.fieldCount; ++i)
            if (layout.fields[i].width != 1 && layout.fields[i].width != 2) return false;
        if (hasCharacters(layout) &&
            (layout.countField >= layout.fieldCount || layout.fields[static_cast<size_t>(layout.countField)].width != 2))
            return false;
    }
    return kRecordTypes < kEndByte;
}
static_assert(layoutsHold());

} // namespace quorvan
