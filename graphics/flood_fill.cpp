#include "graphics/flood_fill.h"

#include <algorithm>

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
    const uint16_t start = c.penX, y = c.penY;
    if (start >= kScreenWidth || y >= kVideoRows) return; // outside the picture is a boundary
    uint8_t* row = s.machine.video.pixels.data() + y * kScreenWidth;
    // The run is the row of empty pixels through the start pixel, which counts as empty
    // whatever its colour; its first boundary on each side (or the picture's edge) keeps its.
    int32_t left = start - 1, right = start + 1;
    while (left >= 0 && row[left] == 0) --left;
    while (right < kScreenWidth && row[right] == 0) ++right;
    std::fill(row + left + 1, row + right, static_cast<uint8_t>(c.drawColour & 0x0F));
    c.penX = static_cast<uint16_t>(left); // on the left boundary; 65535 past column 0
}

namespace {

// One pass up (step -1) or down (+1) the seed column from the pen's row: the run through each
// row while the seed column's pixel is empty, until the row `limit`.
void fillPass(State& s, int step, uint16_t limit) {
    auto& c = s.shared;
    // A fill whose ink is 0 paints 0 over 0: its spans change no pixel, and of a pass only the
    // last span's left boundary, where the pen ends, is seen. Only that span is run: a damaged
    // plate of two thousand such fills over the whole picture would take a second to replay.
    const bool paintsNothing = (c.drawColour & 0x0F) == 0;
    uint16_t lastRun = 0;
    bool runPending = false;
    for (;;) {
        c.penY = static_cast<uint16_t>(c.penY + step);
        if (c.penY == limit) break;
        c.penX = s.graphics.fillSeedX;
        if (!emptyAt(s, c.penX, c.penY)) return; // the pen stays on the seed column
        if (paintsNothing) {
            lastRun = c.penY;
            runPending = true;
        } else {
            fillSpan(s);
        }
    }
    if (runPending) {
        const uint16_t endRow = c.penY;
        c.penY = lastRun;
        fillSpan(s);
        c.penY = endRow;
    }
}

} // namespace

void floodFill(State& s) {
    auto& c = s.shared;
    auto& g = s.graphics;
    g.fillSeedX = c.cursorX;
    g.fillSeedY = c.cursorY;
    c.penX = c.cursorX;
    c.penY = c.cursorY;
    const uint16_t below = static_cast<uint16_t>(c.cursorY + 1);
    g.fillBelowColour = below < kVideoRows ? readPixel(s, c.cursorX, below) : kBelowThePicture;
    fillSpan(s);
    fillPass(s, -1, static_cast<uint16_t>(c.regionTop - 1));
    if (g.fillBelowColour == 0) {
        g.fillSeedX = c.cursorX;
        g.fillSeedY = below;
        c.penX = c.cursorX;
        c.penY = below;
        fillSpan(s);
        fillPass(s, 1, static_cast<uint16_t>(c.regionBottom + 1));
    }
    g.cursorUnderColour = readPixel(s, c.cursorX, c.cursorY);
}

} // namespace quorvan
