#pragma once
// Replay: the plate's records drawn again through the drawing routines, recording nothing;
// the display key loop; the SID/STAR page area; and undo.
#include "state/state.h"

namespace quorvan {

// The frame of the plate's kind, then every record up to the end byte. Expects replaying = 1.
void replayPlate(State& s);
// Scroll and page keys until ESC.
void runDisplay(State& s);
void clearPageArea(State& s);
// The text records of currentPage again, keeping the text origin and drawColour.
void redrawPageText(State& s);
// currentPage one on, from the last page back to 1, and one back, from 1 to the last page.
void nextTextPage(State& s);
void previousTextPage(State& s);
// Removes the last record and redraws the plate, giving the editing state back.
void undoLast(State& s);

} // namespace quorvan
