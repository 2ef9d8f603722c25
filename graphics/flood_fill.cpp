#include "graphics/flood_fill.h"

#include "document/plate_buffer.h"
#include "graphics/cursors.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {
// No pixel has this colour: below the last row there is nothing to fill downward.
constexpr uint16_t kBelowThePicture = 0x100;

// Outside the picture counts as a boundary, so a run or a pass stops at its edges.
bool emptyAt(const State& s, uint16_t x, uint16_t y) {
    return x < kScreenWidth && y < kVideoRows && readPixel(s, x, y) == 0;
}
} // namespace

void fillSpan(State& s) {
    auto& c = s.shared;
    const uint16_t start = c.penX;
    writePixel(s, c.penX, c.penY, 0);
    while (emptyAt(s, c.penX, c.penY)) {
        writePixel(s, c.penX, c.penY, c.drawColour);
        ++c.penX;
    }
    c.penX = start;
    writePixel(s, c.penX, c.penY, 0);
    while (emptyAt(s, c.penX, c.penY)) {
        writePixel(s, c.penX, c.penY, c.drawColour);
        --c.penX;
    }
}

bool floodFill(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    if (!c.replaying && !plateHasRoom(s, kFillRecordSize)) return false;

    g.fillSeedX = c.cursorX;
    g.fillSeedY = c.cursorY;
    c.penX = c.cursorX;
    c.penY = c.cursorY;
    const uint16_t below = static_cast<uint16_t>(c.cursorY + 1);
    g.fillBelowColour = below < kVideoRows ? readPixel(s, c.cursorX, below) : kBelowThePicture;
    fillSpan(s);

    const uint16_t aboveTop = static_cast<uint16_t>(c.regionTop - 1);
    for (;;) {
        --c.penY;
        if (c.penY == aboveTop) break;
        c.penX = g.fillSeedX;
        if (!emptyAt(s, c.penX, c.penY)) break;
        fillSpan(s);
    }

    if (g.fillBelowColour == 0) {
        g.fillSeedX = c.cursorX;
        g.fillSeedY = below;
        c.penX = c.cursorX;
        c.penY = below;
        fillSpan(s);
        const uint16_t belowBottom = static_cast<uint16_t>(c.regionBottom + 1);
        for (;;) {
            ++c.penY;
            if (c.penY == belowBottom) break;
            c.penX = g.fillSeedX;
            if (!emptyAt(s, c.penX, c.penY)) break;
            fillSpan(s);
        }
    }

    if (!c.replaying) appendFill(s, g.fillSeedX, g.fillSeedY);
    g.cursorUnderColour = readPixel(s, c.cursorX, c.cursorY);
    if (!c.replaying) drawCursor(s);
    return true;
}

} // namespace quorvan
