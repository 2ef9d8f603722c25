#include "graphics/flood_fill.h"

#include <cstring>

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
// Eight empty pixels at a time where the run is long, one at a time near its ends.
uint64_t eightPixels(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// From x rightward over the empty pixels of the row; returns the column of the boundary.
uint16_t runRight(uint8_t* row, uint16_t x, uint8_t ink) {
    if (x >= kScreenWidth) return x;
    while (x + 8 <= kScreenWidth && eightPixels(row + x) == 0) {
        std::memset(row + x, ink, 8);
        x = static_cast<uint16_t>(x + 8);
    }
    while (x < kScreenWidth && row[x] == 0) row[x++] = ink;
    return x;
}

// From x leftward; past column 0 the column wraps to 65535, outside the picture.
uint16_t runLeft(uint8_t* row, uint16_t x, uint8_t ink) {
    if (x >= kScreenWidth) return x;
    while (x >= 8 && eightPixels(row + x - 7) == 0) {
        std::memset(row + x - 7, ink, 8);
        x = static_cast<uint16_t>(x - 8);
    }
    while (x < kScreenWidth && row[x] == 0) row[x--] = ink;
    return x;
}

} // namespace

void fillSpan(State& s) {
    auto& c = s.shared;
    const uint16_t start = c.penX, y = c.penY;
    const uint8_t colour = c.drawColour;
    uint16_t x = start;
    writePixel(s, x, y, 0);
    if (y < kVideoRows) {
        // One row of the picture: the run stops at a coloured pixel or at either edge.
        uint8_t* row = s.machine.video.pixels.data() + y * kScreenWidth;
        const uint8_t ink = colour & 0x0F;
        x = runRight(row, x, ink);
        x = start;
        if (x < kScreenWidth) row[x] = 0;
        x = runLeft(row, x, ink);
    } else {
        x = start; // below the picture every pixel is a boundary
    }
    c.penX = x; // on the left boundary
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
