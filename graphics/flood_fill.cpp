#include "graphics/flood_fill.h"

#include <bit>
#include <cstring>

#include "document/plate_buffer.h"
#include "graphics/cursors.h"
#include "graphics/pixel_rows.h"
#include "graphics/screen.h"

namespace quorvan {

namespace {
// No pixel has this colour: below the last row there is nothing to fill downward.
constexpr uint16_t kBelowThePicture = 0x100;

// Outside the picture counts as a boundary, so a run or a pass stops at its edges.
bool emptyAt(const State& s, uint16_t x, uint16_t y) {
    return x < kScreenWidth && y < kVideoRows && readPixel(s, x, y) == 0;
}
// Eight pixels of a row as one word: pixel x in the low byte.
uint64_t eightPixels(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void storeEight(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// From x rightward over the empty pixels of the row; returns the column of the boundary.
// Eight pixels at a time: a word with a coloured pixel ends the run at its lowest such byte,
// and only the empty bytes below it are inked.
uint16_t runRight(uint8_t* row, uint16_t x, uint8_t ink) {
    if (x >= kScreenWidth) return x;
    const uint64_t inks = inkInEveryByte(ink);
    while (x + 8 <= kScreenWidth) {
        const uint64_t v = eightPixels(row + x);
        if (v != 0) {
            const int empty = std::countr_zero(v) / 8; // 0 to 7
            const uint64_t below = (uint64_t{1} << (8 * empty)) - 1;
            storeEight(row + x, v | (inks & below));
            return static_cast<uint16_t>(x + empty);
        }
        storeEight(row + x, inks);
        x = static_cast<uint16_t>(x + 8);
    }
    while (x < kScreenWidth && row[x] == 0) row[x++] = ink;
    return x;
}

// From x leftward, the same eight pixels at a time ending at the highest coloured byte; past
// column 0 the column wraps to 65535, outside the picture.
uint16_t runLeft(uint8_t* row, uint16_t start, uint8_t ink) {
    if (start >= kScreenWidth) return start;
    const uint64_t inks = inkInEveryByte(ink);
    int32_t x = start;
    while (x >= 7) {
        const uint64_t v = eightPixels(row + x - 7);
        if (v != 0) {
            const int empty = std::countl_zero(v) / 8; // 0 to 7
            const uint64_t above = empty == 0 ? 0 : ~uint64_t{0} << (64 - 8 * empty);
            storeEight(row + x - 7, v | (inks & above));
            return static_cast<uint16_t>(x - empty);
        }
        storeEight(row + x - 7, inks);
        x -= 8;
    }
    while (x >= 0 && row[x] == 0) row[x--] = ink;
    return static_cast<uint16_t>(x);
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

void fillSpanPlain(State& s) {
    auto& c = s.shared;
    const uint16_t start = c.penX, y = c.penY;
    uint16_t x = start;
    writePixel(s, x, y, 0);
    for (; emptyAt(s, x, y); ++x) writePixel(s, x, y, c.drawColour);
    x = start;
    writePixel(s, x, y, 0);
    for (; emptyAt(s, x, y); --x) writePixel(s, x, y, c.drawColour);
    c.penX = x;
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
