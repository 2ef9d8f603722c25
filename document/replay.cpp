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

// A record's characters from (x, y), kGlyphAdvance apart.
void drawTextChars(State& s, std::span<const uint8_t> chars, uint16_t x, uint16_t y, uint8_t colour) {
    for (size_t i = 0; i < chars.size(); ++i)
        drawGlyph(s, chars[i], static_cast<uint16_t>(x + kGlyphAdvance * i), y, colour);
}

// One record's fields into the cells the tools use, then its drawing. The walk gives only whole
// records, so every field read stays inside the bytes that belong to the plate.
void replayRecord(State& s, const Record& record) {
    auto& c = s.shared;
    auto& g = s.graphics;
    FieldReader r(record);
    switch (record.type()) {
    case RecordType::Line:
        c.penX = r.word();
        c.penY = r.word();
        g.lineEndX = r.word();
        g.lineEndY = r.word();
        c.drawColour = r.byte();
        g.lineStyle = r.byte();
        drawLine(s);
        return;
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
        return;
    case RecordType::Symbol:
        c.cursorX = r.word();
        c.cursorY = r.word();
        s.symbols.currentSymbol = r.word();
        c.drawColour = r.byte();
        placeSymbol(s);
        return;
    case RecordType::Fill:
        c.cursorX = r.word();
        c.cursorY = r.word();
        c.drawColour = r.byte();
        floodFill(s);
        return;
    case RecordType::Text: {
        const uint16_t x = r.word(), y = r.word();
        r.word(); // the count: record.chars() holds that many
        const uint16_t page = r.word();
        const uint8_t colour = r.byte();
        c.textX = x;
        c.textY = y;
        c.drawColour = colour;
        if (page == 0 || page == c.currentPage) drawTextChars(s, record.chars(), x, y, colour);
        return;
    }
    }
}

// What replay reads before a record sets it, as a freshly started program has it, so that a
// plate file draws one picture whatever was drawn before it: the bounds that limit a fill until
// an ellipse's clip rectangle sets them, the phase the dotted lines start from, and the rows
// below the plate, which a fill can reach and clearScreen leaves as they were.
void startFromFreshCells(State& s) {
    constexpr SharedCells kFresh{};
    constexpr GraphicsCells kFreshGraphics{};
    auto& c = s.shared;
    c.regionLeft = kFresh.regionLeft;
    c.regionTop = kFresh.regionTop;
    c.regionRight = kFresh.regionRight;
    c.regionBottom = kFresh.regionBottom;
    s.graphics.dotPhase = kFreshGraphics.dotPhase;
    clearRows(s, kClearedRows, kVideoRows - kClearedRows);
}

} // namespace

void replayPlate(State& s, void (*decorateFrame)(State&)) {
    startFromFreshCells(s);
    if (drawPlateFrame(s) && decorateFrame != nullptr) decorateFrame(s);
    RecordWalk walk(recordStream(s));
    while (walk.next()) replayRecord(s, walk.record());
    s.plate.readIndex = static_cast<uint16_t>(walk.position()); // where the records end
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
    for (RecordWalk walk(recordStream(s)); walk.next();) {
        const Record& record = walk.record();
        if (record.type() != RecordType::Text) continue;
        FieldReader r(record);
        const uint16_t x = r.word(), y = r.word();
        r.word(); // the count
        const uint16_t page = r.word();
        const uint8_t colour = r.byte();
        if (page == c.currentPage) drawTextChars(s, record.chars(), x, y, colour);
    }
    c.textX = keptX;
    c.textY = keptY;
    c.drawColour = keptColour;
}

} // namespace quorvan
