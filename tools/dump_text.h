#pragma once
// The characters of plate-tool dump: each record kind's fields, and the writing of a record as
// one line or one JSON object straight into a buffer.
#include <cstddef>
#include <cstdint>

#include "document/plate_buffer.h"

namespace quorvan {

struct FieldLayout {
    RecordType type;
    const char* name;
    uint16_t size;          // bytes of the record (of a text record, before its characters)
    uint8_t words;          // fields held as words, then the colour byte (and a line's style byte)
    uint8_t count;          // every field
    const char* fields[10];
};

inline constexpr FieldLayout kDumpLayouts[] = {
    {RecordType::Line, "line", kLineRecordSize, 4, 6, {"x1", "y1", "x2", "y2", "colour", "style"}},
    {RecordType::Ellipse, "ellipse", kEllipseRecordSize, 8, 9,
     {"centreX", "centreY", "radiusX", "radiusY", "clipXMax", "clipYMax", "clipXMin", "clipYMin", "colour"}},
    {RecordType::Symbol, "symbol", kSymbolRecordSize, 3, 4, {"x", "y", "symbolIndex", "colour"}},
    {RecordType::Fill, "fill", kFillRecordSize, 2, 3, {"x", "y", "colour"}},
    {RecordType::Text, "text", kTextRecordHeaderSize, 4, 5, {"x", "y", "count", "page", "colour"}},
};

// Bytes a record needs behind `p` in the writers below; a text record's characters need
// kDumpCharRoom for each more.
constexpr size_t kDumpRecordRoom = 512;
constexpr size_t kDumpCharRoom = 8;

// The record of type 0 to 4 whose bytes start at `record` (all of its fixed part there), at
// `position` in the stream: "    17  text x 4 y 547 count 2 page 3 colour 14" and the JSON
// object's members up to its colour, leaving a text record's characters and the object's
// close to the caller. Each returns the end of what it wrote; it may have written past it.
char* putDumpLine(char* p, uint16_t position, const uint8_t* record);
char* putDumpJson(char* p, bool first, uint16_t position, const uint8_t* record);
// A text record's characters, printable ASCII as it is, quotes, backslashes and everything
// else escaped.
char* putDumpChars(char* p, const uint8_t* chars, size_t count);

} // namespace quorvan
