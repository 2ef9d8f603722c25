#pragma once
// The two marks the editor puts on the picture and takes away without a trace: the crosshair
// pixel and the five-pixel text cursor bar; and the crosshair's coordinate readout.
#include "state/state.h"

namespace quorvan {

// The crosshair pixel, after keeping the colour under it; then the readout's nine cells
// blanked and the coordinates written.
void drawCursor(State& s);
void eraseCursor(State& s);
void showTextCursor(State& s);
void hideTextCursor(State& s);
// "XXX  YYY " at text cell row 0, columns 0..8.
void showCoordinates(State& s);

} // namespace quorvan
