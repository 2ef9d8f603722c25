#pragma once
// Axis-aligned ellipses clipped to the region bounds, and the circle tool's root.
#include <cstdint>

#include "state/state.h"

namespace quorvan {

// The ellipse of the ellipse cells in drawColour, clipped to the region bounds. It records
// nothing: the circle tool appends its record.
void drawEllipse(State& s);

// floor(sqrt(n - floor(n / 65536))) + 1: the circle tool's radius of a squared distance.
uint16_t integerRoot(uint32_t n);

} // namespace quorvan
