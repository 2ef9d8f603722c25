#pragma once
// What becomes of drawing that was never saved when the plate is about to go: at a quit
// request, when a START or RESERVED row begins a new plate, and when a LOAD or a DISPLAY is
// about to read a plate file over it.
#include "state/state.h"

namespace quorvan {

// True when the plate holds records and they differ from those it was last loaded or saved
// with (undoing a loaded record makes a difference too): drawing a quit request would keep.
bool holdsUnsavedDrawing(const State& s);

// When the plate holds unsaved drawing, saves it under the first free name of UNSAVED1.KDR ..
// UNSAVED9.KDR (a name that exists is never replaced) and names the file on standard error
// and in the machine's notice; the plate then counts as saved. When it cannot be saved, both
// say so and false is returned; the plate in memory is left as it was.
bool keepUnsavedPlate(State& s);

} // namespace quorvan
