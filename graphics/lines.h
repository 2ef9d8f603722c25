#pragma once
// Straight lines, solid or dotted, and the line tables of frames and boxes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "state/state.h"

namespace quorvan {

// One fixed line of a line table; bytes 1..10 of a line record have the same layout.
struct FrameLine {
    uint16_t x1, y1, x2, y2;
    uint8_t colour;
    uint8_t style; // 0 solid, anything else dotted
};

// From the pen to (lineEndX, lineEndY) in drawColour with lineStyle, one position at a time;
// the pen ends on the end and dotPhase flips at every position.
void drawLine(State& s);
void drawLineTable(State& s, const FrameLine* table, uint16_t count);

template <size_t N>
void drawLineTable(State& s, const FrameLine (&table)[N]) {
    drawLineTable(s, table, static_cast<uint16_t>(N));
}
template <size_t N>
void drawLineTable(State& s, const std::array<FrameLine, N>& table) {
    drawLineTable(s, table.data(), static_cast<uint16_t>(N));
}

} // namespace quorvan
