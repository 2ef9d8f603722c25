#pragma once
// The fixed frame of each plate kind and the borders of the SID/STAR page area.
#include "state/state.h"

namespace quorvan {

// The frame lines of the plate's kind, leaving drawColour at 1; false, drawing nothing, for a
// kind other than 0, 1, 2.
bool drawPlateFrame(State& s);
// The side borders of the SID/STAR page area, drawColour kept; the text origin to the
// area's first cell, with the text cursor unless display-only.
void drawPageAreaFrame(State& s);

} // namespace quorvan
