#include "document/replay.h"

#include "document/plate_buffer.h"
#include "document/plate_frames.h"
#include "graphics/ellipse.h"
#include "graphics/flood_fill.h"
#include "graphics/lines.h"
#include "graphics/plate_font.h"
#include "graphics/screen.h"
#include "graphics/symbols.h"

namespace quorvan {

namespace {

// Reads a record's fields, never past the bytes that belong to the plate.
struct RecordReader {
    const uint8_t* stream;
    uint16_t limit;
    uint16_t& at;
    bool has(uint16_t bytes) const { return at + bytes <= limit; }
    uint8_t byte() { return stream[at++]; }
    uint16_t word() {
        const uint16_t v = static_cast<uint16_t>(stream[at] | stream[at + 1] << 8);
        at = static_cast<uint16_t>(at + 2);
        return v;
    }
};

uint16_t streamLimit(const State& s) {
    return s.plate.streamBytes < kStreamCapacity ? s.plate.streamBytes : kStreamCapacity;
}

// Size of a record of this type after its type byte (a text record's characters not counted);
// 0 for a type that ends the stream.
uint16_t fieldBytes(uint8_t type) {
    switch (static_cast<RecordType>(type)) {
    case RecordType::Line: return kLineRecordSize - 1;
    case RecordType::Ellipse: return kEllipseRecordSize - 1;
    case RecordType::Symbol: return kSymbolRecordSize - 1;
    case RecordType::Fill: return kFillRecordSize - 1;
    case RecordType::Text: return kTextRecordHeaderSize - 1;
    }
    return 0;
}

// A record's characters from (x, y), kGlyphAdvance apart, taken from the reader.
void drawTextChars(State& s, RecordReader& r, uint16_t x, uint16_t y, uint16_t count, uint8_t colour) {
    for (uint16_t i = 0; i < count; ++i)
        drawGlyph(s, r.stream[r.at + i], static_cast<uint16_t>(x + kGlyphAdvance * i), y, colour);
    r.at = static_cast<uint16_t>(r.at + count);
}

// One record's fields into the cells the tools use, then its drawing. False when the walk
// must end before it.
bool replayRecord(State& s, RecordReader& r) {
    auto& c = s.shared;
    auto& g = s.graphics;
    const uint8_t type = r.byte();
    const uint16_t fields = fieldBytes(type);
    if (fields == 0 || !r.has(fields)) return false;
    switch (static_cast<RecordType>(type)) {
    case RecordType::Line:
        c.penX = r.word();
        c.penY = r.word();
        g.lineEndX = r.word();
        g.lineEndY = r.word();
        c.drawColour = r.byte();
        g.lineStyle = r.byte();
        drawLine(s);
        return true;
    case RecordType::Ellipse:
        g.ellipseCentreX = r.word();
        g.ellipseCentreY = r.word();
        g.ellipseRadiusX = r.word();
        g.ellipseRadiusY = r.word();
        c.regionRight = r.word();
        c.regionBottom = r.word();
        c.regionLeft = r.word();
        c.regionTop = r.word();
        c.drawColour = r.byte();
        drawEllipse(s);
        return true;
    case RecordType::Symbol:
        c.cursorX = r.word();
        c.cursorY = r.word();
        s.symbols.currentSymbol = r.word();
        c.drawColour = r.byte();
        placeSymbol(s);
        return true;
    case RecordType::Fill:
        c.cursorX = r.word();
        c.cursorY = r.word();
        c.drawColour = r.byte();
        floodFill(s);
        return true;
    case RecordType::Text: {
        const uint16_t x = r.word(), y = r.word(), count = r.word(), page = r.word();
        const uint8_t colour = r.byte();
        if (!r.has(count)) return false; // a cut record is not drawn, not even in part
        c.textX = x;
        c.textY = y;
        c.drawColour = colour;
        if (page == 0 || page == c.currentPage) {
            drawTextChars(s, r, x, y, count, colour);
        } else {
            r.at = static_cast<uint16_t>(r.at + count);
        }
        return true;
    }
    }
    return false;
}

} // namespace

void replayPlate(State& s, void (*decorateFrame)(State&)) {
    if (drawPlateFrame(s) && decorateFrame != nullptr) decorateFrame(s);
    auto& p = s.plate;
    p.readIndex = 0;
    RecordReader r{p.stream(), streamLimit(s), p.readIndex};
    while (r.has(1) && p.stream()[p.readIndex] != kEndByte) {
        const uint16_t start = p.readIndex;
        if (!replayRecord(s, r)) {
            p.readIndex = start;
            return;
        }
    }
}

void nextTextPage(State& s) {
    auto& c = s.shared;
    c.currentPage = c.currentPage >= c.pageCount ? 1 : static_cast<uint16_t>(c.currentPage + 1);
}

void previousTextPage(State& s) {
    auto& c = s.shared;
    c.currentPage = c.currentPage <= 1 ? c.pageCount : static_cast<uint16_t>(c.currentPage - 1);
}

void clearPageArea(State& s) {
    clearRows(s, 546, 204);
    drawPageAreaFrame(s);
}

void redrawPageText(State& s) {
    auto& c = s.shared;
    const uint16_t keptX = c.textX, keptY = c.textY;
    const uint8_t keptColour = c.drawColour;
    uint16_t at = 0;
    RecordReader r{s.plate.stream(), streamLimit(s), at};
    while (r.has(1)) {
        const uint8_t type = r.byte();
        const uint16_t fields = fieldBytes(type);
        if (fields == 0 || !r.has(fields)) break;
        if (static_cast<RecordType>(type) != RecordType::Text) {
            at = static_cast<uint16_t>(at + fields);
            continue;
        }
        const uint16_t x = r.word(), y = r.word(), count = r.word(), page = r.word();
        const uint8_t colour = r.byte();
        if (!r.has(count)) break;
        if (page == c.currentPage) {
            drawTextChars(s, r, x, y, count, colour);
        } else {
            at = static_cast<uint16_t>(at + count);
        }
    }
    c.textX = keptX;
    c.textY = keptY;
    c.drawColour = keptColour;
}

} // namespace quorvan
