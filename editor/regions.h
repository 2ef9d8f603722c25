#pragma once
// The editing regions of each plate kind: one per panel of its frame and the header strip,
// with bounds for the crosshair (graphics mode) and for the text origin (text mode).
#include <cstdint>

#include "state/state.h"

namespace quorvan {

struct Region {
    uint16_t startX, startY, left, top, right, bottom;
};

// Regions of the plate's kind; a kind other than 0, 1, 2 has the SID/STAR regions.
uint16_t regionCount(const State& s);
const Region& graphicsRegion(const State& s, uint16_t index);
const Region& textRegion(const State& s, uint16_t index);

// Puts the crosshair and its bounds, or the text origin and its bounds, at the current
// region of the current mode.
void setupRegion(State& s);

// The text page area of a SID/STAR plate is region 1.
bool inPageTextArea(const State& s);

} // namespace quorvan
