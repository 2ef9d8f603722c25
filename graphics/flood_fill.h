#pragma once
// The fill tool: a column-guided scan-line fill of the empty (colour 0) area at the crosshair.
#include "state/state.h"

namespace quorvan {

// Fills the run of empty pixels through the pen, erasing the start pixel first.
void fillSpan(State& s);
// The same a pixel at a time: the reference fillSpan's eight-at-a-time runs are held to.
void fillSpanPlain(State& s);
// Fills from the crosshair in drawColour between regionTop and regionBottom. Outside replay
// it records the fill and draws the cursor again; false, changing nothing, when the plate has
// no room for the record.
bool floodFill(State& s);

} // namespace quorvan
