#pragma once
// The editing session: graphics mode with the crosshair and the drawing keys, text mode with
// the text tool, regions, colours, undo and ESC; each key looked up in its mode's tables.
#include "state/state.h"

namespace quorvan {

// Until ESC; the plate is on the screen and the session cells are reset.
void runEditingSession(State& s);

// Key actions shared by both modes.
void nextColour(State& s);
void nextRegion(State& s);
void switchMode(State& s);
void undoKey(State& s);
void leaveSession(State& s);

// The crosshair one pixel at a time, inside the region's bounds.
void crosshairUp(State& s);
void crosshairDown(State& s);
void crosshairLeft(State& s);
void crosshairRight(State& s);

} // namespace quorvan
