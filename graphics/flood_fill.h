#pragma once
// A column-guided scan-line fill of the empty (colour 0) area at the crosshair.
#include "state/state.h"

namespace quorvan {

// Fills the run of empty pixels through the pen, erasing the start pixel first; the pen ends
// on the run's left boundary.
void fillSpan(State& s);
// Fills from the crosshair in drawColour between regionTop and regionBottom, leaving the seed
// a FillRecord stores in fillSeedX, fillSeedY. It records nothing: the fill tool appends the
// record and draws the cursor again.
void floodFill(State& s);

} // namespace quorvan
