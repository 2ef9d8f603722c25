#include "editor/drawing_tools.h"

#include "document/plate_buffer.h"
#include "editor/status_row.h"
#include "graphics/cursors.h"
#include "graphics/ellipse.h"
#include "graphics/flood_fill.h"
#include "graphics/lines.h"
#include "graphics/symbols.h"

namespace quorvan {

// Each tool checks for room, records and draws: a drawing whose record would not fit is not
// made, and only the status row says why.

namespace {
bool roomFor(State& s, uint16_t recordSize) {
    if (plateHasRoom(s, recordSize)) return true;
    showPlateFull(s);
    return false;
}
} // namespace

void lineStart(State& s) {
    // While this is 1 the next arrow key skips eraseCursor, so the mark at the start point stays
    // on the screen.
    s.editor.keepCursorPixel = 1;
    s.shared.penX = s.shared.cursorX;
    s.shared.penY = s.shared.cursorY;
}

void lineEnd(State& s) {
    auto& c = s.shared;
    if (!roomFor(s, kLineRecordSize)) return;
    s.graphics.lineEndX = c.cursorX;
    s.graphics.lineEndY = c.cursorY;
    s.graphics.lineStyle = 0;
    appendLine(s, c.penX, c.penY, c.cursorX, c.cursorY);
    drawLine(s);
    s.editor.keepCursorPixel = 1;
}

void circleCentre(State& s) {
    s.editor.keepCursorPixel = 1;
    s.graphics.ellipseCentreX = s.shared.cursorX;
    s.graphics.ellipseCentreY = s.shared.cursorY;
}

void circleRadius(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    if (!roomFor(s, kEllipseRecordSize)) return;
    const uint32_t dx = c.cursorX > g.ellipseCentreX ? c.cursorX - g.ellipseCentreX : g.ellipseCentreX - c.cursorX;
    const uint32_t dy = c.cursorY > g.ellipseCentreY ? c.cursorY - g.ellipseCentreY : g.ellipseCentreY - c.cursorY;
    const uint16_t radius = integerRoot(dx * dx + dy * dy);
    g.ellipseRadiusX = radius;
    g.ellipseRadiusY = radius;
    drawEllipse(s);
    appendEllipse(s);
}

void fillAtCursor(State& s) {
    if (!roomFor(s, kFillRecordSize)) return;
    floodFill(s);
    appendFill(s, s.graphics.fillSeedX, s.graphics.fillSeedY); // the seed the fill ended on
    drawCursor(s);
}

void placeSymbolAtCursor(State& s) {
    if (!symbolFitsRegion(s)) return; // too close to a bound: the key does nothing
    if (!roomFor(s, kSymbolRecordSize)) return;
    const auto& c = s.shared;
    appendSymbol(s, static_cast<uint16_t>(c.cursorX - 8), static_cast<uint16_t>(c.cursorY - 4), s.symbols.currentSymbol);
    placeSymbol(s);
}

} // namespace quorvan
