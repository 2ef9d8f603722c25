#pragma once
// Undo: the last record removed and the plate drawn again.
#include "state/state.h"

namespace quorvan {

// Closes an open text record, removes the last record, clears the screen and replays the
// plate, then gives the editing session its drawing state back.
void undoLast(State& s);

} // namespace quorvan
