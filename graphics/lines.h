#pragma once
// Straight lines, solid or dotted, line tables, clipped ellipses and the circle tool's root.
#include <cstdint>

#include "state/state.h"

namespace quorvan {

// One fixed line of a line table; bytes 1..10 of a line record have the same layout.
struct FrameLine {
    uint16_t x1, y1, x2, y2;
    uint8_t colour;
    uint8_t style; // 0 solid, anything else dotted
};

// From the pen to (lineEndX, lineEndY) in drawColour with lineStyle; the pen ends on the end.
void drawLine(State& s);
// The same line one position at a time through writePixel, nothing passed over: the reference
// that drawLine's faster walks are held to, pixel for pixel, pen and dot phase.
void drawLinePlain(State& s);
void drawLineTable(State& s, const FrameLine* table, uint16_t count);

template <size_t N>
void drawLineTable(State& s, const FrameLine (&table)[N]) {
    drawLineTable(s, table, static_cast<uint16_t>(N));
}

// The ellipse of the ellipse cells in drawColour, clipped to the region bounds; outside replay
// it appends its record. Returns false, drawing nothing, when the plate has no room for it.
bool drawEllipse(State& s);
// The same walk with every step's four pixels clipped one at a time: the reference that
// drawEllipse's passes over the steps where nothing shows are held to.
bool drawEllipsePlain(State& s);

// floor(sqrt(n - floor(n / 65536))) + 1: the circle tool's radius of a squared distance.
uint16_t integerRoot(uint32_t n);

} // namespace quorvan
