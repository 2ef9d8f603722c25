#pragma once
// Replay: the plate's records drawn again through the drawing routines, and the text pages of
// a SID/STAR plate.
#include "state/state.h"

namespace quorvan {

// The frame of the plate's kind and, where it has one, `decorateFrame` over it (the editor's
// status items); then every record up to the end byte. Nothing is recorded. It starts from the
// cells a freshly started program has wherever it reads one before a record sets it (the region
// bounds, the dot phase, the rows below the plate): one plate file, one picture.
void replayPlate(State& s, void (*decorateFrame)(State&) = nullptr);
void clearPageArea(State& s);
// The text records of currentPage again, keeping the text origin and drawColour.
void redrawPageText(State& s);
// currentPage one on, from the last page back to 1, and one back, from 1 to the last page.
void nextTextPage(State& s);
void previousTextPage(State& s);

} // namespace quorvan
