#pragma once
// The fixed frame of each plate kind, its header tag, and the page-area borders.
#include "state/state.h"

namespace quorvan {

// The frame of the plate's kind; outside display-only also its tag and the status items.
// A kind other than 0, 1, 2 draws nothing. Leaves drawColour at 1.
void drawPlateFrame(State& s);
// A cleared screen and, for menu rows 0..2, that kind's frame.
void showNewPlate(State& s, uint16_t choice);
// The side borders of the SID/STAR page area, drawColour kept; the text origin to the
// area's first cell, with the text cursor unless display-only.
void drawPageAreaFrame(State& s);

} // namespace quorvan
